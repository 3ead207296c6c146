/*
 * Combines the widget groups above an object into one answer for clicks, pointer blocking and
 * alpha. The three queries share a walk from the object to the root that can end early, and each
 * passes a visitor that gathers its result.
 */
#include "engine/ui/widget_group.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/ui/ui_rect.h"

namespace ks {

// Disabled groups are passed over, so the first enabled one on the object rules.
const WidgetGroup* group_on(const SceneObject& object) {
  for (const WidgetGroup* g : object.get_components<WidgetGroup>())
    if (g->enabled()) return g;
  return nullptr;
}

namespace {
// Walks the groups that have a say over `object`, nearest first; `visit` returns false to stop.
template <class Fn>
void walk_groups(const SceneObject& object, Fn&& visit) {
  for (const SceneObject* o = &object; o; o = o->parent()) {
    if (const WidgetGroup* g = group_on(*o)) {
      // The group is visited before its ignore flag is read, so its own settings still count.
      if (!visit(*g) || g->ignore_parent_groups) return;
    }
  }
}
}  // namespace

bool effective_interactable(const SceneObject& object) {
  bool ok = true;
  // The single = is intended: it stores the flag and returns it, so the walk ends at the first
  // false.
  walk_groups(object, [&](const WidgetGroup& g) { return ok = g.interactable; });
  return ok;
}

bool effective_blocks_raycasts(const SceneObject& object) {
  bool ok = true;
  walk_groups(object, [&](const WidgetGroup& g) { return ok = g.blocks_raycasts; });
  return ok;
}

float effective_alpha(const SceneObject& object) {
  float a = 1.0f;
  walk_groups(object, [&](const WidgetGroup& g) {
    a *= g.alpha;
    return true;
  });
  // Rect alphas need their own walk up to the root: a group that ignores its parents cuts off
  // group alphas, not panel fades. A group at 0.5 under a rect at 0.5 still gives 0.25.
  for (const SceneObject* o = &object; o; o = o->parent())
    if (const UiRect* r = o->get_component<UiRect>()) a *= r->alpha;
  return std::clamp(a, 0.0f, 1.0f);
}

void WidgetGroup::describe(nlohmann::json& out) const {
  out["alpha"] = alpha;
  out["interactable"] = interactable;
}

}  // namespace ks

#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/app/app.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"

namespace ks {

LayoutRect place_rect(const LayoutRect& parent, const RectPlacement& p) {
  const glm::vec2 a_min = parent.position + p.anchor_min * parent.size;
  const glm::vec2 a_max = parent.position + p.anchor_max * parent.size;
  const glm::vec2 size = (a_max - a_min) + p.size_delta;
  const glm::vec2 pivot_at = a_min + (a_max - a_min) * p.pivot + p.anchored_position + p.offset;
  const glm::vec2 scaled = size * p.scale;
  return {pivot_at - p.pivot * scaled, scaled};
}

float scale_for_screen(glm::vec2 screen, glm::vec2 reference, float match) {
  const auto positive = [](float v) { return v > 0.0f && std::isfinite(v); };
  if (!positive(screen.x) || !positive(screen.y) || !positive(reference.x) || !positive(reference.y))
    return 1.0f;
  const float w = std::log2(screen.x / reference.x);
  const float h = std::log2(screen.y / reference.y);
  const float m = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.5f;
  return std::exp2(w + (h - w) * m);
}

LayoutFrame layout_child(const LayoutFrame& parent, const RectPlacement& placement) {
  RectPlacement unscaled = placement;
  unscaled.scale = 1.0f;
  const LayoutRect local = place_rect(parent.local, unscaled);
  const glm::vec2 pivot_at = local.position + placement.pivot * local.size;
  const float s = placement.scale;
  // The child's map is the parent's after a scale by s about the pivot: x -> pivot + s * (x - pivot).
  return {local, parent.origin + parent.scale * (1.0f - s) * pivot_at, parent.scale * s};
}

namespace {
LayoutFrame frame_of(const SceneObject& o, float& scale) {
  if (Canvas* c = o.get_component<Canvas>(); c && c->enabled()) {
    scale = c->scale_factor();
    return {c->rect()};
  }
  LayoutFrame parent;
  if (o.parent()) {
    parent = frame_of(*o.parent(), scale);
  } else {
    const App& app = o.engine().app();
    scale = 1.0f;
    parent.local = {{0.0f, 0.0f},
                    {static_cast<float>(app.screen_width()), static_cast<float>(app.screen_height())}};
  }
  const UiRect* r = o.get_component<UiRect>();
  return r ? layout_child(parent, r->placement()) : parent;
}
}  // namespace

LayoutFrame layout_frame(const SceneObject& object, float* scale) {
  float s = 1.0f;
  const LayoutFrame f = frame_of(object, s);
  if (scale) *scale = s;
  return f;
}

LayoutRect canvas_rect(const SceneObject& object, float* scale) {
  return layout_frame(object, scale).canvas();
}

LayoutRect screen_rect(const SceneObject& object) {
  float s = 1.0f;
  const LayoutRect r = layout_frame(object, &s).canvas();
  return {r.position * s, r.size * s};
}

}  // namespace ks

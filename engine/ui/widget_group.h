#pragma once
// Settings shared by every widget under an object: an alpha, whether they take clicks, whether they stop
// the pointer. Groups nest: each multiplies or restricts what its parents set, unless it ignores them.
#include "engine/core/component.h"

namespace ks {

class SceneObject;

class WidgetGroup final : public Component {
 public:
  KS_COMPONENT(WidgetGroup)

  float alpha = 1.0f;
  /// False makes every widget under it ignore clicks (they still stop the pointer).
  bool interactable = true;
  /// False lets the pointer pass through everything under it.
  bool blocks_raycasts = true;
  /// True: the groups above this one have no say here.
  bool ignore_parent_groups = false;

  void describe(nlohmann::json& out) const override;
};

/// False when an enabled WidgetGroup on `object` or above it (up to one that ignores its parents) is not
/// interactable. Says nothing about the widget's own flag or whether the object is active.
[[nodiscard]] bool effective_interactable(const SceneObject& object);
/// False when the groups over `object` let the pointer through.
[[nodiscard]] bool effective_blocks_raycasts(const SceneObject& object);
/// The alpha `object` is drawn with: its own and all its parents' rect alphas (panel fades) times the
/// group alphas above it (up to one that ignores its parents), clamped to 0..1.
[[nodiscard]] float effective_alpha(const SceneObject& object);

/// The group that rules `object` itself, or null: an enabled WidgetGroup on `object`.
[[nodiscard]] const WidgetGroup* group_on(const SceneObject& object);

}  // namespace ks

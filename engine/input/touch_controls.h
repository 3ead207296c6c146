#pragma once
// On-screen controls for touch screens: four pads that feed the virtual axes as a thumb holds them
// ("Vertical" +1 throttle / -1 brake, "Horizontal" -1 lean back / +1 lean forward). Each pad is a widget
// with a rect under a canvas; a pad is held while any finger (or the mouse's left button) is on it.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class SceneObject;

class TouchControls : public Component {
 public:
  KS_COMPONENT(TouchControls)

  Ref<SceneObject> throttle_pad;
  Ref<SceneObject> brake_pad;
  Ref<SceneObject> lean_back_pad;
  Ref<SceneObject> lean_forward_pad;

  /// The name the controls feed the axes under.
  static constexpr const char* kSource = "touch";

  /// Whether on-screen controls should show by default: a touch screen is present. The game's
  /// --touch-controls flag forces them on.
  static inline bool wanted = false;

 protected:
  void on_update() override;
  void on_disable() override;
};

}  // namespace ks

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

  /// Whether the pads show: the game's --touch-controls flag, or a touch screen was found (see
  /// TouchScreenSense). Read every frame, so pads appear mid-run when a screen turns up; nothing sets it
  /// back during a run.
  static inline bool wanted = false;

 protected:
  void on_update() override;
  void on_disable() override;

 private:
  void show(bool on);
};

/// Decides whether the player has a touch screen, from what the platform reports: the touch devices
/// present when input starts, then each finger that lands. Touchpads and touches made up from the mouse
/// are not screens. Once a screen was seen the answer stays yes: a player who touched the screen wants the
/// pads for the rest of the run.
class TouchScreenSense {
 public:
  enum class Surface { Screen, Touchpad, Mouse };

  /// The number of touch screens present at start. Returns true when this is what finds the first one.
  bool devices_at_start(int screens);
  /// A finger landed on a surface of kind `from`. Returns true when this is what finds the first screen
  /// (a screen plugged in while the game runs).
  bool finger_down(Surface from);
  [[nodiscard]] bool found() const { return found_; }

 private:
  bool found_ = false;
};

}  // namespace ks

#pragma once
// Turns the scene's sky slowly about the vertical axis. The angle follows the game clock, not the frame
// count: the sky has turned the same amount after the same game time at any frame rate, and it stands
// still while the game is paused (time scale near 0).
#include "engine/core/component.h"

class RotateSky : public ks::Component {
 public:
  KS_COMPONENT(RotateSky)

  /// Degrees per second of game time.
  float RoateSpeed = 1.2f;

 protected:
  /// Sets "_Rotation" of the scene's current sky material to game time x RoateSpeed (kept within a turn).
  void on_update() override;
};

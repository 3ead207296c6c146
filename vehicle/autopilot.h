#pragma once
// A driver that rides the bike the way a steady player would, through the same virtual axes a player uses:
// full throttle, the bike kept parallel to the ground, and in the air turned to meet the slope it will land
// on. When the bike stalls against something it backs off and tries again.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class BikeController;
class Rigidbody;

class Autopilot : public Component {
 public:
  KS_COMPONENT(Autopilot)

  /// The bike to ride (on another object, or this one).
  Ref<BikeController> bike;
  /// 0..1: how hard it opens the throttle.
  float throttle = 1.0f;

  /// The name it feeds the axes under.
  static constexpr const char* kSource = "autopilot";

 protected:
  void on_fixed_update() override;
  void on_disable() override;

 private:
  /// Angle in degrees (about Z) of the ground where the bike will come down; 0 (level) when the flight
  /// meets no ground or only walls (the face of a landing the jump falls short of).
  float landing_slope(const BikeController& b, const Rigidbody& body) const;

  float stalled_for_ = 0.0f;
  float backing_off_ = 0.0f;
};

}  // namespace ks

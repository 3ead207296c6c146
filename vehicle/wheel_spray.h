#pragma once
// Dirt thrown up behind the rear wheel: a particle system whose emission follows the bike, spraying while
// the rear wheel is on the ground and driven, hardest at full throttle and speed, and nothing in the air,
// off the throttle, or while the bike is switched off.
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class BikeController;
class ParticleSystem;

class WheelSpray final : public Component {
 public:
  KS_COMPONENT(WheelSpray)

  Ref<BikeController> bike;
  Ref<ParticleSystem> spray;
  /// Particles a second at full throttle and full speed.
  float max_rate = 90.0f;
  /// From this speed (km/h) on, the spray is at its fullest.
  float full_speed = 25.0f;

  /// The rate the spray gets for the bike as it is now (0 when nothing is thrown).
  [[nodiscard]] float wanted_rate() const;

 protected:
  void on_update() override;
};

/// Adds a "WheelSpray" child to `bike_root` at the rear wheel's contact patch (`rear_axle` in the bike's
/// frame, forward is +X), with the particle system set up for dirt, and the component driving it.
WheelSpray& add_wheel_spray(SceneObject& bike_root, BikeController& bike, glm::vec3 rear_axle,
                            float wheel_radius);

}  // namespace ks

#include "vehicle/wheel_spray.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_system.h"
#include "vehicle/bike_controller.h"

namespace ks {

float WheelSpray::wanted_rate() const {
  const BikeController* b = bike.get();
  if (!b || !b->on || !b->is_active_and_enabled() || !b->rear_grounded()) return 0.0f;
  const float throttle = std::clamp(b->throttle(), 0.0f, 1.0f);
  if (throttle <= 0.0f) return 0.0f;
  // A wheel spinning up from standstill throws some dirt too, not only a fast one.
  const float pace =
      full_speed > 0.0f ? std::clamp(std::abs(b->current_speed()) / full_speed, 0.0f, 1.0f) : 1.0f;
  return max_rate * throttle * (0.35f + 0.65f * pace);
}

void WheelSpray::on_update() {
  if (ParticleSystem* p = spray.get()) p->rate_over_time = wanted_rate();
}

WheelSpray& add_wheel_spray(SceneObject& bike_root, BikeController& bike, glm::vec3 rear_axle,
                            float wheel_radius) {
  SceneObject& o = bike_root.scene().create_object("WheelSpray", &bike_root);
  o.set_layer(bike_root.layer());
  // Behind and under the tyre, thrown backwards and up.
  o.transform().local_position = rear_axle + glm::vec3(-0.6f * wheel_radius, -0.8f * wheel_radius, 0.0f);
  // The cone runs along +Z: turn it to point back (-X) and about 30 degrees up.
  o.transform().local_rotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0)) *
                                 glm::angleAxis(glm::radians(-30.0f), glm::vec3(1, 0, 0));
  auto& p = o.add_component<ParticleSystem>();
  p.rate_over_time = 0.0f;
  p.cone_angle = 22.0f;
  p.shape_radius = 0.08f;
  p.start_speed = {2.0f, 4.5f};
  p.start_lifetime = {0.35f, 0.7f};
  p.start_size = {0.08f, 0.2f};
  p.end_size = 1.8f;
  p.gravity_modifier = 1.0f;
  p.drag = 1.2f;
  p.start_color_a = {0.42f, 0.32f, 0.22f, 0.9f};
  p.start_color_b = {0.62f, 0.52f, 0.4f, 0.7f};
  p.end_color = {1.0f, 1.0f, 1.0f, 0.0f};
  p.max_particles = 160;
  p.world_space = true;
  auto& s = o.add_component<WheelSpray>();
  s.bike = Ref<BikeController>(&bike);
  s.spray = Ref<ParticleSystem>(&p);
  return s;
}

}  // namespace ks

/*
 * Trails a target with a camera that looks ahead of it. Each late update first switches to a newly
 * reported target, if there is one, then eases the camera's position and its look point toward
 * places worked out from the target's position and horizontal speed.
 */
#include "vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"

namespace ks {

// Needs a live target; both callers check for one first.
glm::vec3 FollowCamera::wanted(float& lead_x) const {
  const SceneObject* t = target.get();
  const glm::vec3 at = t->transform().position();
  const Rigidbody* body = t->get_component<Rigidbody>();
  const glm::vec3 v = body ? body->velocity() : glm::vec3(0.0f);
  // With the defaults, 10 m/s leads by 3.5 m, and the 6 m cap is reached near 17 m/s.
  lead_x = std::clamp(v.x * lead_per_speed, -max_lead, max_lead);
  return at + offset + glm::vec3(lead_x, 0.0f, 0.0f);
}

void FollowCamera::snap() {
  if (!target) return;
  float lead_x = 0.0f;
  const glm::vec3 place = wanted(lead_x);
  object().transform().set_position(place);
  object().transform().look_at(target->transform().position() + glm::vec3(lead_x, 0.8f, 0.0f));
}

void FollowCamera::on_late_update() {
  if (find_target) {
    SceneObject* wanted_target = find_target();
    if (wanted_target && wanted_target != target.get()) {
      target = Ref<SceneObject>(wanted_target);
      snap();
      lead_ = wanted_target->transform().position();
    }
  }
  if (!target) return;
  float lead_x = 0.0f;
  const glm::vec3 place = wanted(lead_x);
  const float dt = engine().time().delta_time();
  // The share of the gap closed follows elapsed time, not frame count: about 6% per frame at 60
  // frames a second, and none when dt is 0.
  const float k = 1.0f - std::exp(-stiffness * dt);
  Transform& tr = object().transform();
  tr.set_position(tr.position() + (place - tr.position()) * k);
  // Look at a point that leads the bike, eased the same way, so the view turns smoothly.
  const glm::vec3 focus = target->transform().position() + glm::vec3(lead_x, 0.8f, 0.0f);
  lead_ += (focus - lead_) * k;
  if (glm::length(lead_ - focus) > 30.0f) lead_ = focus;  // first frame, or a teleport
  tr.look_at(lead_);
}

}  // namespace ks

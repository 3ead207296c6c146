/*
 * Moves an object between two poses over time. play() copies the object's current local pose as
 * the start and the named move's pose as the target, and on_update() then blends between them
 * frame by frame until the time is up. A non-empty playing_ is what marks a move as running.
 */
#include "src/menus/camera_move_animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void CameraMoveAnimator::play(std::string_view name, float speed) {
  const auto it = std::find_if(moves.begin(), moves.end(), [&](const Move& m) { return m.name == name; });
  // Written as a negated test so that a NaN speed is refused too.
  if (it == moves.end() || !(speed > 0.0f)) {
    engine().log().error("Camera move '" + std::string(name) + "' cannot be played");
    return;
  }
  ks::Transform& t = object().transform();
  from_position_ = t.local_position;
  from_rotation_ = t.local_rotation;
  to_position_ = it->position;
  to_rotation_ = ks::Transform::euler_to_quat(it->euler_degrees);
  // A 2 second move at speed 4 lasts 0.5 seconds; a negative length counts as 0.
  length_ = std::max(it->seconds, 0.0f) / speed;
  elapsed_ = 0.0f;
  playing_ = last_ = it->name;
  // A move without length lands within this call instead of a frame later; on_update() takes t as
  // 1 there, which avoids dividing by zero.
  if (length_ == 0.0f) on_update();
}

bool CameraMoveAnimator::get_bool(const std::string& name) const {
  const auto it = flags_.find(name);
  return it != flags_.end() && it->second;
}

void CameraMoveAnimator::on_update() {
  if (playing_.empty()) return;
  elapsed_ += engine().time().delta_time();
  const float t = length_ > 0.0f ? std::clamp(elapsed_ / length_, 0.0f, 1.0f) : 1.0f;
  // Smoothstep: t = 0.25 gives k of about 0.16, t = 0.5 gives 0.5, and the slope is zero at both
  // ends.
  const float k = t * t * (3.0f - 2.0f * t);
  ks::Transform& tr = object().transform();
  tr.local_position = from_position_ + (to_position_ - from_position_) * k;
  tr.local_rotation = glm::slerp(from_rotation_, to_rotation_, k);
  if (t >= 1.0f) playing_.clear();
}

void CameraMoveAnimator::describe(nlohmann::json& out) const {
  out["move"] = playing_.empty() ? last_ : playing_;
  out["playing"] = !playing_.empty();
}

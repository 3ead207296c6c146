#pragma once
// The bike's follow camera: keeps the bike a little below and behind the centre of the view, looking
// ahead in the direction of travel, and eases after it so landings do not jolt the picture. It moves in
// game time, so a paused run holds the view still.
#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {

class SceneObject;

class FollowCamera : public Component {
 public:
  KS_COMPONENT(FollowCamera)

  /// What to follow (the active bike); nothing to follow leaves the camera where it is.
  Ref<SceneObject> target;
  /// Asked each frame for the object to follow when set (the game switches bikes); a new target is
  /// snapped to at once.
  std::function<SceneObject*()> find_target;
  /// Where the camera sits from the target, in world space (the bike rides in the z = 0 plane).
  glm::vec3 offset{0.0f, 2.4f, -10.0f};
  /// How far ahead (metres per m/s of speed) the view leads the bike, at most `max_lead`.
  float lead_per_speed = 0.35f;
  float max_lead = 6.0f;
  /// 1/s: how quickly the camera closes the distance to where it wants to be.
  float stiffness = 4.0f;

  /// Jumps straight to the wanted place (a new level, a restart).
  void snap();

 protected:
  void on_late_update() override;

 private:
  [[nodiscard]] glm::vec3 wanted(float& lead_x) const;
  glm::vec3 lead_{0.0f};
};

}  // namespace ks

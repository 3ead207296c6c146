/*
 * Applies one small turn per frame to both the offset from the pivot and the camera's own
 * rotation, so distance and framing are kept; a 0.02 s frame turns 0.4 degrees.
 */
#include "src/gameplay/camera_rotate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void Camera_Rotate::on_update() {
  if (!Target) return;
  ks::Transform& t = object().transform();
  const glm::vec3 pivot = Target->transform().position();
  const float degrees = 20.0f * engine().time().delta_time();
  const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
  t.set_position(pivot + turn * (t.position() - pivot));
  t.set_rotation(turn * t.rotation());
}

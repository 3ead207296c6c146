/*
 * Turns both the offset from the target and the object's own rotation by one step, so its distance
 * and the side facing the target stay constant.
 */
#include "src/gameplay/rotate_around.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void RotateAround::on_update() {
  if (!target) return;
  ks::Transform& t = object().transform();
  const glm::vec3 pivot = target->transform().position();
  const glm::quat turn = glm::angleAxis(glm::radians(0.3f), glm::vec3(0.0f, 1.0f, 0.0f));
  t.set_position(pivot + turn * (t.position() - pivot));
  t.set_rotation(turn * t.rotation());
}

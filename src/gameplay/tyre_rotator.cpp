/*
 * Composes a small quaternion turn onto the object's rotation at every update.
 */
#include "src/gameplay/tyre_rotator.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void TyreRotator::on_update() {
  ks::Transform& t = object().transform();
  const glm::vec3 axis = t.forward();
  // Left-multiplied, so the new turn applies after the existing rotation.
  t.set_rotation(glm::angleAxis(glm::radians(static_cast<float>(speed)), axis) * t.rotation());
}

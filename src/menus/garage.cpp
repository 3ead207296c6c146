/*
 * Circles an object around the car. The per-frame step and the jump to the opening view both go
 * through orbit(), so they differ only in the angle they pass.
 */
#include "src/menus/garage.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void Garage::on_start() {
  if (!playerCar) playerCar = engine().find_with_tag("Player");
}

namespace {
// Turns the offset from the pivot and the object's own rotation by the same angle, which keeps
// distance, height and the view of the pivot unchanged. Normalizing stops rounding errors from
// piling up over many frames.
void orbit(ks::Transform& t, glm::vec3 pivot, float degrees) {
  const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
  t.set_position(pivot + turn * (t.position() - pivot));
  t.set_rotation(glm::normalize(turn * t.rotation()));
}
}  // namespace

void Garage::on_update() {
  if (!playerCar) return;
  orbit(object().transform(), playerCar->transform().position(), kDegreesPerFrame);
}

void Garage::ShowFromTheSide() {
  // Repeats the lookup of on_start() in case this is called before it.
  if (!playerCar) playerCar = engine().find_with_tag("Player");
  if (!playerCar) return;
  ks::Transform& t = object().transform();
  const glm::vec3 f = t.forward();
  const float yaw = glm::degrees(std::atan2(f.x, f.z));
  // Turning by the difference ends at openingYaw from anywhere: a yaw of 90 with the default 125
  // turns 35 degrees.
  orbit(t, playerCar->transform().position(), openingYaw - yaw);
}

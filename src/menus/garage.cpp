#include "src/menus/garage.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

void Garage::on_start() {
  if (!playerCar) playerCar = engine().find_with_tag("Player");
}

void Garage::on_update() {
  if (!playerCar) return;
  const glm::vec3 pivot = playerCar->transform().position();
  const glm::quat turn = glm::angleAxis(glm::radians(kDegreesPerFrame), glm::vec3(0.0f, 1.0f, 0.0f));
  ks::Transform& t = object().transform();
  t.set_position(pivot + turn * (t.position() - pivot));
  t.set_rotation(glm::normalize(turn * t.rotation()));
}

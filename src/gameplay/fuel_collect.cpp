#include "src/gameplay/fuel_collect.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"

void FuelCollect::on_update() {
  ks::Transform& t = object().transform();
  const float degrees = speed * engine().time().delta_time();
  t.set_rotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)) * t.rotation());
}

void FuelCollect::on_trigger_enter(ks::Collider& other) {
  OnTriggerEnter(static_cast<ks::Component&>(other).object());
}

void FuelCollect::OnTriggerEnter(ks::SceneObject& other) {
  // The bike's parts carry its tag, so whichever of its colliders arrives first takes the can.
  if (other.tag() == "Player" && !object().destroy_pending()) engine().destroy(object());
}

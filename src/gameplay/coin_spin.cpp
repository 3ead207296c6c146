/*
 * Multiplies the step on the left, so even a tilted coin turns about the vertical; the default
 * speed gives a turn in 2.25 s.
 */
#include "src/gameplay/coin_spin.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void CoinSpin::on_update() {
  ks::Transform& t = object().transform();
  const float degrees = speed * engine().time().delta_time();
  t.set_rotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)) * t.rotation());
}

/*
 * Adds up the angle in its own field and never wraps it; 720 updates make one turn.
 */
#include "src/gameplay/circle_rotator.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void CircleRotator::on_update() {
  targetRotation += 0.5f;
  object().transform().set_local_euler_angles({0.0f, 0.0f, targetRotation});
}

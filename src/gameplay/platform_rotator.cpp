/*
 * Applies directionOfRotation as a local yaw step, unscaled by frame time.
 */
#include "src/gameplay/platform_rotator.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void PlatformRotator::on_update() { object().transform().rotate_local({0.0f, directionOfRotation, 0.0f}); }

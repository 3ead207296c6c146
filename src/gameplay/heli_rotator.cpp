/*
 * Turns its object a fixed step per update, ignoring elapsed time.
 */
#include "src/gameplay/heli_rotator.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

// At 60 frames a second, 3000 degrees: over eight turns.
void HeliRotator::on_update() { object().transform().rotate_local({0.0f, 0.0f, 50.0f}); }

/*
 * Adds a fixed local turn per update, unscaled by elapsed time.
 */
#include "src/gameplay/rotate.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void Rotate::on_update() { object().transform().rotate_local({0.0f, 3.0f, 0.0f}); }

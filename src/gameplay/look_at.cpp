/*
 * Aims the object at its target's current position; without a target, its rotation stays.
 */
#include "src/gameplay/look_at.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void lookAt::on_update() {
  if (target) object().transform().look_at(target->transform().position());
}

/*
 * Switches each effect's object on before playing the effect, and skips empty entries.
 */
#include "src/gameplay/fire_works.h"

#include "engine/core/scene_object.h"
#include "engine/render/particle_system.h"

void FireWorks::on_start() {
  for (const auto& effect : fireWorks) {
    if (!effect) continue;
    effect->object().set_active(true);
    effect->play();
  }
}

/*
 * Looks its target up once, then turns towards it every frame.
 */
#include "src/gameplay/arrow.h"

#include "engine/runtime/runtime.h"

void arrow::on_start() {
  target2 = engine().find_with_tag("FallIn");
  target = target2;
}

void arrow::on_update() {
  // Without a target the arrow keeps its last rotation.
  if (ks::SceneObject* t = target.get()) object().transform().look_at(t->transform().position());
}

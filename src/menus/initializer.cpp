/*
 * The old root is destroyed in on_awake, ahead of building in on_start, so the lookup by name
 * cannot hit the fresh copy.
 */
#include "src/menus/initializer.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void Initializer::on_awake() {
  if (ks::SceneObject* old = engine().find_object("MainParent")) engine().destroy(*old);
}

void Initializer::on_start() {
  if (mainParent) engine().instantiate("MainParent", nullptr, mainParent);
}

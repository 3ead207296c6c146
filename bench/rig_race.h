#pragma once
// The race scene "scene2" as the benchmarks ride it: the player's bike crashed (its rider loose as a
// ragdoll, falling and lying on the track) while the opponent rides on, the heaviest the scene gets.
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "scenes/rig_scene.h"
#include "src/gameplay/motorcycle_controller.h"

namespace bench {

/// Loads "scene2" and drops the bike nose first, so the rider has let go; false when the crash did not
/// come (the figures would not be of a ragdoll).
inline bool ragdoll_race(ks::Engine& engine) {
  engine.scenes().load_now(scenes::kRigRace);
  for (int i = 0; i < 2; ++i) engine.frame();
  if (ks::SceneObject* old = engine.find_path("Motorcycle")) engine.destroy(*old);
  engine.instantiate("Motorcycle", nullptr, [&](ks::SceneObject& root) {
    root.transform().local_position = {20.0f, 3.5f, 0.0f};
    root.transform().set_local_euler_angles({0.0f, 0.0f, -120.0f});
    rig_scene::build_motorcycle_rig(root, 0, ks::Ref<ks::SceneObject>(engine.find_path("Opponent/Body")));
  });
  for (int i = 0; i < 120 && !Motorcycle_Controller::crashed; ++i) engine.frame();
  return Motorcycle_Controller::crashed;
}

}  // namespace bench

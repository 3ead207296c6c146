/*
 * Copies positions only, so each part keeps its own rotation; a pair with either end unset is
 * skipped, which allows a partly wired rig.
 */
#include "src/gameplay/ragdoll_test.h"

#include <utility>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

void RagdollTest::on_update() {
  const std::pair<ks::Ref<ks::SceneObject>*, ks::Ref<ks::SceneObject>*> moves[] = {
      {&hips, &hipsPos},
      {&rightHand, &rightHandPos},
      {&rightFoot, &rightFootPos},
      {&leftHand, &leftHandPos},
      {&leftFoot, &leftFootPos}};
  for (auto [part, to] : moves)
    if (*part && *to) (*part)->transform().set_position((*to)->transform().position());
}

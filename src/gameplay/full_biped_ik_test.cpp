/*
 * Pairs each target with its limb in a table and passes on the targets' positions, not their
 * rotations. An empty target leaves its limb's effector as it was; without a solver nothing
 * happens.
 */
#include "src/gameplay/full_biped_ik_test.h"

#include "engine/core/scene_object.h"
#include "engine/render/biped_ik.h"

void FullBipedIkTest::on_late_update() {
  ks::BipedIk* solver = ik.get();
  if (!solver) return;
  using L = ks::BipedIk::Limb;
  const struct {
    const ks::Ref<ks::SceneObject>& target;
    L limb;
  } effectors[] = {{rightHandPos, L::kRightHand},
                   {leftHandPos, L::kLeftHand},
                   {rightFootPos, L::kRightFoot},
                   {leftFootPos, L::kLeftFoot}};
  for (const auto& e : effectors)
    if (e.target) solver->set_effector_position(e.limb, e.target->transform().position());
}

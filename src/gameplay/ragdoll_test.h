#pragma once
// Poses a rig by hand: each frame moves the hips, hands and feet to their five target transforms.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class RagdollTest : public ks::Component {
 public:
  KS_COMPONENT(RagdollTest)

  ks::Ref<ks::SceneObject> hips, rightHand, rightFoot, leftHand, leftFoot;
  ks::Ref<ks::SceneObject> hipsPos, rightHandPos, rightFootPos, leftHandPos, leftFootPos;

 protected:
  void on_update() override;
};

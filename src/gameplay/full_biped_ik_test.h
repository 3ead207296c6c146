#pragma once
// A rider-pose helper: after each frame's animation, puts the IK solver's hand and foot effectors on its
// four target transforms, so the figure reaches for whatever the targets ride on.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class BipedIk;
class SceneObject;
}  // namespace ks

class FullBipedIkTest : public ks::Component {
 public:
  KS_COMPONENT(FullBipedIkTest)

  ks::Ref<ks::BipedIk> ik;
  ks::Ref<ks::SceneObject> rightHandPos, rightFootPos, leftHandPos, leftFootPos;

 protected:
  /// Must run before the solver's own late-frame hook (see ks::BipedIk), or the figure lags a frame.
  void on_late_update() override;
};

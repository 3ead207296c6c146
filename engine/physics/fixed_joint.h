#pragma once
// Holds two bodies (or a body and the world) in their relative pose.
#include "engine/physics/joint.h"

namespace ks {

class FixedJoint final : public Joint {
 public:
  KS_COMPONENT(FixedJoint)
  void configure(btGeneric6DofSpring2Constraint& constraint) const override;
};

}  // namespace ks

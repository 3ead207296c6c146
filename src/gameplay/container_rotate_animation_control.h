#pragma once
// A container that turns when the bike hits it: sets its animator's "IsRotate".
#include "engine/core/component.h"

class ContainerRotateAnimationControl : public ks::Component {
 public:
  KS_COMPONENT(ContainerRotateAnimationControl)

  void OnContact();

 protected:
  void on_collision_enter(const ks::Collision& collision) override;
};

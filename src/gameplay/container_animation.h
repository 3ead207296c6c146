#pragma once
// A container that goes down when the bike lands on it: sets its animator's "IsDown".
#include "engine/core/component.h"

class ContainerAnimation : public ks::Component {
 public:
  KS_COMPONENT(ContainerAnimation)

  void OnContact();

 protected:
  void on_collision_enter(const ks::Collision& collision) override;
};

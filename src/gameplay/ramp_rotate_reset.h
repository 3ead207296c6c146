#pragma once
// A ramp that swings and comes back each time the bike passes through its trigger: fires its animator's
// "Start".
#include "engine/core/component.h"
#include "engine/core/handle.h"

class PropAnimator;

class RampRotateReset : public ks::Component {
 public:
  KS_COMPONENT(RampRotateReset)

  ks::Ref<PropAnimator> Anim;  // found at start on this object or under it, unless the scene set it

  void OnContact();

 protected:
  void on_start() override;
  void on_trigger_enter(ks::Collider& other) override;
};

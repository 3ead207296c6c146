#pragma once
// A contact that drops a ramp: the first one plays rampDown's animation; every one is counted.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class RampDownAnimatorControl : public ks::Component {
 public:
  KS_COMPONENT(RampDownAnimatorControl)

  ks::Ref<ks::SceneObject> rampDown;
  int count = 0;  // contacts so far

  void OnContact();

 protected:
  void on_trigger_enter(ks::Collider& other) override;
  void on_collision_enter(const ks::Collision& collision) override;
};

#pragma once
// The price badges of the bike purchase panel: the badge of the bike on the turntable shows.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class UnlockCar : public ks::Component {
 public:
  KS_COMPONENT(UnlockCar)

  ks::Ref<ks::SceneObject> bike2Price;  // the badge of roster bike 1
  ks::Ref<ks::SceneObject> bike3Price;  // the badge of roster bike 2

 protected:
  void on_enable() override;
};

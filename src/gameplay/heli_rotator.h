#pragma once
// Spins a rotor 50 degrees a frame about its own z axis. Turns once per displayed frame, so it turns faster
// at a higher frame rate (as it always has).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class HeliRotator : public ks::Component {
 public:
  KS_COMPONENT(HeliRotator)

 protected:
  void on_update() override;
};

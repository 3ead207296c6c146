#pragma once
// Spins a scenery wheel about its own forward axis by `speed` degrees a frame. Turns once per displayed
// frame, so it turns faster at a higher frame rate (as it always has).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class TyreRotator : public ks::Component {
 public:
  KS_COMPONENT(TyreRotator)

  int speed = 0;

 protected:
  void on_update() override;
};

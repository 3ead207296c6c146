#pragma once
// Turns a platform `directionOfRotation` degrees a frame (signed) about its own up axis. Turns once per
// displayed frame, so it turns faster at a higher frame rate (as it always has).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class PlatformRotator : public ks::Component {
 public:
  KS_COMPONENT(PlatformRotator)

  float directionOfRotation = 0.0f;

 protected:
  void on_update() override;
};

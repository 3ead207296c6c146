#pragma once
// Turns a screen element (a loading wheel) about the screen axis: 0.5 degrees more each frame. Turns once per
// displayed frame, so it turns faster at a higher frame rate (as it always has).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class CircleRotator : public ks::Component {
 public:
  KS_COMPONENT(CircleRotator)

  float targetRotation = 0.0f;

 protected:
  void on_update() override;
};

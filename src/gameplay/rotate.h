#pragma once
// Turns its object 3 degrees a frame about its own up axis (a display stand, a sign). Turns once per
// displayed frame, so it turns faster at a higher frame rate (as it always has).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class Rotate : public ks::Component {
 public:
  KS_COMPONENT(Rotate)

 protected:
  void on_update() override;
};

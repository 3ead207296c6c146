#pragma once
// Circles its object about the world up axis through `target`, 0.3 degrees a frame. Turns once per displayed
// frame, so it turns faster at a higher frame rate (as it always has).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class RotateAround : public ks::Component {
 public:
  KS_COMPONENT(RotateAround)

  ks::Ref<ks::SceneObject> target;

 protected:
  void on_update() override;
};

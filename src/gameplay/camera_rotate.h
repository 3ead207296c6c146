#pragma once
// Circles a showcase camera about the world up axis through `Target` at 20 degrees a second of game time.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class Camera_Rotate : public ks::Component {
 public:
  KS_COMPONENT(Camera_Rotate)

  ks::Ref<ks::SceneObject> Target;

 protected:
  void on_update() override;
};

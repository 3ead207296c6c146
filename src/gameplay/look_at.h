#pragma once
// Keeps its object facing `target` every frame.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class lookAt : public ks::Component {
 public:
  KS_COMPONENT(lookAt)

  ks::Ref<ks::SceneObject> target;

 protected:
  void on_update() override;
};

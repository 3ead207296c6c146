#pragma once
// A contact that lifts another container: sets "IsUp" on the animator of ContainerToRotate.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class ContainerRotateUp : public ks::Component {
 public:
  KS_COMPONENT(ContainerRotateUp)

  ks::Ref<ks::SceneObject> ContainerToRotate;

  void OnContact();

 protected:
  void on_collision_enter(const ks::Collision& collision) override;
};

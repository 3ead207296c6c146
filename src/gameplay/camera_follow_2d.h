#pragma once
// A side-on camera for the jointed bike: each frame it stands at the target's x and y, keeping its own
// distance (z).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class CameraFollow2D : public ks::Component {
 public:
  KS_COMPONENT(CameraFollow2D)

  /// Empty (the camera stays) until a rig sets it, and again once the target is destroyed.
  ks::Ref<ks::SceneObject> target;
  ks::Ref<ks::SceneObject> cam;

 protected:
  void on_start() override;
  void on_update() override;
};

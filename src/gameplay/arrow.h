#pragma once
// The way-back arrow: shown when the bike leaves the track, it turns each frame to point at the place
// where the track picks up again (the object tagged "FallIn").
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class arrow : public ks::Component {
 public:
  KS_COMPONENT(arrow)

  /// The object tagged "FallIn", found at start; `target` is the one pointed at.
  ks::Ref<ks::SceneObject> target2;
  ks::Ref<ks::SceneObject> target;

 protected:
  void on_start() override;
  void on_update() override;
};

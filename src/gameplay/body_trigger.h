#pragma once
// On the rider's body: decides how a jointed-bike run ends. Reaching "Finish" (before any crash) finishes
// it and stops the wheels; touching the opponent's bike stops the opponent; touching anything else but a
// checkpoint or a coin crashes the rider (the rig lets the ragdoll go on its next frame).
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class BodyTrigger : public ks::Component {
 public:
  KS_COMPONENT(BodyTrigger)

  /// The rider reached the finish.
  static inline bool finish = false;

  glm::vec4 winTextColor{1.0f};
  glm::vec4 crashTextColor{1.0f};
  /// A part of the opponent's rig.
  ks::Ref<ks::SceneObject> OppoBikesBody;

  /// Freezes both wheels of the bike tagged "Player".
  void StopBike();

 protected:
  void on_start() override;
  void on_trigger_enter(ks::Collider& other) override;
};

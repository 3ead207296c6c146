#pragma once
// The opponent's finish line: when the opponent's bike ("Oppo") reaches it before the player finished,
// the race is lost: every bike stops, the fail panel shows and the player's finish lines go away.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class OppoWin : public ks::Component {
 public:
  KS_COMPONENT(OppoWin)

  ks::Ref<ks::SceneObject> LevelFail;
  /// Parts of the player's rigs (any part: the rig is found from its root).
  std::vector<ks::Ref<ks::SceneObject>> PlayerBikesBody;
  std::vector<ks::Ref<ks::SceneObject>> CompTrigger;

 protected:
  void on_trigger_enter(ks::Collider& other) override;
};

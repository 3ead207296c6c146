#pragma once
// The celebration of a won run: switches on its effect objects and plays every particle effect (three
// times as fast) and sound (at half volume) under them.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class CompletePerformer : public ks::Component {
 public:
  KS_COMPONENT(CompletePerformer)

  /// The live performer, set at creation (each new one replaces the previous).
  static CompletePerformer* actionPerformer();

  std::vector<ks::Ref<ks::SceneObject>> finishSystems;

  /// Scene-bound (the complete panel's opening).
  void ActivateFireWorks();

 protected:
  void on_awake() override;
};

#pragma once
// The bike's checkpoint chain: the children of the level's "CheckPoints" object, shown one at a time.
// Touching the shown one (tagged "point") takes it and shows the next.
#include <vector>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
class Text;
}  // namespace ks

class PlayerCheckPoints : public ks::Component {
 public:
  KS_COMPONENT(PlayerCheckPoints)

  ks::Ref<ks::Text> CheckPointText;  // not read
  int Checkpoint = 0;                // not read
  int i = 0;                         // the checkpoint shown
  int PickdPoints = 0;               // not read
  int TotalCheckPoints = 0;
  ks::Ref<ks::SceneObject> CPs;  // the object named "CheckPoints"
  float counter = 0.0f;          // checkpoints taken
  std::vector<ks::Ref<ks::SceneObject>> CheckPoints;
  /// Scene-bound: run each time a checkpoint is taken (its sound).
  ks::ActionList onCheckPoint;

  /// Scene-bound, once the level is switched on: gathers the chain.
  void LevelOn();
  void GetAllCheckpoints();
  void GetCheckPointsAdded();
  /// Scene-bound: every checkpoint off but the first.
  void ResetCheckPoints();

  void OnTriggerEnter(ks::SceneObject& other);

 protected:
  void on_trigger_enter(ks::Collider& other) override;
};

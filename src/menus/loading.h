#pragma once
// The first-start reward of the older selection screens: the first StartLoading of an install shows the
// reward panel (once, remembered under "F"); every later one shows the loading panel.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class Loading : public ks::Component {
 public:
  KS_COMPONENT(Loading)

  static Loading* Instance();

  ks::Ref<ks::SceneObject> loadingPanel;
  ks::Ref<ks::SceneObject> rewardpanel;

  /// Time scale 1, then the reward panel (first time) or the loading panel.
  void StartLoading();
  /// Pays the 500-coin start balance of those screens ("Coin", replacing any value) and moves on to the
  /// loading panel.
  void RewardCollect();

 protected:
  void on_awake() override;

 private:
  ks::Routine load();
};

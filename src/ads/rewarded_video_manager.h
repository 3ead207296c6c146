#pragma once
// An older rewarded-video holder that shows no ad: it only keeps the callback it was handed. Nothing in the
// game calls it.
#include <string>

#include "engine/core/action_list.h"
#include "engine/core/component.h"

class RewardedVideoManager : public ks::Component {
 public:
  KS_COMPONENT(RewardedVideoManager)

  /// The first one created.
  static RewardedVideoManager* Instance();

  ks::ActionList currentReward;
  bool isRewarded = false;

  void ShowAd(ks::ActionList callback) {
    currentReward = std::move(callback);
    isRewarded = true;
  }
  void Load_Rewarded_Video() {}
  void OnShowStarted(const std::string& /*placementId*/) {}
  void OnShowClicked(const std::string& /*placementId*/) {}

  /// isRewarded and the labels of the callback it holds.
  void describe(nlohmann::json& out) const override;

 protected:
  void on_awake() override;
};

/*
 * Registers the shared instance and describes its stored callback by action labels.
 */
#include "src/ads/rewarded_video_manager.h"

#include <nlohmann/json.hpp>

#include "engine/core/single_instance.h"

RewardedVideoManager* RewardedVideoManager::Instance() {
  return ks::SingleInstance<RewardedVideoManager>::get();
}

void RewardedVideoManager::on_awake() {
  ks::SingleInstance<RewardedVideoManager>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater);
}

void RewardedVideoManager::describe(nlohmann::json& out) const {
  out["isRewarded"] = isRewarded;
  // Created as an array up front, so a callback without actions is written as an empty list and
  // not as null.
  nlohmann::json actions = nlohmann::json::array();
  for (const auto& a : currentReward.actions()) actions.push_back(a.label);
  out["currentReward"] = std::move(actions);
}

#include "src/ads/rewarded_video_manager.h"

#include "engine/core/single_instance.h"

RewardedVideoManager* RewardedVideoManager::Instance() { return ks::SingleInstance<RewardedVideoManager>::get(); }

void RewardedVideoManager::on_awake() {
  ks::SingleInstance<RewardedVideoManager>::claim(*this, ks::InstancePolicy::KeepFirstLeaveLater);
}

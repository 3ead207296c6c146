/*
 * Keeps one step of the ladder open, the one whose index equals the number of videos watched. The
 * saved game holds the true count: ShowLadder reloads watchedVideos from it each time, so
 * DozenReward must store the new count before redrawing.
 */
#include "src/ads/dozen_video_manager.h"

#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "src/ads/rewarded_button.h"
#include "src/gameplay/save_keys.h"

KS_STATIC_RESET({ DozenVideoManager::watchedVideos = 0; });

DozenVideoManager* DozenVideoManager::Instance() { return ks::SingleInstance<DozenVideoManager>::get(); }

void DozenVideoManager::on_awake() {
  ks::SingleInstance<DozenVideoManager>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

void DozenVideoManager::on_enable() { ShowLadder(); }

void DozenVideoManager::ShowLadder() {
  watchedVideos = ks::get(engine().store(), keys::WatchedVideos);
  for (std::size_t i = 0; i < rewardedVideoButtons.size(); ++i) {
    ks::Button* b = rewardedVideoButtons[i].get();
    if (!b) continue;
    // With 2 videos watched only index 2, the third button, is open. An empty slot is skipped but
    // still counts as a step.
    const bool current = static_cast<int>(i) == watchedVideos;
    b->interactable = current;
    // The button's own readiness check must not open a step the ladder has not reached.
    if (auto* rewarded = b->object().get_component<RewardedButton>()) rewarded->allowed = current;
  }
}

void DozenVideoManager::DozenReward() {
  ks::Store& store = engine().store();
  watchedVideos += 1;
  ks::set(store, keys::WatchedVideos, watchedVideos);
  // With 12 buttons the twelfth reward makes the count 12, so 0 is stored over it and ShowLadder
  // reads that back, opening the first button again.
  if (watchedVideos == static_cast<int>(rewardedVideoButtons.size())) ks::set(store, keys::WatchedVideos, 0);
  ShowLadder();
}

/*
 * Opens one of two panels according to the stored flag F, and lets the reward panel lead on to the
 * loading panel.
 */
#include "src/menus/loading.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"

Loading* Loading::Instance() { return ks::SingleInstance<Loading>::get(); }

void Loading::on_awake() { ks::SingleInstance<Loading>::claim(*this, ks::InstancePolicy::ReplaceWithNew); }

void Loading::StartLoading() {
  engine().time().set_time_scale(1.0f);
  start_routine("load", load());
}

ks::Routine Loading::load() {
  auto& store = engine().store();
  if (ks::get(store, keys::F) != 0) {
    if (loadingPanel) loadingPanel->set_active(true);
  } else {
    if (rewardpanel) rewardpanel->set_active(true);
    // Written as the panel is shown, so the next StartLoading takes the other branch whether or
    // not RewardCollect has run.
    ks::set(store, keys::F, 1);
  }
  co_return;
}

void Loading::RewardCollect() {
  ks::set(engine().store(), keys::Coin, 500);
  engine().time().set_time_scale(1.0f);
  if (rewardpanel) rewardpanel->set_active(false);
  if (loadingPanel) loadingPanel->set_active(true);
}

/*
 * Brings a rewarded ad to the screen's doorstep and plays the viewer: boot comes first because the
 * data manager is used right after it, and watching means waiting for the payout, then closing.
 */
#include "tests/support/ads_support.h"

#include <string>

#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"

namespace ks::test {

void start_rewarded_ads(Harness& h) {
  h.boot();
  AdsDataManager& d = *AdsDataManager::Instance();
  d.rewardedVideoID = d.admobRewardedTestId;
  d.RewardedAdsOnOff = true;
  d.usingAdmobRewarded = true;
  h.step_until([] {
    const AdsStarter* first = AdsStarter::Instance();
    return first && first->rewardedAd && first->rewardedAd->can_show();
  });
}

bool close_ad(Harness& h, double timeout) {
  AdsSdk* sdk = AdsSdk::get(h.engine());
  std::string why;
  // The close is attempted before each frame until it is accepted, so no separate test for the
  // close control is needed.
  return sdk && h.step_until([&] { return sdk->close_ad(&why); }, timeout);
}

bool watch_ad(Harness& h, double timeout) {
  AdsSdk* sdk = AdsSdk::get(h.engine());
  if (!sdk || !h.step_until([&] { return sdk->screen().reward_earned; }, timeout)) return false;
  return close_ad(h);
}

bool click_and_watch(Harness& h, std::string_view path) { return h.click(path) && watch_ad(h); }

}  // namespace ks::test

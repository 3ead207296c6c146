#pragma once
// The real game booted for an ads test: the start scene with both ad networks of the installed SDK,
// records configured before the first network finishes starting, and the player's hands on the ads.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "sdk/ads_sdk.h"
#include "src/ads/ads_controller.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/gdpr_compliance.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/performance_manager.h"
#include "src/remote/remote_setup.h"
#include "tests/support/harness.h"

namespace ads_test {

class AdsGame {
 public:
  using Setup = std::function<void(AdsDataManager&, GameTunner&, Max_Ads_Controller&)>;

  /// Boots the start scene (and stays there) and hands the records to `setup` on the first frame, before
  /// either network has started (their starts take most of a second). Every switch is off unless `setup`
  /// turns it on; the memory gate is opened.
  explicit AdsGame(const Setup& setup = {}, ks::test::Harness* harness = nullptr)
      : own_(harness ? nullptr : std::make_unique<ks::test::Harness>()), h(harness ? *harness : *own_) {
    h.boot();
    // The test stays in the start scene: neither the start-up routine nor the privacy screen moves on.
    RemoteSetup::Instance()->isControllingLoading = false;
    if (PerformanceManager* memory = PerformanceManager::Instance()) memory->minimum_Memeory_Allowing_Ads = 1;
    // Units as a configuration gives them: any well-formed unit of the network serves its test ads.
    AdsDataManager& d = *AdsDataManager::Instance();
    for (std::string* unit : {&d.smallBannerID, &d.smallBannerID2, &d.mediumBannerID, &d.mediumBannerID2,
                              &d.largeBannerID, &d.largeBannerID2, &d.adaptiveBannerID, &d.adaptiveBannerID2})
      *unit = d.admobBannerTestId;
    d.interstitialID = d.admobInterTestId;
    d.rewardedVideoID = d.admobRewardedTestId;
    d.rewardedInterstitialID = d.admobRewardedInterstitialTestID;
    d.AppOpenAdID = d.appOpenAdTestId;
    if (setup) setup(d, *GameTunner::Instance(), *Max_Ads_Controller::Instance());
    h.frames(1);
    if (GDPRCompliance* privacy = GDPRCompliance::Instance()) privacy->stop_all_routines();
  }

  ks::AdsSdk& sdk() { return *ks::AdsSdk::get(h.engine()); }
  [[nodiscard]] bool ad_up() { return sdk().screen().full_screen_ad.has_value(); }

  /// Waits for the close control and presses it.
  bool close_ad(double timeout = 30.0) {
    std::string why;
    return h.step_until([&] { return sdk().close_ad(&why); }, timeout);
  }
  /// Watches the rewarded ad to the end, then closes it.
  bool watch_ad(double timeout = 60.0) {
    if (!h.step_until([&] { return sdk().screen().reward_earned; }, timeout)) return false;
    return close_ad();
  }
  bool until(const std::function<bool()>& done, double timeout = 30.0) { return h.step_until(done, timeout); }

 private:
  std::unique_ptr<ks::test::Harness> own_;

 public:
  ks::test::Harness& h;
};

}  // namespace ads_test

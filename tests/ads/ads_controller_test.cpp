// The interstitial dispatcher: the decision on its own (a table), then through the real start scene and
// the installed networks: counters, the lock, the "Ads" mark, the panel trigger and the freeze.
#include "src/ads/ads_controller.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/ads/ad_stop_game.h"
#include "src/ads/panel_ads_controller.h"
#include "src/gameplay/save_keys.h"
#include "tests/ads/ads_fixture.h"

namespace {

using Pick = AdsController::Pick;
using P = AdsPriority;

// One row of the decision table. `new_count` is the placement's counter after the request has been
// added, `removed`, `on` and `memory` go to the gates, and `first` and `second` say which network
// has an interstitial ready.
struct Case {
  const char* what;
  long long new_count;
  int frequency;
  bool removed, on, memory;
  std::vector<AdsPriority> list;
  bool first, second;
  Pick expect;
};

// The frequency rows pin down the divisibility rule: a request passes when the new count is a
// multiple of the frequency. The first request after install is number 2, so frequency 2 passes at
// once and frequency 3 only on the second request. Count 0 is refused although 0 divides evenly.
TEST(AdsDispatch, DecisionTable) {
  const std::vector<Case> cases = {
      {"every request may show", 2, 1, false, true, true, {P::Admob}, true, true, Pick::First},
      {"frequency 2, first request after install",
       2,
       2,
       false,
       true,
       true,
       {P::Admob},
       true,
       false,
       Pick::First},
      {"frequency 2, second request", 3, 2, false, true, true, {P::Admob}, true, false, Pick::None},
      {"frequency 3, first request", 2, 3, false, true, true, {P::Admob}, true, false, Pick::None},
      {"frequency 3, second request", 3, 3, false, true, true, {P::Admob}, true, false, Pick::First},
      {"frequency 0 switches off", 2, 0, false, true, true, {P::Admob}, true, true, Pick::None},
      {"a counter of -1 moves to 0: never", 0, 1, false, true, true, {P::Admob}, true, true, Pick::None},
      {"a negative frequency divides as its twin",
       4,
       -2,
       false,
       true,
       true,
       {P::Admob},
       true,
       true,
       Pick::First},
      {"ads removed", 2, 1, true, true, true, {P::Admob}, true, true, Pick::None},
      {"switch off", 2, 1, false, false, true, {P::Admob}, true, true, Pick::None},
      {"memory gate shut", 2, 1, false, true, false, {P::Admob}, true, true, Pick::None},
      {"cross-promotion shows no interstitial",
       2,
       1,
       false,
       true,
       true,
       {P::CrossPromo},
       true,
       true,
       Pick::None},
      {"first falls back to second", 2, 1, false, true, true, {P::Admob}, false, true, Pick::Second},
      {"second first when it leads", 2, 1, false, true, true, {P::ApplovinMax}, true, true, Pick::Second},
      {"second leads but only first ready",
       2,
       1,
       false,
       true,
       true,
       {P::ApplovinMax},
       true,
       false,
       Pick::First},
      {"empty list", 2, 1, false, true, true, {}, true, true, Pick::None},
      {"cross-promotion skipped to the next entry",
       2,
       1,
       false,
       true,
       true,
       {P::CrossPromo, P::ApplovinMax},
       false,
       true,
       Pick::Second},
      {"nothing ready", 2, 1, false, true, true, {P::Admob, P::ApplovinMax}, false, false, Pick::None},
  };
  for (const Case& c : cases) {
    // Done in the two stages of the dispatcher, gates before the walk. A closed gate and a walk
    // that finds nothing both give None, so such a row does not tell which stage refused.
    const bool gates = AdsController::PassesGates(c.new_count, c.frequency, c.removed, c.on, c.memory);
    const Pick pick = gates ? AdsController::Walk(c.list, c.first, c.second) : Pick::None;
    EXPECT_EQ(pick, c.expect) << c.what;
  }
}

// Fail placement on the first network only, at the given frequency.
ads_test::AdsGame::Setup fail_placement(int frequency) {
  // The frequency is captured by value because the returned setup outlives this call.
  return [frequency](AdsDataManager& d, GameTunner& t, Max_Ads_Controller&) {
    d.FailAdsOnOff = true;
    d.FailAds = {AdsPriority::Admob};
    t.failAdFrequency = frequency;
  };
}

// Polled while the game is still starting, so a missing starter or interstitial means not yet, not
// a failure.
bool interstitial_loaded() {
  const AdsStarter* first = AdsStarter::Instance();
  return first && first->interstitialAd && first->interstitialAd->can_show();
}

TEST(AdsDispatch, FrequencyTwoShowsOnTheFirstAndThirdRequestAndCountsEveryOne) {
  ads_test::AdsGame game(fail_placement(2));
  ASSERT_TRUE(game.until(interstitial_loaded));
  AdsController& ads = *AdsController::Instance();
  std::vector<bool> shown;
  for (int i = 0; i < 3; ++i) {
    // The three requests move the counter to 2, 3 and 4; with frequency 2 the even ones show.
    ads.ShowFailAds();
    game.h.frames(2);
    shown.push_back(game.ad_up());
    if (game.ad_up()) {
      // An ad left up would still be there on the next pass and be recorded as shown for a request
      // that showed nothing.
      ASSERT_TRUE(game.close_ad());
    }
    // Past the lock and a fresh interstitial in.
    game.h.step(2.1);
    ASSERT_TRUE(game.until(interstitial_loaded));
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  // Ends at 4 although only two ads appeared: the refused request was counted too.
  EXPECT_EQ(ks::get(game.h.store(), keys::PlacementCounter("Fail")), 4);
}

// Frequency 1 lets every counted request through the frequency gate, so a counter that stands
// still can only be the lock's doing.
TEST(AdsDispatch, TheLockHoldsRequestsForTwoRealSecondsWithoutCounting) {
  ads_test::AdsGame game(fail_placement(1));
  ASSERT_TRUE(game.until(interstitial_loaded));
  AdsController& ads = *AdsController::Instance();
  ads.ShowFailAds();
  EXPECT_TRUE(ads.interstitial_Safety_Check);
  const int after_show = ks::get(game.h.store(), keys::PlacementCounter("Fail"));
  // Game time stands nearly still on the end panels; the lock runs on real time.
  game.h.engine().time().set_time_scale(0.000001f);
  // Still inside the two seconds. A lock on game time would have advanced by barely a millionth of
  // a second here and would still hold at the later check.
  game.h.step(1.5);
  ads.ShowFailAds();
  EXPECT_EQ(ks::get(game.h.store(), keys::PlacementCounter("Fail")), after_show);
  // Brings the total to 2.1 s, just past the lock.
  game.h.step(0.6);
  EXPECT_FALSE(ads.interstitial_Safety_Check);
  ads.ShowFailAds();
  // Checks counting only; whether this last request shows an ad is not asserted.
  EXPECT_EQ(ks::get(game.h.store(), keys::PlacementCounter("Fail")), after_show + 1);
}

TEST(AdsDispatch, AdsMarkStopsCountingShowingAndLayouts) {
  ads_test::AdsGame game(fail_placement(1));
  ASSERT_TRUE(game.until(interstitial_loaded));
  AdsController& ads = *AdsController::Instance();
  ads.RemoveAds();
  EXPECT_EQ(ks::get(game.h.store(), keys::Ads), 1);
  ads.ShowFailAds();
  game.h.frames(2);
  EXPECT_FALSE(game.ad_up());
  // A missing key is stronger evidence than a counter read as its default: nothing was ever
  // written.
  EXPECT_EQ(game.h.store().type_of("Fail"), std::nullopt) << "no request was counted";
}

// The switch of a placement blocks showing but not counting, so requests made while it is off
// still shift which later one shows.
TEST(AdsDispatch, ASwitchedOffPlacementStillCountsAndShowsOnceSwitchedOn) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner& t, Max_Ads_Controller&) {
    d.LoadingAdsOnOff = true;  // the first network loads an interstitial
    d.PauseAds = {AdsPriority::Admob};
    t.pauseAdFrequency = 2;
  });
  ASSERT_TRUE(game.until(interstitial_loaded));
  AdsController& ads = *AdsController::Instance();
  ads.ShowPauseAds();  // 2: would show, but the switch is off
  game.h.frames(2);
  EXPECT_FALSE(game.ad_up());
  AdsDataManager::Instance()->PauseAdsOnOff = true;
  // The switch is on now, yet 3 is not a multiple of 2. Had the first request gone uncounted, this
  // one would be number 2 and would show.
  ads.ShowPauseAds();  // 3
  game.h.frames(2);
  EXPECT_FALSE(game.ad_up());
  ads.ShowPauseAds();  // 4
  game.h.frames(2);
  EXPECT_TRUE(game.ad_up());
  EXPECT_EQ(ks::get(game.h.store(), keys::PlacementCounter("Pause")), 4);
}

TEST(AdsDispatch, APanelOpenedBeforeTheNetworkStartedAsksForNothing) {
  ads_test::AdsGame game(fail_placement(1));
  ASSERT_FALSE(AdsDataManager::isAdsInit);
  ks::SceneObject& panel = game.h.engine().create_object("FailPanel");
  // Switched off while it is put together, so that panelType is already set when the panel is
  // first opened.
  panel.set_active(false);
  panel.add_component<PanelAdsController>().panelType = PanelAdsController::PanelType::Fail;
  panel.set_active(true);
  // Opening the panel before the network was ready left no trace in the counter, so that opening
  // does not use up a turn.
  EXPECT_EQ(game.h.store().type_of("Fail"), std::nullopt);

  ASSERT_TRUE(game.until(interstitial_loaded));
  ASSERT_TRUE(AdsDataManager::isAdsInit);
  // Closing and reopening triggers the request again, now with the network started. The counter
  // reads 2, the value of a first request, which confirms the earlier opening was not counted.
  panel.set_active(false);
  panel.set_active(true);
  game.h.frames(2);
  EXPECT_EQ(ks::get(game.h.store(), keys::PlacementCounter("Fail")), 2);
  EXPECT_TRUE(game.ad_up());
}

TEST(AdsDispatch, FreezeRemembersTheSmallBannerWhenNoneShowsAndBringsItBack) {
  ads_test::AdsGame game(
      [](AdsDataManager& d, GameTunner&, Max_Ads_Controller&) { d.SmallBannerAdsOnOff = true; });
  ASSERT_TRUE(game.until([] { return AdsDataManager::Instance()->SmallBannerLoaded; }));
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(first.smallBanner);
  EXPECT_FALSE(first.smallBanner->visible()) << "requested banners stay hidden until a layout shows them";

  ks::SceneObject& cover = game.h.engine().create_object("Cover");
  auto& stop = cover.add_component<AdStopGame>();
  // One frame lets the new component do its work before its effects are checked.
  game.h.frames(1);
  // The banner is remembered even though it was hidden, which is why switching the cover off below
  // shows it for the first time.
  EXPECT_EQ(stop.currentBanner, first.smallBanner);
  EXPECT_EQ(game.h.engine().time().time_scale(), 0.0f);
  // Switching the cover off is what ends the freeze: time runs again and the remembered banner is
  // put up.
  cover.set_active(false);
  EXPECT_EQ(game.h.engine().time().time_scale(), 1.0f);
  EXPECT_TRUE(first.smallBanner->visible());
}

TEST(AdsDispatch, HideAllBannersClearsBothNetworksAndTheBackgrounds) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller& max) {
    d.SmallBannerAdsOnOff = true;
    max.isUsingMaxAds = true;
    max.isUsingMaxBannerAds = true;
    max.BannerAdUnitId = std::string(ks::MediationNetwork::kTestBannerUnit);
  });
  ASSERT_TRUE(game.until([] { return AdsDataManager::Instance()->SmallBannerLoaded; }));
  AdsStarter& first = *AdsStarter::Instance();
  // The banner, its background and the flag are put up by hand because a loaded banner stays
  // hidden by itself; without this the checks after the call would have nothing to see cleared.
  first.smallBanner->show();
  first.BG_For_Small_Banner->set_active(true);
  AdsDataManager::Instance()->SmallBannerShowing = true;
  Max_Ads_Controller::Instance()->ShowBannerAd(ks::BannerAnchor::BottomCenter);
  // One call must clear both networks: the first network's banner, background and shared flag, and
  // the second network's own showing flag.
  AdsController::Instance()->HideAllBanners();
  EXPECT_FALSE(first.smallBanner->visible());
  EXPECT_FALSE(first.BG_For_Small_Banner->active_self());
  EXPECT_FALSE(AdsDataManager::Instance()->SmallBannerShowing);
  EXPECT_FALSE(Max_Ads_Controller::Instance()->isBannerShowing);
}

}  // namespace

// Whole advertising flows through the real scenes: a first start in a consent region, a pause panel's
// interstitials at a frequency of 2, and a double reward closed early or watched to the end.
#include <vector>

#include <gtest/gtest.h>

#include "scenes/game.h"
#include "sdk/ads_profile.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/performance_manager.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "tests/gameplay/gameplay_fixture.h"
#include "tests/support/ads_support.h"

namespace {

using gameplay_test::ui;

// Runs in two halves: the first start must stop at the form until it is answered, and the start
// after the restart must reach initialised ads without showing one. The profile is changed before
// the harness is built from it, so the consent region is in force from boot.
TEST(AdsFlows, FirstStartInAConsentRegionWaitsForTheAnswerThenStartsTheAds) {
  ks::AdsProfile profile = ks::AdsProfile::defaults();
  profile.consent.consent_region = true;
  ks::test::Harness h(profile);
  h.boot();
  ks::AdsSdk& sdk = *ks::AdsSdk::get(h.engine());
  ASSERT_TRUE(h.step_until([&] { return sdk.screen().form.has_value(); }, 5.0));
  EXPECT_EQ(*sdk.screen().form, "consent form");
  EXPECT_EQ(h.engine().time().time_scale(), 0.0f) << "the game stands still behind the form";
  h.step(3.0);
  EXPECT_EQ(h.active_scene(), scenes::kStart) << "the start-up waits in game time";
  EXPECT_FALSE(AdsDataManager::isAdsInit);
  std::string why;
  // The answer is what unblocks everything after it: the ads initialise, the time scale returns
  // from 0 to 1, and the start-up wait can run on to the menu.
  ASSERT_TRUE(sdk.answer_consent(true, &why)) << why;
  ASSERT_TRUE(h.step_until([] { return AdsDataManager::isAdsInit; }, 5.0));
  EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
  EXPECT_TRUE(h.engine().log().has_line("Google Mobile Ads consent updated: Obtained"));
  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu; }, 12.0));

  // Asked once: the next start goes straight on.
  h.restart();
  h.boot();
  // The SDK is fetched anew from the engine after the restart instead of reusing the reference
  // taken in the first run.
  ks::AdsSdk& again = *ks::AdsSdk::get(h.engine());
  ASSERT_TRUE(h.step_until([] { return AdsDataManager::isAdsInit; }, 5.0));
  EXPECT_FALSE(again.screen().form.has_value());
}

TEST(AdsFlows, APausePanelOpenedThreeTimesAtFrequencyTwoShowsTheFirstAndThirdAd) {
  ks::test::Harness h;
  h.boot();
  AdsDataManager& d = *AdsDataManager::Instance();
  d.interstitialID = d.admobInterTestId;
  d.PauseAdsOnOff = true;
  // A single entry in the list leaves Admob as the one choice for this placement, matching the
  // interstitial that `loaded` checks.
  d.PauseAds = {AdsPriority::Admob};
  GameTunner::Instance()->pauseAdFrequency = 2;
  PerformanceManager::Instance()->minimum_Memeory_Allowing_Ads = 1;
  // Polled by step_until, so it looks the starter up on each call and tolerates both a missing
  // instance and an ad not created yet.
  auto loaded = [] {
    const AdsStarter* first = AdsStarter::Instance();
    return first && first->interstitialAd && first->interstitialAd->can_show();
  };
  // An ad must be ready before the first pause; otherwise a missing ad could mean a slow load and
  // not the frequency rule.
  ASSERT_TRUE(h.step_until(loaded));
  ks::set(h.store(), keys::Level, 1);
  ks::set(h.store(), keys::Tutorial, 1);
  h.load(scenes::kGamePlay);
  h.step(3.6);  // the count-down
  ks::AdsSdk& sdk = *ks::AdsSdk::get(h.engine());
  std::vector<bool> shown;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(h.click(ui("PlayPanel/PauseButton")));
    h.frames(2);
    shown.push_back(sdk.screen().full_screen_ad.has_value());
    // On a turn with an ad, it has to be closed before the panel below is used; the second turn
    // skips this.
    if (shown.back()) {
      ASSERT_TRUE(ks::test::close_ad(h));
    }
    h.step(0.6);
    ASSERT_TRUE(h.click(ui("PausePanel/ResumeButton")));
    h.step(2.5);  // the panel gone, the lock open again
    // Waiting for a ready ad at the end of each round means the `false` of round two can only come
    // from the counter.
    ASSERT_TRUE(h.step_until(loaded));
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  // The stored counter ends at 4 after three openings, so it is not a plain tally from zero.
  EXPECT_EQ(ks::get(h.store(), keys::PlacementCounter("Pause")), 4);
}

TEST(AdsFlows, ADoubleClosedEarlyPaysThePlainRewardAndWatchedPaysDouble) {
  constexpr glm::vec3 kFinish{58.0f, 0.3f, 0.0f};
  // Each pass builds its own run with a balance of 100, so the two payouts can't add up.
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched to the end" : "closed early");
    gameplay_test::LevelRun r({.level = 1, .balance = 100, .rewarded_ads = true});
    r.release();
    r.put_bike(kFinish);
    r.h.step(7.5);  // the reward lines counted up
    // Read before the double is asked for, so this is the plain reward in both passes. It must be
    // above 0, or plain and double would give the same balance.
    const int total = std::stoi(r.h.text(ui("CompletePanel/Total")));
    ASSERT_GT(total, 0);
    ASSERT_TRUE(r.h.click(ui("CompletePanel/DoubleButton")));
    if (watched) {
      ASSERT_TRUE(ks::test::watch_ad(r.h));
    } else {
      ASSERT_TRUE(ks::test::close_ad(r.h));
    }
    EXPECT_EQ(GameManager2::isDoubleReward, watched);
    r.h.step(6.0);
    ASSERT_TRUE(r.h.click(ui("CompletePanel/ClaimButton")));
    // With a total of 500, closing early leaves 600 and watching to the end leaves 1100.
    EXPECT_EQ(ks::get(r.h.store(), keys::Currency), 100 + (watched ? 2 * total : total));
  }
}

}  // namespace

// The second network's adapter against the installed mediation network: start-up, the retry back-off,
// the rewarded fall-through, the medium rectangle's anchors and the consent it is told.
#include "src/ads/max_ads_controller.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/ads_profile.h"
#include "sdk/consent.h"
#include "sdk/mediation_network.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ks::MediationNetwork;

// Sets the key and the unit identifiers but turns on no ad format. Each test switches on the
// formats it needs, so no other format adds loads or log lines.
void use_second_network(Max_Ads_Controller& max) {
  max.isUsingMaxAds = true;
  max.MaxSdkKey = std::string(MediationNetwork::kTestSdkKey);
  max.InterstitialAdUnitId = std::string(MediationNetwork::kTestInterstitialUnit);
  max.RewardedAdUnitId = std::string(MediationNetwork::kTestRewardedUnit);
  max.RewardedInterstitialAdUnitId = std::string(MediationNetwork::kTestRewardedInterstitialUnit);
  max.MRecAdUnitId = std::string(MediationNetwork::kTestMRecUnit);
}

// Counts lines whose whole text is equal, so a longer line that merely contains the text is not
// counted.
int count_lines(const ks::Log& log, std::string_view text) {
  int n = 0;
  for (const auto& line : log.captured()) n += line.text == text ? 1 : 0;
  return n;
}

// Keeps the order of the log, which lets a test compare a sequence of waits and not just their
// presence.
std::vector<std::string> lines_starting(const ks::Log& log, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& line : log.captured())
    if (line.text.starts_with(prefix)) out.push_back(line.text);
  return out;
}

// The delay is 2 to the power of the attempt, counted from 1: attempt 3 waits 8 seconds. Attempt 7
// would give 128 and is held at 64.
TEST(MaxAds, RetryDelayDoublesFromTwoAndStopsAtSixtyFour) {
  const std::vector<std::pair<int, int>> table = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                                  {5, 32}, {6, 64}, {7, 64}, {30, 64}};
  for (const auto& [attempt, delay] : table)
    EXPECT_EQ(Max_Ads_Controller::RetryDelay(attempt), delay) << attempt;
}

TEST(MaxAds, ThreeFailedLoadsWaitTwoFourAndEightSecondsAndASuccessStartsOver) {
  ks::AdsProfile profile = ks::AdsProfile::defaults();
  auto& inter = profile.paddock.format(ks::AdFormat::Interstitial);
  // One result is used for each load in turn: three failures, a success, and then a different
  // error for the load that follows the shown ad.
  inter.failures = {"NoFill", "NoFill", "NoFill", "ok", "NetworkError"};
  // Equal limits make the latency a fixed 0.2 seconds, so the waits do not depend on chance.
  inter.latency_min = inter.latency_max = 0.2;
  ks::test::Harness h(profile);
  ads_test::AdsGame game(
      [](AdsDataManager&, GameTunner&, Max_Ads_Controller& max) {
        use_second_network(max);
        max.isUsingMaxInterstitial = true;
      },
      &h);
  ASSERT_TRUE(game.until(
      [&] {
        // The counter is also 0 before the first failure, so the log line is needed as well. The
        // waits of 2 + 4 + 8 = 14 seconds and four loads of 0.2 fit well within the 40 seconds.
        return Max_Ads_Controller::Instance()->interstitialRetryAttempt == 0 &&
               h.engine().log().has_line("Interstitial loaded");
      },
      40.0));
  const auto waits = lines_starting(h.engine().log(), "Load failed: NoFill\nRetrying in ");
  EXPECT_EQ(waits, (std::vector<std::string>{"Load failed: NoFill\nRetrying in 2s...",
                                             "Load failed: NoFill\nRetrying in 4s...",
                                             "Load failed: NoFill\nRetrying in 8s..."}));
  EXPECT_TRUE(h.engine().log().has_line("Interstitial failed to load with error code: NoFill"));

  // Shown and closed, the next load fails: the delay is back to 2.
  ASSERT_TRUE(game.until([&] {
    return game.sdk().second().is_interstitial_ready(std::string(MediationNetwork::kTestInterstitialUnit));
  }));
  game.sdk().second().show_interstitial(std::string(MediationNetwork::kTestInterstitialUnit));
  // Closing the ad starts the next load, which takes the NetworkError from the list. Its wait is 2
  // seconds and not 16, so the success must have reset the counter.
  ASSERT_TRUE(game.close_ad());
  ASSERT_TRUE(
      game.until([&] { return h.engine().log().has_line("Load failed: NetworkError\nRetrying in 2s..."); }));
}

TEST(MaxAds, RewardedWithNothingReadySaysSoTwiceAndKeepsTheCallbackForALaterPayOut) {
  ks::AdsProfile profile = ks::AdsProfile::defaults();
  // Nothing fills until the rewarded interstitial's second load.
  profile.paddock.format(ks::AdFormat::Rewarded).fill = 0.0;
  // The list holds a single failure. The first load uses it up, and the retry can then fill.
  profile.paddock.format(ks::AdFormat::RewardedInterstitial).failures = {"NoFill"};
  ks::test::Harness h(profile);
  ads_test::AdsGame game(
      [](AdsDataManager&, GameTunner&, Max_Ads_Controller& max) {
        use_second_network(max);
        max.isUsingRewardedAds = true;
        max.isUsingRewardedInterstitial = true;
      },
      &h);
  ASSERT_TRUE(game.until([&] { return h.engine().log().has_line("MAX SDK Initialized"); }));
  int paid = 0;
  ks::ActionList reward;
  reward.add("count", [&paid] { ++paid; });
  // Start-up lines are removed, so the count below covers just this one request.
  h.engine().log().clear_captured();
  Max_Ads_Controller::Instance()->ShowRewardedAd(reward);
  // One line comes from the rewarded ad and one from the rewarded interstitial it falls through
  // to. The reward is kept and not run.
  EXPECT_EQ(count_lines(h.engine().log(), "Ad not ready"), 2);
  EXPECT_EQ(paid, 0);

  // The rewarded interstitial comes in on its retry; shown and watched, it pays the stored callback once.
  MediationNetwork& net = game.sdk().second();
  const std::string unit(MediationNetwork::kTestRewardedInterstitialUnit);
  ASSERT_TRUE(game.until([&] { return net.is_rewarded_interstitial_ready(unit); }));
  // The ad is shown through the network and not through the controller, so no new callback is
  // passed in. The payment can come only from the one stored by the earlier request.
  net.show_rewarded_interstitial(unit);
  ASSERT_TRUE(game.watch_ad());
  EXPECT_EQ(paid, 1);
  // The callback is dropped once it has paid, so a later ad cannot pay the same reward again.
  EXPECT_FALSE(Max_Ads_Controller::Instance()->callBack.has_value());
}

TEST(MaxAds, TurnedOffTheNetworkNeverStartsAndNothingLoads) {
  // No setup function is passed, so the game runs with its default settings, in which this network
  // is off.
  ads_test::AdsGame game;
  game.h.step(3.0);
  EXPECT_FALSE(game.sdk().second().is_initialized());
  EXPECT_FALSE(game.h.engine().log().has_line("MAX SDK Initialized"));
}

TEST(MaxAds, MediumRectangleOutsideTheNineAnchorsGoesTopCentre) {
  ads_test::AdsGame game([](AdsDataManager&, GameTunner&, Max_Ads_Controller& max) {
    use_second_network(max);
    max.isUsingMaxMRECAds = true;
  });
  ASSERT_TRUE(game.until([&] { return game.h.engine().log().has_line("MRec ad loaded"); }));
  // The cast produces a value that names none of the anchors, as a wrong number in a stored
  // setting could.
  Max_Ads_Controller::Instance()->Show_MRec_Ad(static_cast<ks::BannerAnchor>(12));
  const std::string unit(MediationNetwork::kTestMRecUnit);
  EXPECT_EQ(game.sdk().second().banner_anchor(unit), ks::BannerAnchor::TopCenter);
  EXPECT_TRUE(Max_Ads_Controller::Instance()->isMRecShowing);
}

TEST(MaxAds, TheKeyAndUnitsNeverReachTheLog) {
  ads_test::AdsGame game([](AdsDataManager&, GameTunner&, Max_Ads_Controller& max) {
    use_second_network(max);
    // With this format on, the interstitial unit is really in use during the run and has a chance
    // to appear in a message.
    max.isUsingMaxInterstitial = true;
  });
  game.h.step(3.0);
  // The key is written to the log on purpose. The check below therefore covers the log's own
  // masking as well as what the controller chooses to write.
  game.h.engine().log().info(std::string("key ") + std::string(MediationNetwork::kTestSdkKey));
  for (const auto& line : game.h.engine().log().captured()) {
    EXPECT_EQ(line.text.find(MediationNetwork::kTestSdkKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(MediationNetwork::kTestInterstitialUnit), std::string::npos) << line.text;
  }
}

}  // namespace

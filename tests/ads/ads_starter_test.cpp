// The first network's adapter and its consent controller in the real start scene: consent paths, the
// one network start, test mode, the rewarded chain across both networks, and the app-open ad's expiry,
// return to the foreground and stacking.
#include "src/ads/ads_starter.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/ui/text.h"
#include "sdk/ads_profile.h"
#include "sdk/consent.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/ads/consent_controller.h"
#include "src/remote/remote_setup.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ks::MediationNetwork;

// Matches the whole text of a captured line, not a part of it. It serves where has_line is not
// enough because a repeated line matters.
int count_lines(const ks::Log& log, std::string_view text) {
  int n = 0;
  for (const auto& line : log.captured()) n += line.text == text ? 1 : 0;
  return n;
}

// The default profile with only the region switched, so a consent form becomes required and
// everything else behaves as in the other tests.
ks::AdsProfile consent_region() {
  ks::AdsProfile p = ks::AdsProfile::defaults();
  p.consent.consent_region = true;
  return p;
}

// The rewarded format needs the network switch, the key, the format switch and the unit together.
// Call it from the fixture's setup, so that the values are in place before the network starts.
void second_network_rewarded(Max_Ads_Controller& max) {
  max.isUsingMaxAds = true;
  max.MaxSdkKey = std::string(MediationNetwork::kTestSdkKey);
  max.isUsingRewardedAds = true;
  max.RewardedAdUnitId = std::string(MediationNetwork::kTestRewardedUnit);
}

TEST(Consent, OutsideAConsentRegionNoFormNoFreezeAndOneNetworkStart) {
  ads_test::AdsGame game;
  ASSERT_TRUE(game.until([] { return AdsDataManager::isAdsInit; }));
  // One more second after the start gives a second, late start the time to show up in the log
  // before the lines are counted.
  game.h.step(1.0);
  const ks::Log& log = game.h.engine().log();
  EXPECT_TRUE(log.has_line("Google Mobile Ads consent updated: NotRequired"));
  EXPECT_EQ(count_lines(log, "Google Mobile Ads Initializing."), 1)
      << "asked at start and on consent, run once";
  EXPECT_TRUE(log.has_line("Google Mobile Ads initialization complete."));
  EXPECT_FALSE(game.sdk().screen().form.has_value());
  EXPECT_EQ(game.h.engine().time().time_scale(), 1.0f);
}

// Runs once for each answer, since a refusal must also unfreeze the game and let the network
// start. Only the flag handed to the second network differs.
TEST(Consent, ARequiredFormFreezesTheGameUntilAnsweredAndTheSecondNetworkHearsTheAnswer) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "consented" : "refused");
    // Each pass gets a fresh harness. The game only borrows it, so the harness is declared first
    // and is destroyed last.
    ks::test::Harness h(consent_region());
    ads_test::AdsGame game(
        [](AdsDataManager&, GameTunner&, Max_Ads_Controller& max) {
          max.isUsingMaxAds = true;
          max.MaxSdkKey = std::string(MediationNetwork::kTestSdkKey);
        },
        &h);
    ASSERT_TRUE(game.until([&] { return game.sdk().screen().form.has_value(); }));
    EXPECT_EQ(h.engine().time().time_scale(), 0.0f);
    EXPECT_FALSE(AdsDataManager::isAdsInit) << "no ads before the answer";
    std::string why;
    ASSERT_TRUE(game.sdk().answer_consent(accept, &why)) << why;
    ASSERT_TRUE(game.until([] { return AdsDataManager::isAdsInit; }));
    EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
    // The status is Obtained for a refusal too: it says that the player has answered, not what the
    // answer was. The answer itself is checked on the second network below.
    EXPECT_TRUE(h.engine().log().has_line("Google Mobile Ads consent updated: Obtained"));
    EXPECT_EQ(game.sdk().second().has_user_consent(), accept);
  }
}

// The profile makes the consent update fail with a fixed text, and the same text has to reach both
// the log and the pop-up.
TEST(Consent, AnUpdateErrorIsLoggedAndShownInThePopUp) {
  ks::AdsProfile profile = ks::AdsProfile::defaults();
  profile.consent.update_error = "The consent service cannot be reached.";
  ks::test::Harness h(profile);
  ads_test::AdsGame game({}, &h);
  ASSERT_TRUE(game.until([&] {
    return h.engine().log().has_line(
        "Failed to gather consent with error: The consent service cannot be reached.");
  }));
  // The wait ends on the log line, so one more frame runs before the pop-up is looked at.
  game.h.frames(1);
  ConsentController& consent = *AdsStarter::Instance()->_consentController;
  ASSERT_TRUE(consent._errorPopup);
  EXPECT_TRUE(consent._errorPopup->active_self());
  EXPECT_EQ(consent._errorText->text(), "The consent service cannot be reached.");
}

// Test mode comes on because the testing identifier equals the application's own. The configured
// interstitial unit is malformed on purpose, so an interstitial can only load if the test unit is
// used in its place.
TEST(AdsStarter, TestModeSendsTheTestDevicesBeforeTheStartAndUsesTestUnits) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller&) {
    RemoteSetup::Instance()->testingIdentifier = std::string(ks::App::identifier());
    d.interstitialID = "not a unit";
    // Every ad switch is off by default, and without this one no interstitial would be asked for.
    d.FailAdsOnOff = true;
  });
  EXPECT_TRUE(RemoteSetup::Instance()->adMobTestMode);
  // Checked straight after the boot without waiting, while the network's start is still under way.
  EXPECT_EQ(game.sdk().first().request_configuration().test_device_ids, AdsStarter::TestDeviceIds);
  ASSERT_TRUE(game.until([] { return AdsStarter::Instance()->interstitialAd != nullptr; }));
}

TEST(AdsStarter, AUnitWithSpacesIsUsedWithoutThem) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller&) {
    // Puts spaces at both ends and after the 12th character, so trimming the ends alone would not
    // give a usable unit.
    d.interstitialID = " " + d.admobInterTestId.substr(0, 12) + " " + d.admobInterTestId.substr(12) + " ";
    d.FailAdsOnOff = true;
  });
  ASSERT_TRUE(game.until([] { return AdsStarter::Instance()->interstitialAd != nullptr; }));
}

// The same reward list is used for two shows. The first ad is closed early and leaves the count at
// 0, the second is watched to the end and brings it to 1.
TEST(RewardedChain, FirstNetworkPaysOnlyWhenWatchedToTheEnd) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller&) {
    d.RewardedAdsOnOff = true;
    d.usingAdmobRewarded = true;
  });
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(game.until([&] { return first.rewardedAd && first.rewardedAd->can_show(); }));
  int paid = 0;
  ks::ActionList reward;
  reward.add("count", [&paid] { ++paid; });
  first.ShowRewardedAd(reward);
  // The close control appears before the reward is earned, so closing at the first chance is an
  // early exit.
  ASSERT_TRUE(game.close_ad()) << "closed as soon as the close control shows";
  EXPECT_EQ(paid, 0);
  // A shown ad is used up, so the second show has to wait for a newly loaded one.
  ASSERT_TRUE(game.until([&] { return first.rewardedAd && first.rewardedAd->can_show(); })) << "reloaded";
  first.ShowRewardedAd(reward);
  ASSERT_TRUE(game.watch_ad());
  EXPECT_EQ(paid, 1);
}

TEST(RewardedChain, WithoutAFirstNetworkAdTheSecondNetworkPays) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller& max) {
    d.RewardedAdsOnOff = true;  // neither first-network rewarded format is asked for
    second_network_rewarded(max);
  });
  ks::MediationNetwork& net = game.sdk().second();
  // The second network loads on its own schedule. Asking before its ad is ready would leave the
  // chain with nothing to show.
  ASSERT_TRUE(
      game.until([&] { return net.is_rewarded_ready(std::string(MediationNetwork::kTestRewardedUnit)); }));
  int paid = 0;
  ks::ActionList reward;
  reward.add("count", [&paid] { ++paid; });
  AdsStarter::Instance()->ShowRewardedAd(reward);
  EXPECT_TRUE(game.h.engine().log().has_line("Rewarded ad is not ready yet."));
  ASSERT_TRUE(game.watch_ad());
  EXPECT_EQ(paid, 1);
}

// Both the switch and the priority list are needed: the switch gets the ad loaded, and the list
// names the first network for the return to the foreground.
ads_test::AdsGame::Setup app_open_on() {
  return [](AdsDataManager& d, GameTunner&, Max_Ads_Controller&) {
    d.AppOpenAdsOnOff = true;
    d.AppOpenAds = {AdsPriority::Admob};
  };
}

TEST(AppOpen, AnAdLoadedMoreThanFourHoursAgoIsNotShownAndTheSecondNetworkIsAsked) {
  ads_test::AdsGame game(app_open_on());
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(game.until([&] { return first.IsAppOpenAdAvailable(); }));
  // Moves the SDK's clock one second past the limit without running hours of frames. The ad is
  // still loaded, so only its age can make it unavailable.
  game.sdk().skip_time(AdsStarter::APPOPEN_TIMEOUT + 1.0);
  EXPECT_FALSE(first.IsAppOpenAdAvailable());
  first.ShowAppOpenAd();
  game.h.frames(2);
  // The second network is not switched on in this setup, so no ad comes up from there either.
  EXPECT_FALSE(game.ad_up());
  EXPECT_TRUE(game.h.engine().log().has_line("App open ad is not ready yet."));
}

// The flag raised by the first ask turns the second into a log line, and it has to drop again once
// the ad is closed.
TEST(AppOpen, TwoAsksInARowShowOneAd) {
  ads_test::AdsGame game(app_open_on());
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(game.until([&] { return first.IsAppOpenAdAvailable(); }));
  first.ShowAppOpenAd();
  game.h.frames(2);
  ASSERT_TRUE(game.ad_up());
  EXPECT_TRUE(first.isShowingAppOpenAd);
  first.ShowAppOpenAd();
  EXPECT_TRUE(game.h.engine().log().has_line("App open ad is already showing."));
  ASSERT_TRUE(game.close_ad());
  game.h.frames(2);
  EXPECT_FALSE(first.isShowingAppOpenAd);
}

TEST(AppOpen, ReturningToTheForegroundShowsOneAdPerRun) {
  ads_test::AdsGame game(app_open_on());
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(game.until([&] { return first.IsAppOpenAdAvailable(); }));
  // The return is made of two state changes, since it is the move from background to foreground
  // that brings up the ad.
  game.sdk().set_app_state(ks::AppState::Background);
  game.sdk().set_app_state(ks::AppState::Foreground);
  game.h.frames(3);
  EXPECT_TRUE(game.h.engine().log().has_line("App State is Foreground"));
  ASSERT_TRUE(game.ad_up());
  EXPECT_TRUE(first.isAdShown);
  ASSERT_TRUE(game.close_ad());
  // Waits until another ad is loaded. Otherwise the second return could show nothing merely for
  // want of an ad, and the once-a-run rule would go untested.
  ASSERT_TRUE(game.until([&] { return first.IsAppOpenAdAvailable(); }));
  game.sdk().set_app_state(ks::AppState::Background);
  game.sdk().set_app_state(ks::AppState::Foreground);
  game.h.frames(3);
  EXPECT_FALSE(game.ad_up()) << "the priority path shows at most one app-open ad a run";
}

}  // namespace

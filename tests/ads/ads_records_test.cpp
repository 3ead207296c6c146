// The ads settings records in the real start scene: where they live, how long, and which one is the
// instance when another one turns up; the memory gate.
#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "sdk/first_network.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/max_ads_controller.h"
#include "src/ads/offline_ad_dealer.h"
#include "src/ads/performance_manager.h"
#include "tests/support/harness.h"

namespace {

// Uses a bare harness instead of AdsGame, because that fixture keeps the start scene from moving
// on and this test needs the move.
TEST(AdsRecords, LiveOnTheStartScenesSurvivorAndOutlastTheMoveToTheMenu) {
  ks::test::Harness h;
  h.boot();
  h.frames(1);
  AdsDataManager* ads = AdsDataManager::Instance();
  ASSERT_NE(ads, nullptr);
  // The addresses of the owning objects are compared, which shows that these four records are
  // components of one scene object. The dealer is only checked for being there.
  EXPECT_EQ(&GameTunner::Instance()->object(), &ads->object());
  EXPECT_EQ(&PerformanceManager::Instance()->object(), &ads->object());
  EXPECT_EQ(&Max_Ads_Controller::Instance()->object(), &ads->object());
  ASSERT_NE(OfflineAdDealer::Instance(), nullptr);
  EXPECT_GT(PerformanceManager::Instance()->systemMemory, 0) << "read from the machine at start";
  EXPECT_EQ(PerformanceManager::Instance()->systemMemory, static_cast<int>(ks::App::device_memory_mb()));

  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu; }, 10.0));
  // The same pointer as before the move means the first record itself survived, not that the menu
  // brought a new one.
  EXPECT_EQ(AdsDataManager::Instance(), ads);
  EXPECT_NE(GameTunner::Instance(), nullptr);
  EXPECT_NE(PerformanceManager::Instance(), nullptr);
  EXPECT_NE(Max_Ads_Controller::Instance(), nullptr);
  EXPECT_NE(OfflineAdDealer::Instance(), nullptr);
}

// The first instances are noted before the scene changes, so the comparisons at the end can tell a
// kept record from a replaced one.
TEST(AdsRecords, ASecondCopyInALaterSceneFollowsEachRecordsOwnRule) {
  ks::test::Harness h;
  h.boot();
  h.frames(1);
  AdsDataManager* ads = AdsDataManager::Instance();
  PerformanceManager* gate = PerformanceManager::Instance();
  Max_Ads_Controller* max = Max_Ads_Controller::Instance();
  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu; }, 10.0));

  // Keep-first-destroy-later records take their own object with them; keep-first-leave-later ones stay.
  ks::SceneObject& later_ads = h.engine().create_object("LaterAds");
  // The records that destroy their object each get one of their own. On a shared object they would
  // take the other duplicates with them and the check on LaterGate would mean nothing.
  later_ads.add_component<AdsDataManager>();
  ks::SceneObject& later_dealer = h.engine().create_object("LaterDealer");
  later_dealer.add_component<OfflineAdDealer>();
  ks::SceneObject& later_gate = h.engine().create_object("LaterGate");
  later_gate.add_component<PerformanceManager>();
  later_gate.add_component<Max_Ads_Controller>();
  h.frames(1);
  EXPECT_EQ(h.engine().find_object("LaterAds"), nullptr);
  EXPECT_EQ(h.engine().find_object("LaterDealer"), nullptr);
  // LaterGate carries two duplicates and still exists, yet neither of them has become the
  // instance.
  EXPECT_NE(h.engine().find_object("LaterGate"), nullptr);
  EXPECT_EQ(AdsDataManager::Instance(), ads);
  EXPECT_EQ(PerformanceManager::Instance(), gate);
  EXPECT_EQ(Max_Ads_Controller::Instance(), max);
}

// The records are built on the stack without an engine or a scene, so the values seen are the
// members' initial ones, before any start code could change them.
TEST(AdsRecords, FreshRecordsHoldTheirDefaults) {
  GameTunner t;
  // Five frequencies of 1 each add up to 5.
  EXPECT_EQ(t.completeAdFrequency + t.pauseAdFrequency + t.failAdFrequency + t.loadingAdFrequency +
                t.exitAdFrequency,
            5);
  Max_Ads_Controller m;
  EXPECT_EQ(m.MaxSdkKey, "ENTER_MAX_SDK_KEY_HERE");
  EXPECT_EQ(m.appOpenAdID, m.InterstitialAdUnitId)
      << "the app-open unit starts as the interstitial placeholder";
  EXPECT_EQ(m.transparentColor, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
  AdsDataManager a;
  // The network's published test identifiers: prefix and 16-digit publisher, then a 10-digit unit.
  for (const std::string* id : {&a.admobBannerTestId, &a.admobInterTestId, &a.admobRewardedTestId,
                                &a.admobRewardedInterstitialTestID, &a.nativeTestId, &a.appOpenAdTestId}) {
    // The slash is asserted first because the count below depends on it. In a 38-character
    // identifier with the slash at index 27, 38 - 27 - 1 leaves 10 digits. With npos the
    // subtraction would wrap round and give the whole length.
    const auto slash = id->find('/');
    ASSERT_NE(slash, std::string::npos) << *id;
    EXPECT_EQ(id->size() - slash - 1, 10u) << *id;
    EXPECT_TRUE(ks::FirstNetwork::well_formed_unit(*id)) << *id << " serves the network's test ads";
  }
  EXPECT_NE(a.admobTestAppId.find('~'), std::string::npos);
  EXPECT_FALSE(a.FailAdsOnOff);
  EXPECT_TRUE(a.FailAds.empty());
}

// With a minimum of 1000, readings of 0 and 1000 are refused and 1001 is the first one let
// through.
TEST(AdsRecords, TheMemoryGateIsStrictAndClosedBeforeTheStart) {
  PerformanceManager gate;
  gate.minimum_Memeory_Allowing_Ads = 1000;
  EXPECT_FALSE(gate.Check_If_System_Can_Handle_An_Ad()) << "systemMemory is 0 before the start";
  gate.systemMemory = 1000;
  EXPECT_FALSE(gate.Check_If_System_Can_Handle_An_Ad());
  gate.systemMemory = 1001;
  EXPECT_TRUE(gate.Check_If_System_Can_Handle_An_Ad());
}

TEST(AdsRecords, TheLowMemoryNoticeReleasesUnusedAssets) {
  ks::test::Harness h;
  h.boot();
  h.frames(1);
  int released = 0;
  // The releaser only counts its calls. Expecting exactly 1 covers both a notice that nobody
  // answers and one that is answered twice.
  h.engine().app().add_asset_releaser([&] { ++released; });
  h.engine().app().notify_low_memory();
  EXPECT_EQ(released, 1);
}

}  // namespace

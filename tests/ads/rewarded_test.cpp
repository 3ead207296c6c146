// Rewarded buttons and the video ladder in the real start scene: what a press pays and when, the
// frame-by-frame greying, and the ladder's steps and wrap.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "scenes/game.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/ads/dozen_video_manager.h"
#include "src/ads/rewarded_button.h"
#include "src/ads/rewarded_video_manager.h"
#include "src/gameplay/save_keys.h"
#include "tests/ads/ads_fixture.h"

namespace {

// The callback that rewarded_button registers counts into this struct by reference, so it has to
// stay at the same address for as long as the button can pay.
struct Pressable {
  ks::Button* button;
  RewardedButton* rewarded;
  int paid = 0;
};

// A rewarded button that counts its pay-outs.
Pressable& rewarded_button(ads_test::AdsGame& game, Pressable& p, const char* name) {
  ks::SceneObject& o = game.h.engine().create_object(name);
  p.button = &o.add_component<ks::Button>();
  p.rewarded = &o.add_component<RewardedButton>();
  p.rewarded->reward_CallBack.add("count", [&p] { ++p.paid; });
  // One frame passes before the button is handed back, so the new components have been through an
  // update before a test presses or greys them.
  game.h.frames(1);
  return p;
}

TEST(RewardedButton, IsGreyedOutWhileNothingIsReadyOnceTheFirstNetworkHasARewardedAd) {
  ads_test::AdsGame game([](AdsDataManager& d, GameTunner&, Max_Ads_Controller&) {
    d.RewardedAdsOnOff = true;
    d.usingAdmobRewarded = true;
  });
  Pressable p{};
  rewarded_button(game, p, "Double");
  AdsStarter& first = *AdsStarter::Instance();
  ASSERT_TRUE(game.until([&] { return first.rewardedAd != nullptr; }));
  // The ad can arrive part-way through a frame, so one more frame lets the button take up the new
  // state before it is read.
  game.h.frames(1);
  EXPECT_TRUE(p.button->interactable);
  // The press puts the loaded ad on screen and so uses it up. Two frames later the button must be
  // grey, and it comes back only when a replacement has loaded, without the test asking for one.
  ASSERT_TRUE(p.button->click());
  game.h.frames(2);
  EXPECT_FALSE(p.button->interactable) << "the ad on screen is used up and nothing else is ready";
  ASSERT_TRUE(game.watch_ad());
  EXPECT_EQ(p.paid, 1);
  ASSERT_TRUE(game.until([&] { return p.button->interactable; })) << "the next ad loaded";
}

TEST(RewardedButton, WithoutAFirstNetworkRewardedAdTheScenesStateStands) {
  ads_test::AdsGame game;
  Pressable p{};
  rewarded_button(game, p, "Skip");
  p.button->interactable = false;
  // Three seconds of frames give the component ample chance to overwrite the flag set by hand
  // above.
  game.h.step(3.0);
  EXPECT_FALSE(p.button->interactable);
}

// The first press finds no ad, so nothing comes up and the count stays at 0. The second press
// comes once an ad is ready and brings the count to 1. Had the first press been kept for later,
// the count would end at 2.
TEST(RewardedButton, APressWithNothingReadyPaysNothingAndALaterAdPaysOnce) {
  ks::AdsProfile profile = ks::AdsProfile::defaults();
  // The second network's rewarded ad only fills on its second load, after a 2 s retry.
  profile.paddock.format(ks::AdFormat::Rewarded).failures = {"NoFill"};
  // The ad profile has to be in place before the game starts, so the test builds the harness
  // itself and lends it to AdsGame. Declared first, it also outlives the game.
  ks::test::Harness h(profile);
  ads_test::AdsGame game(
      [](AdsDataManager&, GameTunner&, Max_Ads_Controller& max) {
        max.isUsingMaxAds = true;
        max.MaxSdkKey = std::string(ks::MediationNetwork::kTestSdkKey);
        max.isUsingRewardedAds = true;
        max.RewardedAdUnitId = std::string(ks::MediationNetwork::kTestRewardedUnit);
      },
      &h);
  Pressable p{};
  rewarded_button(game, p, "Unlock");
  ASSERT_TRUE(p.button->click());
  game.h.frames(2);
  EXPECT_FALSE(game.ad_up());
  EXPECT_EQ(p.paid, 0);
  const std::string unit(ks::MediationNetwork::kTestRewardedUnit);
  // This waits on the SDK's own readiness for the unit, not on the button, because the load that
  // fills comes only after the failed one and its retry.
  ASSERT_TRUE(game.until([&] { return game.sdk().second().is_rewarded_ready(unit); }));
  ASSERT_TRUE(p.button->click());
  ASSERT_TRUE(game.watch_ad());
  EXPECT_EQ(p.paid, 1);
}

// Builds ladders by hand in a bare harness. A test boots first, then stores the watched count,
// then builds the ladder and activates it. The count must be stored before activation, because the
// tests read the result straight after it with no frame between.
class Ladder : public ::testing::Test {
 protected:
  DozenVideoManager& ladder(int steps) {
    ks::SceneObject& o = h.engine().create_object("Ladder");
    // Kept inactive while the steps are added, so the ladder does not come to life with an empty
    // button list. The test activates it when everything is in place.
    o.set_active(false);
    auto& l = o.add_component<DozenVideoManager>();
    for (int i = 0; i < steps; ++i) {
      // Each step is a child of the ladder's object, so activating that one object brings up the
      // steps with it.
      ks::SceneObject& b = h.engine().create_object("Video" + std::to_string(i), &o);
      l.rewardedVideoButtons.emplace_back(&b.add_component<ks::Button>());
      b.add_component<RewardedButton>();
    }
    return l;
  }
  std::vector<bool> pressable(const DozenVideoManager& l) {
    std::vector<bool> out;
    for (const auto& b : l.rewardedVideoButtons) out.push_back(b->interactable);
    return out;
  }
  ks::test::Harness h;
};

// Places count from zero, so a stored 11 opens the twelfth and last button. A reward then moves 11
// on to 0 instead of 12, the first button opens in its place, and the next reward stores 1.
TEST_F(Ladder, OnlyTheNextStepIsPressableAndTheLastStepWrapsToTheFirst) {
  h.boot();
  ks::set(h.store(), keys::WatchedVideos, 11);
  DozenVideoManager& l = ladder(12);
  l.object().set_active(true);
  std::vector<bool> expect(12, false);
  expect[11] = true;
  EXPECT_EQ(pressable(l), expect);
  l.DozenReward();
  EXPECT_EQ(ks::get(h.store(), keys::WatchedVideos), 0);
  expect[11] = false;
  expect[0] = true;
  EXPECT_EQ(pressable(l), expect);
  // The step's RewardedButton has to agree with the button's own flag, so the ladder moves both
  // when the place changes.
  EXPECT_TRUE(l.rewardedVideoButtons[0]->object().get_component<RewardedButton>()->allowed);
  EXPECT_FALSE(l.rewardedVideoButtons[11]->object().get_component<RewardedButton>()->allowed);
  l.DozenReward();
  EXPECT_EQ(ks::get(h.store(), keys::WatchedVideos), 1);
}

// With 12 steps the last valid place is 11, so 12 matches no button. It is neither wrapped nor
// clamped on activation.
TEST_F(Ladder, AStoredPlaceBeyondTheLadderLeavesEveryStepShut) {
  h.boot();
  ks::set(h.store(), keys::WatchedVideos, 12);
  DozenVideoManager& l = ladder(12);
  l.object().set_active(true);
  EXPECT_EQ(pressable(l), std::vector<bool>(12, false));
}

// The older rewarded-video holder stands in the menu and shows no ad: handed a reward it keeps it and never
// pays it, nothing in the menu hands it one, and the first holder stays the one that answers.
TEST(RewardedVideoManager, TheMenusHolderKeepsAHandedRewardWithoutShowingAnAdOrPaying) {
  ks::test::Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  h.load(scenes::kMenu);
  h.step(1.0);
  RewardedVideoManager* holder = RewardedVideoManager::Instance();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(&holder->object(), h.object("RewardedVideoManager"));
  EXPECT_FALSE(holder->isRewarded) << "nothing in the menu hands it a reward";

  int paid = 0;
  ks::ActionList reward;
  reward.add("count", [&paid] { ++paid; });
  holder->ShowAd(reward);
  // Two seconds leave room for a late payment to show up before the count is checked.
  h.step(2.0);
  EXPECT_TRUE(holder->isRewarded);
  ASSERT_EQ(holder->currentReward.actions().size(), 1u);
  EXPECT_EQ(paid, 0) << "it shows no ad, so it never pays";

  ks::SceneObject& later = h.engine().create_object("LaterHolder");
  later.add_component<RewardedVideoManager>();
  // The frame gives a removal put off until the end of the frame time to happen, so finding the
  // object afterwards proves that it was kept.
  h.frames(1);
  EXPECT_EQ(RewardedVideoManager::Instance(), holder) << "the first one created answers";
  EXPECT_NE(h.object("LaterHolder"), nullptr) << "a later one is left alone";
}

}  // namespace

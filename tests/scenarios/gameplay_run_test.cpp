// A level run end to end through the real gameplay scene: riding into coins and triggers, the end panels,
// what is stored, and the balance after claiming.
#include <limits>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "src/shared/currency_manager.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace {

using gameplay_test::LevelRun;
using gameplay_test::ui;

// Spots on the level 1 track where the bike is dropped to set off a coin, the finish or a crash
// without riding there.
constexpr glm::vec3 kFirstCoin{8.0f, 0.3f, 0.0f};
constexpr glm::vec3 kFinish{58.0f, 0.3f, 0.0f};
constexpr glm::vec3 kBelowTheTrack{30.0f, -12.0f, 0.0f};

// Both helpers give full paths under the game canvas for a line of an end panel, so
// `complete("Total")` names the same object as `ui("CompletePanel/Total")`.
std::string complete(const char* line) { return ui(std::string("CompletePanel/") + line); }
std::string failed(const char* line) { return ui(std::string("FailPanel/") + line); }

// The four parts are fixed by the set-up: 1 coin, 500 for half a tank, 580 for finishing at 10 s
// and 1000 for one earlier failure, 2081 in all. The doubled pass must show 4162 and pay it only
// on the claim.
TEST(GameplayRun, WinPaysTheFourPartsOnceOrDoubled) {
  for (const bool doubled : {false, true}) {
    SCOPED_TRACE(doubled ? "doubled" : "claimed as shown");
    LevelRun r({.level = 1, .failures = 1, .balance = 100, .rewarded_ads = doubled});
    r.release();
    r.put_bike(kFirstCoin);
    EXPECT_EQ(r.run().coinsInNumber, 1);
    EXPECT_EQ(r.h.text(ui("PlayPanel/CoinsText")), "1");
    ASSERT_TRUE(r.h.step_until([&] { return r.run().time >= 10.0f; }));
    // Set right before the finish, so fuel burnt during the ten seconds has no say in the bonus.
    r.gauge().Health_bar->set_fill_amount(0.5f);
    r.put_bike(kFinish);

    EXPECT_TRUE(r.run().run_ended());
    EXPECT_FLOAT_EQ(r.h.engine().time().time_scale(), 0.000001f) << "the finish stops game time at once";
    // Each earlier failure costs a star: none gives five, one gives four, four give one.
    EXPECT_EQ(ks::get(r.h.store(), keys::Perform(1)), 4) << "one earlier failure: four stars";
    EXPECT_FALSE(GameManager2::levelRunning);
    r.h.frames(1);
    EXPECT_EQ(ks::get(r.h.store(), keys::LevelPassed), 2) << "the next level unlocks with the panel";
    EXPECT_TRUE(r.h.active(ui("CompletePanel")));
    EXPECT_TRUE(r.h.active(ui("UpperBar")));
    // Game time is all but stopped here, so the panel's counting has to run on real time; these
    // seconds hardly move the level's own clock.
    r.h.step(7.5);
    EXPECT_EQ(r.h.text(complete("CollectedCoins")), "1");
    EXPECT_EQ(r.h.text(complete("FuelBonus")), "500");
    EXPECT_EQ(r.h.text(complete("TimerBonus")), "580");
    EXPECT_EQ(r.h.text(complete("TriesBonus")), "1000");
    EXPECT_EQ(r.h.text(complete("Total")), "2081");
    EXPECT_EQ(r.h.text(complete("TriedTimes")), "1");
    EXPECT_EQ(r.h.text(complete("Message")), "Excellent!\n Quick Learner! Learnt after 1st Failure");
    EXPECT_EQ(r.h.text(ui("UpperBar/CoinsText")), "100");
    EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "00:10") << "the clock stopped with the win";

    int total = 2081;
    if (doubled) {
      // Click and video are separate steps here so that the flag can be checked between them.
      ASSERT_TRUE(r.h.click(complete("DoubleButton")));
      EXPECT_FALSE(GameManager2::isDoubleReward) << "nothing before the video is watched";
      ASSERT_TRUE(ks::test::watch_ad(r.h));
      EXPECT_TRUE(GameManager2::isDoubleReward);
      EXPECT_EQ(ks::get(r.h.store(), keys::Currency), 100) << "a double pays nothing by itself";
      // The lines count again up to the doubled amounts, and each part doubles, not just the
      // total: 580 becomes 1160.
      r.h.step(7.5);
      EXPECT_EQ(r.h.text(complete("Total")), "4162");
      EXPECT_EQ(r.h.text(complete("TimerBonus")), "1160");
      total *= 2;
    }
    ASSERT_TRUE(r.h.click(complete("ClaimButton")));
    EXPECT_EQ(ks::get(r.h.store(), keys::Currency), 100 + total) << "stored at once";
    ASSERT_TRUE(r.h.active("MainCamera/Celebration")) << "the claim sets off the celebration";
    r.h.frames(2);
    for (const char* burst : {"Burst1", "Burst2", "Burst3"}) {
      auto* effect =
          r.h.object(std::string("MainCamera/Celebration/") + burst)->get_component<ks::ParticleSystem>();
      EXPECT_TRUE(effect->is_playing()) << burst;
      EXPECT_GT(effect->particle_count(), 0u) << burst << " runs on real time over the stopped game";
    }
    auto* cheer = r.h.object("MainCamera/Celebration")->get_component<ks::AudioSource>();
    EXPECT_TRUE(cheer->is_playing());
    EXPECT_FLOAT_EQ(cheer->volume(), 0.5f);
    EXPECT_EQ(CurrencyManager::currencyValue, 100 + total);
    // The claim clears the flag, which is static and would otherwise carry over into the next
    // payout.
    EXPECT_FALSE(GameManager2::isDoubleReward);
    EXPECT_FALSE(r.h.click(complete("ClaimButton"))) << "a payout is claimed once";
    // Calls the handler past the disabled button, so the claim has to refuse a second payment by
    // itself.
    r.run().ClaimReward();
    EXPECT_EQ(ks::get(r.h.store(), keys::Currency), 100 + total);
    r.h.step(2.2);
    EXPECT_EQ(r.h.text(ui("UpperBar/CoinsText")), std::to_string(100 + total));
    EXPECT_EQ(r.h.text(complete("Total")), "0") << "the lines count down into the balance";
    EXPECT_FALSE(r.h.active(complete("DoubleButton")));
  }
}

// The balance starts 10 below the largest int, so any payout above 10 would overflow a plain
// addition. Both the saved value and the one in memory must stop at the limit.
TEST(GameplayRun, ADoubledPayoutOnAHugeBalanceClampsAtTheIntRange) {
  LevelRun r({.level = 1, .balance = std::numeric_limits<int>::max() - 10});
  r.release();
  r.put_bike(kFinish);
  r.h.frames(1);
  r.h.step(7.5);
  ASSERT_TRUE(r.h.click(complete("DoubleButton")));
  r.h.step(6.0);
  ASSERT_TRUE(r.h.click(complete("ClaimButton")));
  EXPECT_EQ(ks::get(r.h.store(), keys::Currency), std::numeric_limits<int>::max());
  EXPECT_EQ(CurrencyManager::currencyValue, std::numeric_limits<int>::max());
}

// Drops the bike below the track and puts a crash trigger on it at once, so two causes of failure
// meet in one step and must still count as one failed run.
TEST(GameplayRun, FailureCountsOnceAndPaysTheCoins) {
  for (const bool doubled : {false, true}) {
    SCOPED_TRACE(doubled ? "doubled" : "claimed as shown");
    LevelRun r({.level = 1, .balance = 50, .rewarded_ads = doubled});
    r.release();
    r.put_bike(kFirstCoin);
    r.h.step(1.0);
    r.bike().transform().set_position(kBelowTheTrack);
    r.place_at_bike("levelFail");  // two crash triggers in the same step
    r.h.frames(1);
    // One frame after the crash the sound is still on; the run ends and goes silent only after the
    // short delay.
    EXPECT_FLOAT_EQ(r.h.engine().audio_listener().volume(), 1.0f);
    r.h.step(0.15);
    EXPECT_TRUE(r.run().run_ended()) << "a crash fails the run 0.1 s later";
    EXPECT_FLOAT_EQ(r.h.engine().audio_listener().volume(), 0.0f) << "with the sound silenced";
    EXPECT_FLOAT_EQ(r.h.engine().time().time_scale(), 0.000001f);
    // Kept to compare once the panel has finished: a clock still running would show a later time.
    const std::string clock = r.h.text(ui("PlayPanel/TimeText"));
    // Brackets the panel's delay: still hidden 1.85 s after the first frame of the crash, shown by
    // 2.15 s.
    r.h.step(1.7);
    EXPECT_FALSE(r.h.active(ui("FailPanel")));
    r.h.step(0.3);
    ASSERT_TRUE(r.h.active(ui("FailPanel")));
    EXPECT_TRUE(r.h.active(ui("UpperBar")));
    EXPECT_EQ(ks::get(r.h.store(), keys::FailCounter(1)), 1) << "one failed run, one failure";
    EXPECT_EQ(ks::get(r.h.store(), keys::FailCounter(11)), 0) << "level 11 keeps its own count";
    EXPECT_EQ(r.h.text(failed("Message")), "Ohhhh!\n Most of Players Failed 1st Time!");
    r.h.step(3.2);
    EXPECT_EQ(r.h.text(failed("CollectedCoins")), "1");
    EXPECT_EQ(r.h.text(failed("TotalCoins")), "1");
    EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), clock) << "the clock stopped with the crash";

    if (doubled) {
      ASSERT_TRUE(ks::test::click_and_watch(r.h, failed("DoubleButton")));
      r.h.step(5.5);
      EXPECT_EQ(r.h.text(failed("TotalCoins")), "2");
    }
    ASSERT_TRUE(r.h.click(failed("ClaimButton")));
    // A lost run pays its coins alone: 50 + 1 = 51, or 50 + 2 = 52 after the video.
    EXPECT_EQ(ks::get(r.h.store(), keys::Currency), doubled ? 52 : 51);
    EXPECT_FALSE(GameManager2::isDoubleReward);
    r.h.step(2.2);
    EXPECT_EQ(r.h.text(ui("UpperBar/CoinsText")), doubled ? "52" : "51");
    EXPECT_FALSE(r.h.active(failed("DoubleButton")));
  }
}

// Runs the panel with no failures (five stars) and with four (one star), looking just before and
// just after each full second.
TEST(GameplayRun, StarsFillOnePerRealSecondOnTheCompletePanel) {
  for (const auto& [failures, stars] : {std::pair{0, 5}, std::pair{4, 1}}) {
    SCOPED_TRACE(std::to_string(failures) + " failures");
    LevelRun r({.level = 1, .failures = failures});
    r.release();
    r.put_bike(kFinish);
    r.h.frames(1);  // the panel comes in on the next frame
    ASSERT_TRUE(r.h.active(ui("CompletePanel")));
    auto fill = [&](int k) {
      return r.h.object(complete("Stars/Star") + std::to_string(k))
          ->get_component<ks::Image>()
          ->fill_amount();
    };
    // This offset puts the checks 0.05 s either side of each second. For second 3 they fall at
    // 2.95 s, with two stars full, and at 3.05 s, with three.
    r.h.step(0.05);
    // The sixth second goes past the last star, to show that nothing changes once the earned ones
    // are full; with one star earned, stars 2 to 5 must stay at 0 throughout.
    for (int second = 1; second <= 6; ++second) {
      r.h.step(0.9);
      for (int k = 1; k <= 5; ++k) EXPECT_EQ(fill(k), k < second && k <= stars ? 1.0f : 0.0f) << "star " << k;
      r.h.step(0.1);
      for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(fill(k), k <= second && k <= stars ? 1.0f : 0.0f) << "star " << k;
    }
  }
}

}  // namespace

// The run manager through the real gameplay scene: the start sequence, the clock, the end panels' tables,
// pause, the back key and every way out of a run.
#include "src/gameplay/game_manager2.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/panel_tween.h"
#include "scenes/game.h"
#include "src/gameplay/count_down.h"
#include "src/gameplay/level_catalogue.h"
#include "src/ui/ui_manager.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace {

using gameplay_test::LevelRun;
using gameplay_test::RunOptions;
using gameplay_test::ui;

// Holds the four parts of the reward to fixed numbers. The rows fit these sums: fuel is the bar's
// whole percent times ten, timer is two points for each second under 300, and tries is the given
// base divided by one more than the failures, rounded down.
TEST(GameManager2Test, RewardPartsFollowFuelTimeAndFailures) {
  struct Case {
    const char* what;
    int coins;
    float fill, seconds;
    int failures;
    int fuel, timer, tries;
  };
  // Row one gives (300 - 125) * 2 = 350 for the timer. A bar at 0.456 counts as 45 percent, so 450
  // and not 456. At 301 s the timer part is -2, so it is not held at zero. Two failures give 2000
  // / 3 = 666, and a count of -1 gives the same 2000 as no failure.
  const Case cases[] = {
      {"first go, full tank, 125 s", 12, 1.0f, 125.0f, 0, 1000, 350, 2000},
      {"empty bar", 0, 0.0f, 0.0f, 0, 0, 600, 2000},
      {"part-full bar truncates", 0, 0.456f, 10.0f, 1, 450, 580, 1000},
      {"a run over 300 s lowers the total", 3, 1.0f, 301.0f, 2, 1000, -2, 666},
      {"three failures", 0, 1.0f, 300.0f, 3, 1000, 0, 500},
      {"four failures", 0, 1.0f, 300.0f, 4, 1000, 0, 400},
      {"five failures", 0, 1.0f, 300.0f, 5, 1000, 0, 333},
      {"a damaged negative count reads as none", 0, 1.0f, 300.0f, -1, 1000, 0, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the base that the tries part divides, the same 2000 in each row.
    const GameManager2::Reward r = GameManager2::reward(c.coins, c.fill, c.seconds, c.failures, 2000);
    EXPECT_EQ(r.coins, c.coins);
    EXPECT_EQ(r.fuel, c.fuel);
    EXPECT_EQ(r.timer, c.timer);
    EXPECT_EQ(r.tries, c.tries);
    // The total is a plain sum, so a negative timer part takes points away: row four is 3 + 1000 -
    // 2 + 666 = 1667.
    EXPECT_EQ(r.total(), c.coins + c.fuel + c.timer + c.tries);
  }
}

// Both tables are indexed by the number of failures. Their last two entries are equal on purpose:
// from 5 failures on the message no longer changes.
TEST(GameManager2Test, PraiseAndFailMessagesByFailures) {
  const char* praise[] = {"Amazing!\n You have completed on your first Go!",
                          "Excellent!\n Quick Learner! Learnt after 1st Failure",
                          "Brilliant!\n Fast Learner! Learnt after 2nd Failure",
                          "Good!\n Passed in 3rd Try",
                          "Fair!\n Passed in 4th Try",
                          "Passed At Last",
                          "Passed At Last"};
  const char* fail[] = {"Ohhhh!\n Most of Players Failed 1st Time!",
                        "Ouucch!\n Don't Worry! Control is Improving",
                        "Failed Again!\n Keep On Learning, It's not much Difficult",
                        "4th Try!\n Try To use Flip Control",
                        "Well Nice Try!\n Better Luck Next Time!",
                        "Try Try Again!\n Till You Succeed!",
                        "Try Try Again!\n Till You Succeed!"};
  // Index 6 is the last entry of both arrays, so a new message needs a new entry in the table and
  // a new bound here.
  for (int f = 0; f <= 6; ++f) {
    EXPECT_EQ(GameManager2::praise(f), praise[f]) << f;
    EXPECT_EQ(GameManager2::fail_message(f), fail[f]) << f;
  }
}

TEST(GameManager2Test, StarRatingByEarlierFailures) {
  // The stars are 5 less the earlier failures, but at least 1: 4 failures leave 1, and 7 still
  // leave 1 instead of -2.
  for (const auto& [failures, stars] : {std::pair{0, 5}, std::pair{1, 4}, std::pair{4, 1}, std::pair{7, 1}}) {
    // A new run for each pair keeps the stored values apart. The fixture writes the failure count
    // for level 5 before the scene loads.
    LevelRun r({.level = 5, .failures = failures});
    // Called directly, so the rating is checked without riding the level to its end.
    r.run().PerfromanceRecorder();
    EXPECT_EQ(ks::get(r.h.store(), keys::Perform(5)), stars) << failures << " failures";
  }
}

TEST(GameManager2Test, FirstPlayWaitsForTheHelpPanel) {
  LevelRun r({.level = 1, .tutorial_seen = false});
  EXPECT_EQ(ks::get(r.h.store(), keys::Tutorial), 1) << "stored at once";
  EXPECT_TRUE(r.h.active(ui("HelpPanel")));
  EXPECT_TRUE(r.h.active(ui("PlayPanel")));
  // Ten seconds is well past the 3.5 s count-down, so a run that started without the button would
  // show by now.
  r.h.step(10.0);
  EXPECT_FALSE(r.h.active(ui("StartPanel")));
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "00:00") << "the clock waits";
  EXPECT_TRUE(r.body().is_kinematic()) << "the bike waits too";
  EXPECT_FALSE(GameManager2::levelRunning);

  ASSERT_TRUE(r.h.click(ui("HelpPanel/StartButton")));
  // No time passes between the two clicks, so the second one reaches a button whose panel has not
  // gone yet. It must not start a second count-down or a second clock.
  ASSERT_TRUE(r.h.click(ui("HelpPanel/StartButton"))) << "a second tap while the panel leaves";
  EXPECT_TRUE(GameManager2::levelRunning);
  EXPECT_TRUE(r.h.active(ui("StartPanel")));
  // The release comes 3.5 s after the button: at 3.4 s the bike is still held, and at 3.6 s it is
  // free.
  r.h.step(3.4);
  EXPECT_TRUE(r.body().is_kinematic());
  r.h.step(0.2);
  EXPECT_FALSE(r.body().is_kinematic());
  EXPECT_FALSE(r.h.active(ui("HelpPanel")));
  // The clock starts with the release at 3.5 s and it is now 13.6 s after the click, so one clock
  // shows 10 whole seconds. Two clocks adding to the same time would show about twice that.
  r.h.step(10.0);
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "00:10") << "one clock, not two";

  r.h.restart();  // the same saved game in a new process
  r.h.load(scenes::kGamePlay);
  r.h.frames(1);
  EXPECT_FALSE(r.h.active(ui("HelpPanel"))) << "shown once";
  EXPECT_TRUE(r.h.active(ui("StartPanel")));
}

TEST(GameManager2Test, CountDownThenRelease) {
  struct Case {
    int level;
    double release;  // seconds of game time from the scene's start
    bool info;
  };
  // Level 1 goes straight to the count-down of 3.5 s. Level 3 is won by coins and shows its
  // information panel for 4 s first, which makes 7.5 s.
  for (const Case c : {Case{1, 3.5, false}, Case{3, 7.5, true}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    LevelRun r({.level = c.level});
    EXPECT_EQ(r.h.active(ui("InfoPanel")), c.info);
    EXPECT_EQ(r.h.active(ui("StartPanel")), !c.info);
    // All axes are locked during the count-down. The check after the release shows that the bike's
    // own locks replace these, and that it is not simply left without any.
    const auto constraints = r.body().constraints();
    EXPECT_EQ(constraints, ks::kFreezeAll);
    if (c.info) {
      r.h.step(3.9);
      EXPECT_FALSE(r.h.active(ui("StartPanel")));
      r.h.step(0.2);
      EXPECT_TRUE(r.h.active(ui("StartPanel"))) << "the count-down follows the 4 s information panel";
    }
    auto* countdown = r.h.object(ui("StartPanel/CountDown"))->get_component<CountDown>();
    EXPECT_TRUE(countdown->enabled()) << "its animation runs";
    // Stops 0.1 s before the release. Level 3 has already used 3.9 + 0.2 = 4.1 s, so it steps 7.5
    // - 4.1 - 0.1 = 3.3 s, while level 1 steps 3.4 s. The next 0.2 s then crosses the release in
    // both cases.
    r.h.step(c.release - (c.info ? 4.1 : 0.0) - 0.1);
    EXPECT_TRUE(r.body().is_kinematic());
    EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "00:00");
    r.h.step(0.2);
    EXPECT_FALSE(r.body().is_kinematic()) << "released after " << c.release << " s";
    EXPECT_EQ(r.body().constraints(), ks::kFreezePositionZ | ks::kFreezeRotationX | ks::kFreezeRotationY)
        << "the release gives back the bike's own locks";
    r.h.step(2.1);
    EXPECT_FALSE(r.h.active(ui("StartPanel")));
    EXPECT_FALSE(r.h.active(ui("InfoPanel")));
    EXPECT_TRUE(r.h.active(ui("PlayPanel")));
    EXPECT_EQ(r.h.text(ui("PlayPanel/LevelText")), c.level == 1 ? "01" : "03");
  }
}

TEST(GameManager2Test, ClockShowsMinutesAndSecondsAndStandsStillWhilePaused) {
  LevelRun r;
  // Waits for the clock's own routine, so the steps below are measured from the start of the clock
  // and not from the start of the scene.
  ASSERT_TRUE(r.h.step_until([&] { return r.h.engine().routines().is_running(r.run(), "TimeLeft"); }));
  r.h.step(0.98);
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "00:00");
  r.h.step(0.04);
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "00:01")
      << "the first second ticks one second after the start";
  // 0.98 + 0.04 + 124 = 125.02 s since the clock started, which is 125 ticks or 02:05. A small
  // delay added on each tick would leave the text behind by now.
  r.h.step(124.0);
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "02:05") << "and it keeps time over minutes";
  EXPECT_FLOAT_EQ(r.run().time, 125.0f);
  r.run().Pause();
  r.h.step(10.0);
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "02:05") << "a pause costs no timer bonus";
  r.run().Resume();
  // The clock was 0.02 s into its next second when the pause came, so 1.02 s more is enough for
  // one tick and too little for two.
  r.h.step(1.02);
  EXPECT_EQ(r.h.text(ui("PlayPanel/TimeText")), "02:06") << "and runs on from where it stood";
  EXPECT_FLOAT_EQ(r.run().time, 126.0f);
}

TEST(GameManager2Test, PauseAndResume) {
  LevelRun r;
  r.release();
  r.h.step(1.0);
  ASSERT_TRUE(r.h.click(ui("PlayPanel/PauseButton")));
  // The scale is tiny but not zero: ten seconds of pause let only 0.0001 s of game time pass.
  EXPECT_FLOAT_EQ(r.h.engine().time().time_scale(), 0.00001f);
  EXPECT_TRUE(r.h.engine().audio_listener().paused());
  EXPECT_TRUE(GameManager2::isGamePaused);
  EXPECT_TRUE(r.h.active(ui("PausePanel")));
  r.h.frames(2);
  EXPECT_TRUE(r.h.object(ui("PausePanel"))->get_component<ks::PanelTween>()->is_playing())
      << "panels come in at once while paused";
  // Gives the panel time to finish coming in before its button is used.
  r.h.step(0.6);
  ASSERT_TRUE(r.h.click(ui("PausePanel/ResumeButton")));
  EXPECT_FLOAT_EQ(r.h.engine().time().time_scale(), 1.0f);
  EXPECT_FALSE(r.h.engine().audio_listener().paused());
  EXPECT_FALSE(GameManager2::isGamePaused);
  r.h.step(2.1);
  EXPECT_FALSE(r.h.active(ui("PausePanel")));
}

TEST(GameManager2Test, BackKeyAsksOnceThenQuits) {
  LevelRun r;
  r.release();
  r.h.press(ks::Key::Escape);
  EXPECT_TRUE(r.h.active(ui("ExitPanel")));
  EXPECT_FALSE(r.h.engine().finished());
  r.h.step(0.6);
  ASSERT_TRUE(r.h.click(ui("ExitPanel/CancelButton")));
  r.h.step(2.1);
  EXPECT_FALSE(r.h.active(ui("ExitPanel")));
  // Cancelling closed the panel but did not bring the question back, so this second press ends the
  // game.
  r.h.press(ks::Key::Escape);
  EXPECT_TRUE(r.h.engine().finished()) << "nothing re-arms the question during the scene";
}

TEST(GameManager2Test, WaysOutOfTheRun) {
  struct Case {
    const char* panel;
    const char* button;
    int scene;
    bool next_before, next_after, bike_changer;
    int passed_after;  // LevelPassed was 4; the level played is 2
  };
  // The flag before each click is chosen to show the button writing it: Next starts from false and
  // must set it, Home starts from true and must clear it. Only Restart goes back to scene 2, the
  // gameplay scene. Only Skip raises LevelPassed, from 4 to 5.
  const Case cases[] = {
      {"CompletePanel", "NextButton", 1, false, true, false, 4},
      {"CompletePanel", "HomeButton", 1, true, false, false, 4},
      {"CompletePanel", "ChangeBikeButton", 1, false, false, true, 4},
      {"CompletePanel", "RestartButton", 2, false, false, false, 4},
      {"PausePanel", "SkipButton", 1, false, true, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const bool rewarded = std::string(c.button) == "SkipButton";  // a skip is behind a rewarded video
    LevelRun r({.level = 2, .failures = 1, .rewarded_ads = rewarded});
    // Set after the scene has loaded, so the button has to work from the stored value at the time
    // of the click.
    ks::set(r.h.store(), keys::LevelPassed, 4);
    UIManager::isNext = c.next_before;
    UIManager::isBikeChanger = false;
    // Opens the panel directly, so its buttons can be clicked without first finishing or pausing
    // the run.
    r.h.object(ui(c.panel))->set_active(true);
    // Without this the volume check below would pass even if nothing turned the sound back on.
    r.h.engine().audio_listener().set_volume(0.0f);  // as a crash or a finish leaves it
    ASSERT_TRUE(r.h.click(ui(std::string(c.panel) + "/" + c.button)));
    if (rewarded) {
      EXPECT_EQ(ks::get(r.h.store(), keys::LevelPassed), 4) << "nothing before the video is watched";
      ASSERT_TRUE(ks::test::watch_ad(r.h));
    }
    EXPECT_EQ(UIManager::isNext, c.next_after);
    EXPECT_EQ(UIManager::isBikeChanger, c.bike_changer);
    EXPECT_EQ(ks::get(r.h.store(), keys::LevelPassed), c.passed_after);
    r.h.frames(2);
    EXPECT_FLOAT_EQ(r.h.engine().audio_listener().volume(), 1.0f) << "the next scene is heard again";
    EXPECT_EQ(r.h.active_scene(), c.scene);
    if (std::string(c.button) == "SkipButton") {
      // One earlier failure gives 5 - 1 = 4 stars, the same rule as for a finished level.
      EXPECT_EQ(ks::get(r.h.store(), keys::Perform(2)), 4) << "a skip stores the stars too";
      EXPECT_EQ(ks::get(r.h.store(), keys::Reward), "Skip");
    }
  }
}

TEST(GameManager2Test, SkippingTheLastLevelOpensNothingBeyondIt) {
  LevelRun r({.level = 32});
  // The store already stands at its highest value, 33 for 32 levels, and must be the same after
  // the click.
  ks::set(r.h.store(), keys::LevelPassed, levels::max_level_passed());
  r.h.object(ui("PausePanel"))->set_active(true);
  ASSERT_TRUE(r.h.click(ui("PausePanel/SkipButton")));
  EXPECT_EQ(ks::get(r.h.store(), keys::LevelPassed), levels::max_level_passed());
}

TEST(GameManager2Test, APauseOrADoubleDoesNotOutliveItsScene) {
  LevelRun r({.level = 1, .balance = 100});
  r.release();
  r.run().Pause();
  // This flag and the pause flag are static, so they live on when the scene is replaced. The new
  // scene has to clear them itself.
  GameManager2::isDoubleReward = true;  // a double chosen and never claimed
  // Restarts from inside the pause, so the new scene begins while the time scale is still the tiny
  // one.
  ASSERT_TRUE(r.h.click(ui("PausePanel/RestartButton")));
  r.h.frames(2);
  ASSERT_EQ(r.h.active_scene(), 2);
  EXPECT_FALSE(GameManager2::isGamePaused);
  EXPECT_FALSE(GameManager2::isDoubleReward);
  EXPECT_FLOAT_EQ(r.h.engine().time().time_scale(), 1.0f);
  auto* tween = r.h.object(ui("StartPanel"))->get_component<ks::PanelTween>();
  r.h.step(0.3);
  EXPECT_FALSE(tween->is_playing()) << "panels take their usual 0.5 s again";
}

}  // namespace

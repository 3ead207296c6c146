// The menu panel manager through the real menu scene: the opening panel, panel timing and the back key.
#include "src/ui/ui_manager.h"

#include <gtest/gtest.h>

#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "scenes/game.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/harness.h"

namespace {

using ks::test::Harness;

// Scene paths are object names joined by slashes from the root, so panel("QuitPanel/NoButton")
// becomes mainUiCanvas/QuitPanel/NoButton. The slash belongs to this prefix because panel() only
// joins the two strings. GarageBike stands outside the canvas and is asked for without panel().
constexpr const char* kCanvas = "mainUiCanvas/";

std::string panel(const char* name) { return std::string(kCanvas) + name; }

// The first reward comes before both flags, then isNext, then isBikeChanger, and only the flag
// that chose the panel is cleared. With both set, LevelsPanel opens, isNext goes false and
// isBikeChanger stays true for a later load of the menu.
TEST(UIManagerTest, OpeningPanelFollowsTheRewardAndTheHandOverFlags) {
  struct Case {
    const char* what;
    bool claimed, is_next, bike_changer;
    const char* opens;
    bool next_after, changer_after, garage_bike_on;
  };
  const Case cases[] = {
      {"first launch ignores the flags", false, true, true, "1stTimeReward", true, true, false},
      {"plain start", true, false, false, "MainPanel", false, false, false},
      {"back from a level to the grid", true, true, false, "LevelsPanel", false, false, false},
      {"back from a level to the garage", true, false, true, "GaragePanel", false, false, true},
      {"both flags: the grid wins, the garage waits", true, true, true, "LevelsPanel", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    // An unclaimed reward is an absent key here, not a stored 0, as on a first launch.
    if (c.claimed) ks::set(h.store(), keys::FirstReward, 1);
    // The flags are static and outlive each Harness, so every case sets both, and does so before
    // the load that reads them.
    UIManager::isNext = c.is_next;
    UIManager::isBikeChanger = c.bike_changer;
    h.load(scenes::kMenu);
    h.frames(1);
    // All four are compared, so a second panel left open beside the right one fails too.
    for (const char* name : {"1stTimeReward", "MainPanel", "LevelsPanel", "GaragePanel"})
      EXPECT_EQ(h.active(panel(name)), std::string(name) == c.opens) << name;
    EXPECT_TRUE(h.active(panel("UpperBar")));
    EXPECT_EQ(UIManager::isNext, c.next_after);
    EXPECT_EQ(UIManager::isBikeChanger, c.changer_after);
    EXPECT_EQ(h.active("GarageBike"), c.garage_bike_on);
  }
}

// Both waits are bracketed closely: the in-tween starts between 0.45 and 0.55 s, and the
// switch-off comes between 0.95 and 1.05 s after PanelAnimOut.
TEST(UIManagerTest, ShowTweensHalfASecondLaterAndHideSwitchesOffAfterOneSecond) {
  Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  h.load(scenes::kMenu);
  h.frames(1);
  auto* tween = h.object(panel("MainPanel"))->get_component<ks::PanelTween>();
  ASSERT_NE(tween, nullptr);
  h.engine().time().set_time_scale(0.0f);  // real-time waits: frozen game time changes nothing
  EXPECT_FALSE(tween->is_playing());
  h.step(0.45);
  EXPECT_FALSE(tween->is_playing()) << "in-tweens start 0.5 s after the panel appears";
  h.step(0.1);
  EXPECT_TRUE(tween->is_playing());

  // The one-second wait counts from this call, whatever time the panel has already been on show.
  UIManager::Instance()->PanelAnimOut(h.object(panel("MainPanel")));
  h.step(0.95);
  EXPECT_TRUE(h.active(panel("MainPanel"))) << "visible while its out-tweens play";
  h.step(0.1);
  EXPECT_FALSE(h.active(panel("MainPanel")));
}

// The first press opens the question and only a press while it stands quits. Answering No has to
// take that back: without it the third press of the key's life in the menu would end the game
// instead of asking again.
TEST(UIManagerTest, BackKeyAsksFirstAndQuitsOnTheSecondPress) {
  Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  h.load(scenes::kMenu);
  h.step(1.0);
  h.press(ks::Key::Escape);
  EXPECT_TRUE(h.active(panel("QuitPanel")));
  EXPECT_FALSE(h.engine().finished());

  // Longer than the 0.5 s before the panel's in-tweens start, so the button is clicked on a panel
  // already coming in.
  h.step(0.6);
  ASSERT_TRUE(h.click(panel("QuitPanel/NoButton")));
  // The hide needs its full second before the panel is off.
  h.step(1.1);
  EXPECT_FALSE(h.active(panel("QuitPanel")));
  h.press(ks::Key::Escape);
  EXPECT_TRUE(h.active(panel("QuitPanel"))) << "after BackFromQuit it asks again";
  EXPECT_FALSE(h.engine().finished());

  h.press(ks::Key::Escape);
  EXPECT_TRUE(h.engine().finished()) << "two presses in a row quit";
}

TEST(UIManagerTest, QuitPanelYesQuits) {
  Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  h.load(scenes::kMenu);
  h.step(1.0);
  ASSERT_TRUE(h.click(panel("MainPanel/QuitButton")));
  h.step(0.6);
  ASSERT_TRUE(h.click(panel("QuitPanel/YesButton")));
  h.frames(1);
  EXPECT_TRUE(h.engine().finished());
}

// A skip adds one to the stored level, with two special ends: an absent key goes straight to 2, so
// a new save gains a level at once, and 33 stays 33.
TEST(UIManagerTest, SkipLevelRaisesTheUnlockAndBringsTheGridBack) {
  struct Case {
    int before, after;
  };
  // The last level is 32: a skip never opens a 34th.
  for (const Case c : {Case{0, 2}, Case{5, 6}, Case{32, 33}, Case{33, 33}}) {
    Harness h;
    ks::set(h.store(), keys::FirstReward, 1);
    // A before of 0 means the key is left unset, not that 0 is stored.
    if (c.before) ks::set(h.store(), keys::LevelPassed, c.before);
    h.load(scenes::kMenu);
    h.frames(1);
    UIManager& ui = *UIManager::Instance();
    // The test points the manager at panels of its own choice before the skip, as SkipLevel hides
    // one and shows the other.
    ui.levelPanel = h.object(panel("LevelsPanel"));
    ui.loadingPanel = h.object(panel("OutOfCoinsPanel"));  // any panel serves as the cover here
    ui.SkipLevel();
    EXPECT_EQ(ks::get(h.store(), keys::LevelPassed), c.after);
    EXPECT_TRUE(h.engine().log().has_line(std::to_string(c.after)));
    // Counted from the skip, the checks fall at 1.1 s (grid hidden, cover on), 3.1 s (cover gone)
    // and 4.6 s (grid back). The cover's switch-off itself takes the hide's extra second, which is
    // why it is not checked at 2 s.
    h.step(1.1);
    EXPECT_FALSE(h.active(panel("LevelsPanel")));
    EXPECT_TRUE(h.active(panel("OutOfCoinsPanel")));
    h.step(2.0);
    EXPECT_FALSE(h.active(panel("OutOfCoinsPanel"))) << "the cover goes after 2 s";
    h.step(1.5);
    EXPECT_TRUE(h.active(panel("LevelsPanel"))) << "the grid is back after 4 s";
  }
}

// All the skips fall between two frames, so their panel routines overlap and only the stored
// number matters. From an unset key, call n stores n + 1: the 32nd reaches 33 and the last eight
// must leave it there.
TEST(UIManagerTest, FortySkipsStopOnePastTheLastLevel) {
  Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  h.load(scenes::kMenu);
  h.frames(1);
  for (int i = 0; i < 40; ++i) UIManager::Instance()->SkipLevel();
  EXPECT_EQ(ks::get(h.store(), keys::LevelPassed), levels::max_level_passed());
}

// At a pace of 0.1 s all six trips take 1.2 s, so several one-second hides of the same panel are
// still waiting when it is shown again. At 1.2 s each hide ends before the next tap, which covers
// the plain case.
TEST(UIManagerTest, FastGarageRoundTripsEndOnTheMainPanel) {
  // A hide switches its panel off a second after it starts; round trips faster than that used to have an
  // old hide switch off the main panel just shown again. Each cadence is a player tapping at that pace.
  for (const double pace : {0.1, 0.3, 0.6, 0.9, 1.2}) {
    SCOPED_TRACE(pace);
    Harness h;
    ks::set(h.store(), keys::FirstReward, 1);
    h.load(scenes::kMenu);
    h.step(1.5);
    for (int trip = 1; trip <= 6; ++trip) {
      SCOPED_TRACE(trip);
      ASSERT_TRUE(h.click(panel("MainPanel/GarageButton")));
      h.step(pace);
      ASSERT_TRUE(h.active(panel("GaragePanel")));
      ASSERT_TRUE(h.click(panel("GaragePanel/BackButton")));
      h.step(pace);
      ASSERT_TRUE(h.active(panel("MainPanel")));
    }
    // Outlasts the last hide and the wait before the last in-tween, so what is read next is the
    // final state.
    h.step(2.0);
    EXPECT_TRUE(h.active(panel("MainPanel")));
    EXPECT_FALSE(h.active(panel("GaragePanel")));
    // Being active is not enough: a panel can be on and still stand where an out-tween left it,
    // transparent or shifted. Opacity and offset are therefore checked too.
    const auto* rect = h.object(panel("MainPanel"))->get_component<ks::UiRect>();
    ASSERT_NE(rect, nullptr);
    EXPECT_FLOAT_EQ(rect->alpha, 1.0f) << "the main panel ends at rest, not faded out";
    EXPECT_EQ(rect->tween_offset, glm::vec2(0.0f));
  }
}

TEST(UIManagerTest, StoringHandlers) {
  Harness h;
  ks::set(h.store(), keys::FirstReward, 1);
  h.load(scenes::kMenu);
  h.frames(1);
  UIManager& ui = *UIManager::Instance();
  ui.ShowRewarded("Skip");
  EXPECT_EQ(ks::get(h.store(), keys::Reward), "Skip");
  ui.SelectLevel(7);
  EXPECT_EQ(ks::get(h.store(), keys::Level), 7);

  ks::SceneObject& a = h.engine().create_object("BikeA");
  ks::SceneObject& b = h.engine().create_object("BikeB");
  ks::SceneObject& c = h.engine().create_object("BikeC");
  // Leaves the models at index 0 and 2 on, so the result tells the last active one from the first.
  b.set_active(false);
  ui.playerCars = {a, b, c};
  ui.SelectVehicle();
  EXPECT_EQ(ks::get(h.store(), keys::PlayerCar), 2) << "with two active models the higher index is stored";
}

}  // namespace

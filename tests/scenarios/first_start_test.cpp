// Whole flows from a fresh saved game through the real start and menu scenes.
#include <gtest/gtest.h>

#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_manager.h"
#include "tests/support/harness.h"

namespace {

using ks::test::Harness;

// The two steps bracket the 7.25 s wait: at 7.2 s the start scene is still active, at 7.3 s the
// menu is.
TEST(FirstStart, ReachesTheMenuAfterTheStartUpWaitAndClaimsTheReward) {
  Harness h;
  h.boot();
  EXPECT_EQ(h.active_scene(), scenes::kStart);
  h.step(7.2);
  EXPECT_EQ(h.active_scene(), scenes::kStart);
  h.step(0.1);
  ASSERT_EQ(h.active_scene(), scenes::kMenu) << "the menu comes 7.25 s of game time after start";
  h.frames(1);
  EXPECT_TRUE(h.active("mainUiCanvas/1stTimeReward"));
  EXPECT_TRUE(h.active("mainUiCanvas/UpperBar"));
  EXPECT_FALSE(h.active("mainUiCanvas/MainPanel"));
  EXPECT_EQ(h.text("mainUiCanvas/UpperBar/CurrencyText"), "0");

  h.step(0.6);
  ASSERT_TRUE(h.click("mainUiCanvas/1stTimeReward/ClaimButton"));
  EXPECT_EQ(ks::get(h.store(), keys::FirstReward), 1);
  EXPECT_EQ(ks::get(h.store(), keys::LevelPassed), 1);
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 2000) << "stored at once, before the count ends";
  // The saved balance jumps to 2000 at the claim while the label counts up to it. One second in,
  // the label must lie strictly between the two ends; at 2.1 s it must have arrived.
  h.step(1.0);
  const int counting = std::stoi(h.text("mainUiCanvas/UpperBar/CurrencyText"));
  EXPECT_GT(counting, 0);
  EXPECT_LT(counting, 2000);
  EXPECT_FALSE(h.active("mainUiCanvas/1stTimeReward"));
  EXPECT_TRUE(h.active("mainUiCanvas/MainPanel"));
  h.step(1.1);
  EXPECT_EQ(h.text("mainUiCanvas/UpperBar/CurrencyText"), "2000");

  // The saved game outlives the restart, so the claimed flag and the 2000 coins decide what the
  // menu opens with.
  h.restart();
  h.boot();
  h.step(7.4);
  EXPECT_TRUE(h.active("mainUiCanvas/MainPanel")) << "a later start opens on the main menu";
  EXPECT_FALSE(h.active("mainUiCanvas/1stTimeReward"));
  EXPECT_EQ(h.text("mainUiCanvas/UpperBar/CurrencyText"), "2000");
}

// Checks three barriers in turn: the button stops reacting after the first tap, the handler
// ignores a second call in the same run, and the saved flag stops it after a restart. The menu is
// loaded directly, without the start-up wait.
TEST(FirstStart, TheRewardPaysOnceHoweverFastThePlayerTaps) {
  Harness h;
  h.load(scenes::kMenu);
  h.step(0.6);
  ASSERT_TRUE(h.click("mainUiCanvas/1stTimeReward/ClaimButton"));
  // The panel takes a second to slide out; taps 0.3 s apart all land on it.
  for (int tap = 0; tap < 3; ++tap) {
    h.step(0.3);
    EXPECT_FALSE(h.click("mainUiCanvas/1stTimeReward/ClaimButton"))
        << "tap " << tap << ": no longer interactable";
  }
  UIManager::Instance()->ClaimReward();  // the handler itself, as any other wiring would call it
  // Long enough for a count to finish, so a second payment would show as 4000 in the label as well
  // as in the save.
  h.step(2.5);
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 2000);
  EXPECT_EQ(h.text("mainUiCanvas/UpperBar/CurrencyText"), "2000");
  EXPECT_TRUE(h.active("mainUiCanvas/MainPanel"));

  h.restart();
  h.load(scenes::kMenu);
  h.step(0.6);
  // Called directly because the button is not what is tested here; only the handler's own check
  // can keep the balance at 2000.
  UIManager::Instance()->ClaimReward();
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 2000) << "the stored flag guards later runs too";
}

}  // namespace

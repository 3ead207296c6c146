// From a fresh install to a level and back: start, claim the reward, open the grid, pick level 1, watch it
// load, and return to the grid or the garage as the level asks.
#include <gtest/gtest.h>

#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"

namespace {

using ks::test::Harness;
using menu_test::ui;

TEST(MenuToLevel, FirstStartClaimGridLevelOneLoadingThenTheLevel) {
  Harness h;
  menu_test::ensure_scene_after_menu(h);
  h.boot();
  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu; }, 10.0));
  h.step(0.6);
  ASSERT_TRUE(h.click(ui("1stTimeReward/ClaimButton")));
  h.step(1.2);
  EXPECT_FALSE(h.click(ui("LevelsPanel/Page1/Level1"))) << "the grid is not open yet";

  ASSERT_TRUE(h.click(ui("MainPanel/PlayButton")));
  h.step(0.1);
  ASSERT_TRUE(h.active(ui("LevelsPanel/Page1")));
  EXPECT_FALSE(h.click(ui("LevelsPanel/Page1/Level2"))) << "only level 1 is open";
  ASSERT_TRUE(h.click(ui("LevelsPanel/Page1/Level1")));
  EXPECT_EQ(ks::get(h.store(), keys::Level), 1);
  EXPECT_TRUE(h.active(ui("LevelLoadingPanel")));
  EXPECT_EQ(h.text(ui("LevelLoadingPanel/Objective/ObjectiveNumber")), "1");

  h.step(2.9);
  EXPECT_FALSE(h.active(ui("GameLoadingPanel")));
  ASSERT_TRUE(h.step_until([&] { return h.active(ui("GameLoadingPanel")); }, 0.3))
      << "the bar hands over 2 s + 1 s after the panel showed";
  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kMenu + 1; }, 10.0));

  // The level ends and asks for the grid: the menu opens there, on the page of the next level.
  ks::set(h.store(), keys::LevelPassed, 12);  // as a run of level 11 leaves it
  UIManager::isNext = true;
  h.engine().scenes().load(scenes::kMenu);
  h.frames(2);
  EXPECT_TRUE(h.active(ui("LevelsPanel")));
  EXPECT_TRUE(h.active(ui("LevelsPanel/Page2")));
  EXPECT_FALSE(UIManager::isNext);

  // Or for the garage: it opens with the turntable and the bike the player rides.
  ks::set(h.store(), keys::CarBought(1), 1);
  ks::set(h.store(), keys::PlayerCar, 1);
  UIManager::isBikeChanger = true;
  h.engine().scenes().load(scenes::kMenu);
  h.frames(2);
  EXPECT_TRUE(h.active(ui("GaragePanel")));
  EXPECT_TRUE(h.active("GarageBike"));
  EXPECT_TRUE(h.active("PlayerCarPos/Bike1"));
  EXPECT_FALSE(h.active("PlayerCarPos/Bike0"));
  h.step(1.1);
  EXPECT_TRUE(h.active(ui("GaragePanel/SelectBikeButton")));
}

}  // namespace

// The level grid through the real menu: which levels are open, their stars, their captions, the page the
// grid opens on, and the objective shown for the chosen level.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/level_editor.h"
#include "src/menus/level_panel_status.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"
#include "tests/support/ads_support.h"

namespace {

using ks::test::Harness;
using menu_test::ui;

// Ten cards to a page, counted from 1: level 10 gives 9 / 10 + 1 = page 1, level 11 gives page 2,
// level 32 gives page 4. Subtracting 1 first keeps the tens on the page they close.
int page_of(int level) { return (level - 1) / 10 + 1; }
std::string level_path(int level) {
  return ui("LevelsPanel/Page" + std::to_string(page_of(level)) + "/Level" + std::to_string(level));
}

// Opens the grid from the main menu with `passed` stored, and waits for the stars to come in.
void open_grid(Harness& h, int passed) {
  // Both keys go into the store before the menu scene loads. Tests that read captions or stars
  // step the clock further themselves once this returns.
  ks::set(h.store(), keys::FirstReward, 1);
  // Zero writes nothing, so that case runs with the key absent, not with a stored 0.
  if (passed) ks::set(h.store(), keys::LevelPassed, passed);
  h.load(scenes::kMenu);
  h.step(0.6);
  ASSERT_TRUE(h.click(ui("MainPanel/PlayButton")));
}

// Tests compare this with 1 to prove that turning or reopening a page also hides the one shown
// before; checking the expected page alone would miss two pages lying over each other.
int pages_shown(const Harness& h) {
  int shown = 0;
  for (int p = 1; p <= 4; ++p) shown += h.active(ui("LevelsPanel/Page" + std::to_string(p))) ? 1 : 0;
  return shown;
}

TEST(LevelGrid, LocksAndStarsFollowTheStoredProgress) {
  struct Case {
    int level, perform;
    bool open;
    int stars;
  };
  // "LevelPassed" 5: levels 1 to 5 open. Ratings as the level run stores them (7 is out of range).
  const Case cases[] = {{1, 3, true, 3}, {2, 5, true, 5},  {3, 7, true, 5}, {4, 1, true, 1},
                        {5, 0, true, 0}, {6, 4, false, 0}, {8, 0, false, 0}};
  Harness h;
  for (const Case& c : cases) ks::set(h.store(), keys::Perform(c.level), c.perform);
  open_grid(h, 5);
  // Long enough for the captions to finish: seven letters end 2.4 s after the grid opens.
  h.step(3.2);
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const std::string at = level_path(c.level);
    EXPECT_EQ(h.object(at)->get_component<ks::Button>()->interactable, c.open);
    EXPECT_EQ(h.active(at + "/LockIcon"), !c.open);
    EXPECT_EQ(h.active(at + "/Circle"), !c.open);
    EXPECT_EQ(h.text(at + "/LevelName"), c.open ? "Level " + std::to_string(c.level) : "");
    EXPECT_EQ(h.text(at + "/Number"), std::to_string(c.level)) << "locked cards show their number too";
    // Outlines depend only on the level being open, so level 5, open with rating 0, shows five
    // outlines and no lit star.
    for (int s = 1; s <= 5; ++s) {
      EXPECT_EQ(h.active(at + "/StarOutline" + std::to_string(s)), c.open) << "outline " << s;
      EXPECT_EQ(h.active(at + "/Star" + std::to_string(s)), s <= c.stars) << "star " << s;
    }
    // The colours are compared exactly, so the card must hold the same floats as these byte values
    // divided by 255.
    const glm::vec4 bg = h.object(at)->get_component<ks::Image>()->color;
    EXPECT_EQ(bg, c.open ? glm::vec4(166, 33, 17, 255) / 255.0f : glm::vec4(125, 125, 125, 125) / 255.0f);
    EXPECT_EQ(h.object(at + "/Lights")->get_component<ks::Image>()->color,
              c.open ? glm::vec4(1.0f) : glm::vec4(125, 125, 125, 125) / 255.0f);
  }
}

// Every card carries the record of its parts, and the record points at what the player sees: the card's
// own number, the lock that shows while the level is shut, and the stars the rating lit.
TEST(LevelGrid, EachCardsLevelRecordPointsAtItsOwnNumberLockAndStars) {
  Harness h;
  ks::set(h.store(), keys::Perform(2), 3);
  open_grid(h, 2);
  h.step(3.2);
  // Two open levels, the first shut one and the last card, all on page 1, the page that progress 2
  // opens. Only level 2 has a rating, so the others must count no lit stars.
  for (int level : {1, 2, 3, 10}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string at = level_path(level);
    const auto* entry = h.object(at)->get_component<LevelEditor>();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->levelNumber && entry->levelLock);
    EXPECT_EQ(entry->levelNumber->path(), at + "/Number");
    EXPECT_EQ(entry->levelNumber->get_component<ks::Text>()->text(), std::to_string(level));
    EXPECT_EQ(entry->levelLock->path(), at + "/LockIcon");
    EXPECT_EQ(h.active(entry->levelLock->path()), level > 2) << "the lock shows on a shut level only";
    ASSERT_EQ(entry->stars.size(), 5u) << "a card shows five stars";
    int lit = 0;
    // Order matters in the record: index 0 must be Star1 and index 4 Star5.
    for (std::size_t s = 0; s < entry->stars.size(); ++s) {
      ASSERT_TRUE(entry->stars[s]);
      EXPECT_EQ(entry->stars[s]->path(), at + "/Star" + std::to_string(s + 1));
      lit += h.active(entry->stars[s]->path()) ? 1 : 0;
    }
    EXPECT_EQ(lit, level == 2 ? 3 : 0);
  }
}

TEST(LevelGrid, NothingIsOpenBeforeTheFirstRewardIsClaimed) {
  Harness h;
  ks::set(h.store(), keys::FirstReward, 1);  // the grid reached without the reward's "LevelPassed" = 1
  h.load(scenes::kMenu);
  h.frames(1);
  // The panel is brought in directly, without the Play button, and LevelPassed is never written.
  UIManager::Instance()->PanelAnimIn(h.object(ui("LevelsPanel")));
  h.step(1.1);
  EXPECT_FALSE(h.object(level_path(1))->get_component<ks::Button>()->interactable);
  // A click on a button that is not interactable reports false.
  EXPECT_FALSE(h.click(level_path(1)));
  EXPECT_TRUE(h.active(level_path(1) + "/LockIcon"));
}

TEST(LevelGrid, TheCaptionIsTypedLetterByLetterAfterOneSecond) {
  Harness h;
  open_grid(h, 5);
  const std::string caption = level_path(5) + "/LevelName";
  // Letters fall due at 1.2, 1.4, 1.6 s and so on up to 2.4 s. The checks come at 1.1, 1.5, 2.3
  // and 2.45 s, between those moments, so a small shift in frame timing does not change the
  // result.
  h.step(1.1);
  EXPECT_EQ(h.text(caption), "");
  h.step(0.4);
  EXPECT_EQ(h.text(caption), "Le");
  h.step(0.8);
  EXPECT_EQ(h.text(caption), "Level ");
  h.step(0.15);
  EXPECT_EQ(h.text(caption), "Level 5") << "seven letters at 0.2 s each after the first second: 2.4 s";
  // The finished caption is also written to the log.
  EXPECT_TRUE(h.engine().log().has_line("Level 5"));
}

TEST(LevelGrid, OpensOnThePageOfTheNextLevel) {
  struct Case {
    int passed, page;
  };
  // The pairs sit on both sides of each page border: 10 stays on page 1 and 11 moves to page 2.
  // Progress 40 exceeds the 32 levels and must still open page 4.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{20, 2}, Case{21, 3},
                       Case{30, 3}, Case{31, 4}, Case{40, 4}}) {
    SCOPED_TRACE(c.passed);
    // A new harness for each case, so neither progress nor an open page carries over.
    Harness h;
    open_grid(h, c.passed);
    h.frames(1);
    EXPECT_TRUE(h.active(ui("LevelsPanel/Page" + std::to_string(c.page))));
    EXPECT_EQ(pages_shown(h), 1);
    // The page opened holds the next level to play (the highest open one).
    const int next = std::clamp(c.passed, 1, 32);
    EXPECT_TRUE(h.object(ui("LevelsPanel/Page" + std::to_string(c.page) + "/Level" + std::to_string(next))))
        << "level " << next;
  }
}

TEST(LevelGrid, PageButtonsTurnOnePageAtATimeAndTheNextVisitStartsOver) {
  Harness h;
  // Progress 12 opens page 2, leaving two pages to turn forward and then three back from page 4.
  open_grid(h, 12);
  h.step(1.2);
  ASSERT_TRUE(h.active(ui("LevelsPanel/Page2")));
  for (int page : {3, 4}) {
    ASSERT_TRUE(h.click(ui("LevelsPanel/NextPageButton")));
    EXPECT_TRUE(h.active(ui("LevelsPanel/Page" + std::to_string(page))));
    EXPECT_EQ(pages_shown(h), 1);
  }
  EXPECT_FALSE(h.click(ui("LevelsPanel/NextPageButton"))) << "no page after the last";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.click(ui("LevelsPanel/PreviousPageButton")));
  EXPECT_TRUE(h.active(ui("LevelsPanel/Page1")));
  EXPECT_FALSE(h.click(ui("LevelsPanel/PreviousPageButton")));

  ASSERT_TRUE(h.click(ui("LevelsPanel/BackButton")));
  h.step(1.2);
  ASSERT_TRUE(h.click(ui("MainPanel/PlayButton")));
  // Progress still decides the page, although page 1 was showing when the grid was left.
  EXPECT_TRUE(h.active(ui("LevelsPanel/Page2")));
  EXPECT_EQ(pages_shown(h), 1) << "the page left open last time is not shown under the new one";
}

TEST(LevelGrid, SkippingFromTheGridOpensTheNextLevel) {
  Harness h;
  // Rewarded ads are started before the menu loads.
  ks::test::start_rewarded_ads(h);
  open_grid(h, 3);
  h.step(1.0);
  ASSERT_TRUE(h.click(ui("LevelsPanel/SkipLevelButton")));
  EXPECT_EQ(ks::get(h.store(), keys::LevelPassed), 3) << "nothing before the video is watched";
  ASSERT_TRUE(ks::test::watch_ad(h));
  EXPECT_EQ(ks::get(h.store(), keys::LevelPassed), 4);
  EXPECT_EQ(ks::get(h.store(), keys::Reward), "SkipLevel");
  // The checks fall 1.2, 2.5 and 4.8 s after the video returns: bar still empty, bar about half
  // full, cover gone and the grid back with level 4 open.
  h.step(1.2);
  EXPECT_TRUE(h.active(ui("LoadingCover")));
  EXPECT_FALSE(h.active(ui("LevelsPanel")));
  auto* bar = h.object(ui("LoadingCover/LoadingBar"))->get_component<ks::Slider>();
  EXPECT_EQ(bar->value(), 0.0f) << "the cover's bar waits 2 s";
  h.step(1.3);
  EXPECT_NEAR(bar->value(), 0.5f, 0.05f);
  h.step(2.3);
  EXPECT_FALSE(h.active(ui("LoadingCover")));
  ASSERT_TRUE(h.active(ui("LevelsPanel")));
  EXPECT_TRUE(h.object(level_path(4))->get_component<ks::Button>()->interactable);
}

TEST(LevelObjectives, ShowTheChosenLevelsNumberAndPicture) {
  struct Case {
    int level;
    const char* picture;
    const char* number;
  };
  Harness h;
  menu_test::open_menu(h);
  UIManager& manager = *UIManager::Instance();
  const std::string icon = ui("LevelLoadingPanel/Objective/ObjectiveIcon");
  const std::string number = ui("LevelLoadingPanel/Objective/ObjectiveNumber");
  for (const Case c : {Case{1, "ObjectiveFinish", "1"}, Case{7, "ObjectiveStunt", "7"},
                       Case{30, "ObjectiveTime", "30"}, Case{32, "ObjectiveStunt", "32"}}) {
    SCOPED_TRACE(c.level);
    manager.SelectLevel(c.level);
    EXPECT_EQ(h.object(icon)->get_component<ks::Image>()->sprite, c.picture);
    EXPECT_EQ(h.text(number), c.number);
    EXPECT_EQ(h.text(ui("LevelLoadingPanel/Objective/ObjectiveCaption")), "LEVEL") << "never a bare figure";
    // Hidden again so that the next case starts from a closed panel.
    h.object(ui("LevelLoadingPanel"))->set_active(false);
  }
  // SelectLevel is not called here: the number is stored first, then the panel is activated and
  // must cope with it. The expected picture and number are those of level 32, the case run just
  // before, so keep that case last.
  for (int outside : {0, 33, -4}) {
    ks::set(h.store(), keys::Level, outside);
    h.object(ui("LevelLoadingPanel"))->set_active(true);
    EXPECT_EQ(h.object(icon)->get_component<ks::Image>()->sprite, "ObjectiveStunt") << outside;
    EXPECT_EQ(h.text(number), "32") << outside << ": the last level's number stays";
    h.object(ui("LevelLoadingPanel"))->set_active(false);
  }
}

}  // namespace

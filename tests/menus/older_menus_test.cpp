// The older screens through their real scenes: the two-mode main menu, the selection menu, the level
// carousel and the HUD of their gameplay runs. Their balances and keys are their own; the main game's stay
// as they were.
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_layout.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/play_ui.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/level_selection.h"
#include "src/menus/level_selection_controller.h"
#include "src/menus/main_menu_controller.h"
#include "tests/support/harness.h"

namespace {

using ks::test::Harness;

// Tests write the balances and progress they need into the store, load a real scene and run frames
// before they touch it, then read widgets, scene names and stored integers back. Input arrives by
// three routes: a click on a path, a finger through tap, or a key press. Besides the store, a few
// statics (PLaybackTime, GameLoad, IsNextLevel) carry state from one scene to the next, so the
// order of loads within a test matters. Seeded values usually sit exactly on a price or one below
// it, and a second balance is often stored only to show that it does not move.
int get(Harness& h, const ks::IntKey& k) { return ks::get(h.store(), k); }

// A finger on the widget at `path`, through the event system as on a touch screen.
void tap(Harness& h, const std::string& path) {
  // The lookup can come back null for a wrong path, so the next line tests the pointer before it
  // asks for the state.
  ks::SceneObject* o = h.object(path);
  // A failed ASSERT leaves only this helper, not the calling test, which runs on with the widget
  // untouched.
  ASSERT_TRUE(o && o->active_in_hierarchy()) << path;
  // Position plus half the size is the centre: a widget at (100, 40) sized (200, 60) is touched at
  // (200, 70).
  const ks::LayoutRect r = ks::screen_rect(*o);
  // Began and Ended use the same finger id, 3, and the same point, so they form one tap and not
  // two fingers or a drag.
  h.engine().input().feed_touch(3, r.position + r.size * 0.5f, ks::TouchPhase::Began);
  // One frame with the finger down lets the press be seen before the release arrives.
  h.frames(1);
  h.engine().input().feed_touch(3, r.position + r.size * 0.5f, ks::TouchPhase::Ended);
  // The release is handled in these frames, so callers can check the result straight after tap.
  h.frames(2);
}

// --- the two-mode main menu ---

struct ModeCase {
  int score;
  bool bought;
  // Equals `score` when the purchase is refused, since a refusal must not take a part of the
  // price.
  int score_after;
};

// Holds no harness: the test body builds its own, so no balance passes from one case to the next.
class ModePurchase : public ::testing::TestWithParam<ModeCase> {};

// Walks the whole purchase: play, tap the lock, answer yes. With 12500 the lock goes and 2500 is
// left; with 9999 the lock, the question and the score all stay.
TEST_P(ModePurchase, CostsExactlyTenThousandOfScore) {
  const ModeCase c = GetParam();
  Harness h;
  ks::set(h.store(), keys::Score, c.score);
  // An arbitrary balance that would show it if the price were taken from the wrong key.
  ks::set(h.store(), keys::Currency, 777);
  h.load(scenes::kMainMenu);
  h.frames(1);
  const std::string ui = "MainMenuCanvas/";
  // Clicks are asserted because the later ones work on panels that this one opens.
  ASSERT_TRUE(h.click(ui + "MainMenu/PlayButton"));
  h.frames(1);
  EXPECT_TRUE(h.active(ui + "ModePanel"));
  EXPECT_FALSE(h.active(ui + "MainMenu"));
  ASSERT_TRUE(h.click(ui + "ModePanel/ModeLock2"));
  h.frames(1);
  ASSERT_TRUE(h.active(ui + "MQ2"));
  ASSERT_TRUE(h.click(ui + "MQ2/YesButton"));
  h.frames(1);
  EXPECT_EQ(get(h, keys::ModeLock2), c.bought ? 1 : 0);
  EXPECT_EQ(get(h, keys::Score), c.score_after);
  // The lock and the question follow the same rule: both go when bought and both stay when
  // refused.
  EXPECT_EQ(h.active(ui + "ModePanel/ModeLock2"), !c.bought);
  EXPECT_EQ(h.active(ui + "MQ2"), !c.bought) << "a failed purchase leaves the question up, without a word";
  // The label is compared with the expected score, so a store that changed without a redraw fails
  // here.
  EXPECT_EQ(h.text(ui + "MainMenu/ScoreText"), "$ : " + std::to_string(c.score_after));
  EXPECT_EQ(get(h, keys::Currency), 777) << "the main game's coins are not this screen's";

  // Bought for good: the next visit opens with mode 2 unlocked.
  h.restart();
  h.load(scenes::kMainMenu);
  h.frames(1);
  // The mode panel has not been opened on this visit, so the lock's own flag is read and not
  // whether it shows in the hierarchy.
  EXPECT_EQ(h.object(ui + "ModePanel/ModeLock2")->active_self(), !c.bought);
}

// One below the price, the exact price and one above it: 9999 against 10000 tells "at least" from
// "more than", and 12500 shows that the remainder is kept.
INSTANTIATE_TEST_SUITE_P(Balances, ModePurchase,
                         ::testing::Values(ModeCase{9999, false, 9999}, ModeCase{10000, true, 0},
                                           ModeCase{12500, true, 2500}));

TEST(MainMenu, ModesLoadTheirScenesAndTheMusicRunsOn) {
  Harness h;
  h.load(scenes::kMainMenu);
  // Two seconds of play put the music well past the 1.5 seconds that the playback check asks for.
  h.step(2.0);
  auto* music = h.object("Music")->get_component<ks::AudioSource>();
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(h.click("MainMenuCanvas/MainMenu/PlayButton"));
  h.frames(1);
  ASSERT_TRUE(h.click("MainMenuCanvas/ModePanel/Mode1Button"));
  h.frames(2);
  EXPECT_EQ(h.active_scene(), scenes::kLevelSelection);
  // The place is kept in a static, so it can still be read after the menu scene has been replaced.
  EXPECT_GT(MainMenuController::PLaybackTime, 1.5f) << "the music's place went along";

  // The sound switch is not stored and the next screen turns the volume back up.
  h.load(scenes::kMainMenu);
  h.frames(1);
  ASSERT_TRUE(h.click("MainMenuCanvas/MainMenu/SoundOn"));
  // The switch acts on the engine's listener, which outlives the scene; that is why the next
  // screen has to set the volume itself.
  EXPECT_EQ(h.engine().audio_listener().volume(), 0.0f);
  EXPECT_TRUE(h.active("MainMenuCanvas/MainMenu/SoundOff"));
  h.load(scenes::kLevelSelection);
  h.frames(1);
  EXPECT_EQ(h.engine().audio_listener().volume(), 1.0f);
}

TEST(MainMenu, StoreLinksAreEncodedStorePages) {
  Harness h;
  std::vector<std::string> opened;
  // Collects the addresses instead of opening a browser; returning true reports each one as
  // opened.
  h.engine().app().set_url_opener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  h.load(scenes::kMainMenu);
  h.frames(1);
  ASSERT_TRUE(h.click("MainMenuCanvas/MainMenu/RateUsButton"));
  ASSERT_TRUE(h.click("MainMenuCanvas/MainMenu/MoreGamesButton"));
  // Asserted, not expected, because the next lines index both entries.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].find("/store/apps/details?id=com.kickstand.game"), std::string::npos) << opened[0];
  // The space in the developer name must arrive as %20, since a raw space is not valid in a URL.
  EXPECT_NE(opened[1].find("/store/apps/developer?id=Kickstand%20Games"), std::string::npos) << opened[1];
}

TEST(MainMenu, TheMainMenuLeadsToTheClassicScreens) {
  Harness h;
  // With the first reward claimed and level 1 passed, the menu opens as it does for a returning
  // player.
  ks::set(h.store(), keys::FirstReward, 1);
  ks::set(h.store(), keys::LevelPassed, 1);
  h.load(scenes::kMenu);
  h.step(0.6);
  ASSERT_TRUE(h.click("mainUiCanvas/MainPanel/ClassicButton"));
  h.frames(2);
  EXPECT_EQ(h.engine().scenes().active()->name(), "MainMenu");
}

// --- the selection menu ---

class Selection : public ::testing::Test {
 protected:
  // Called by the tests themselves and not from a SetUp, so each can store its own values before
  // the screen first reads them.
  void open() {
    h.load(scenes::kLevelSelection);
    h.frames(1);
  }
  // Returns the result instead of asserting, so a failure is reported at the line of the test that
  // clicked.
  bool click(const std::string& path) { return h.click("LevelSelectionCanvas/" + path); }
  bool active(const std::string& path) { return h.active("LevelSelectionCanvas/" + path); }
  Harness h;
};

TEST_F(Selection, TheFirstChooserCyclesTheBikesAndStoresLowerCaseBike) {
  open();
  ASSERT_TRUE(click("MainPanel/PlayButton"));
  h.frames(1);
  // Keeps the key's value after every click, so the whole cycle is compared at once and not just
  // its end.
  std::vector<int> stored;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(click("BikeSelectionPanel/NextBikeButton"));
    h.frames(1);
    stored.push_back(get(h, keys::StandBike));
  }
  // Starting from bike 1, three clicks give 2, 3 and then wrap to 1. This key counts from 1, while
  // the race chooser's key counts from 0.
  EXPECT_EQ(stored, (std::vector<int>{2, 3, 1}));
  EXPECT_TRUE(h.active("Showroom/Platform/Stand/Ramp/Motorbike1"));
  EXPECT_FALSE(h.active("Showroom/Platform/Stand/Ramp/Motorbike2"));
  EXPECT_EQ(get(h, keys::Bike), 0) << "the other chooser's key is untouched";
}

// The second chooser picks the race bike ("Bike") by key, finger or mouse: the first bike is free, the
// others open for rating the game and liking the maker's page.
TEST_F(Selection, TheRaceChooserPicksTheRaceBikeByKeyFingerOrMouse) {
  // A stand bike other than the first makes a mix-up of the two choosers visible: the race panel
  // must still open on Motorbike1.
  ks::set(h.store(), keys::StandBike, 2);
  open();
  tap(h, "LevelSelectionCanvas/MainPanel/RaceButton");
  ASSERT_TRUE(active("RaceBikePanel"));
  EXPECT_FALSE(active("MainPanel"));
  const std::string stand = "Showroom/Platform/Stand/Ramp/";
  EXPECT_TRUE(h.active(stand + "Motorbike1"));
  EXPECT_EQ(get(h, keys::Bike), 0);
  EXPECT_TRUE(active("RaceBikePanel/SelectButton")) << "the first is free";

  h.press(ks::Key::Right);
  EXPECT_TRUE(h.active(stand + "Motorbike2"));
  // Counted from 0, so Motorbike2 is stored as 1. Browsing alone stores it, even while the bike is
  // locked.
  EXPECT_EQ(get(h, keys::Bike), 1);
  EXPECT_TRUE(active("RaceBikePanel/RateUsImage") && active("RaceBikePanel/RateButton"));
  EXPECT_FALSE(active("RaceBikePanel/SelectButton"));
  // Pressed on a locked bike on purpose: the scene must stay.
  h.press(ks::Key::Return);
  EXPECT_EQ(h.active_scene(), scenes::kLevelSelection) << "return rides only a bike that is open";
  tap(h, "LevelSelectionCanvas/RaceBikePanel/RateButton");
  // Tapping the rate button is enough to store the unlock; the select button then takes its place
  // in the same panel.
  EXPECT_EQ(get(h, keys::BikeUnlocked), 1);
  EXPECT_TRUE(active("RaceBikePanel/SelectButton"));
  EXPECT_FALSE(active("RaceBikePanel/RateButton"));

  ASSERT_TRUE(click("RaceBikePanel/NextBikeButton"));
  h.frames(1);
  EXPECT_TRUE(h.active(stand + "Motorbike3"));
  EXPECT_EQ(get(h, keys::Bike), 2);
  EXPECT_TRUE(active("RaceBikePanel/LikeUsImage") && active("RaceBikePanel/FbButton"));
  ASSERT_TRUE(click("RaceBikePanel/FbButton"));
  h.frames(1);
  // The third bike has its own key, so rating the game does not open it.
  EXPECT_EQ(get(h, keys::BikeUnlockedFb), 1);

  // Back on the main panel the stand shows the stand's bike again; the stand's key never moved.
  h.press(ks::Key::Escape);
  EXPECT_TRUE(active("MainPanel"));
  // Motorbike2 comes from the stand's key, 2, although the race chooser was last on Motorbike3.
  EXPECT_TRUE(h.active(stand + "Motorbike2"));
  EXPECT_EQ(get(h, keys::StandBike), 2);

  tap(h, "LevelSelectionCanvas/MainPanel/RaceButton");
  // D moves right like the arrow, so these two presses step from the first bike to the third.
  h.press(ks::Key::D);
  h.press(ks::Key::Right);
  EXPECT_TRUE(active("RaceBikePanel/SelectButton")) << "both are open now";
  h.press(ks::Key::Return);
  h.frames(2);
  EXPECT_EQ(h.engine().scenes().active()->name(), "scene2");
  EXPECT_EQ(get(h, keys::Bike), 2) << "the race rides the chosen bike";
}

TEST_F(Selection, TheFirstChooserAnswersTheKeysToo) {
  // Exactly the price of bike 2, so the purchase must leave 0.
  ks::set(h.store(), keys::Coin, 4000);
  open();
  ASSERT_TRUE(click("MainPanel/PlayButton"));
  h.frames(1);
  h.press(ks::Key::Right);
  EXPECT_EQ(get(h, keys::StandBike), 2);
  EXPECT_TRUE(active("BikeSelectionPanel/Buy1"));
  h.press(ks::Key::Return);  // buys it
  EXPECT_EQ(get(h, keys::PaidForBike(2)), 1);
  EXPECT_EQ(get(h, keys::Coin), 0);
  // A frame between the presses lets the panel settle as bought; the same key then means "go on"
  // and no longer "buy".
  h.frames(1);
  h.press(ks::Key::Return);  // rides on
  EXPECT_TRUE(active("DayNightPanel"));
}

struct BikeBuy {
  int coins;
  int bike;  // 2 or 3
  // Decides every expectation below: the paid key, the balance, the label, the next button and the
  // notice.
  bool bought;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from Selection.
class SelectionPurchase : public Selection, public ::testing::WithParamInterface<BikeBuy> {};

// A purchase either changes the paid key, the coins and the buttons together, or changes none of
// them and shows the notice.
TEST_P(SelectionPurchase, TestsTheCoinBalanceFirst) {
  const BikeBuy c = GetParam();
  ks::set(h.store(), keys::Coin, c.coins);
  ks::set(h.store(), keys::Currency, 1234);
  // For bike 3 the second bike is already paid for, so only the third one's price is in question.
  if (c.bike == 3) ks::set(h.store(), keys::PaidForBike(2), 1);
  open();
  ASSERT_TRUE(click("MainPanel/PlayButton"));
  // The chooser starts on bike 1, so bike 2 takes one click and bike 3 takes two.
  for (int i = 1; i < c.bike; ++i) ASSERT_TRUE(click("BikeSelectionPanel/NextBikeButton"));
  h.frames(1);
  // The button numbers run one behind the bikes: Buy1 sells bike 2 and Buy2 sells bike 3.
  const std::string buy = c.bike == 2 ? "BikeSelectionPanel/Buy1" : "BikeSelectionPanel/Buy2";
  ASSERT_TRUE(active(buy));
  EXPECT_FALSE(active("BikeSelectionPanel/NextButton"));
  ASSERT_TRUE(click(buy));
  h.frames(1);
  const int price = c.bike == 2 ? 4000 : 8000;
  EXPECT_EQ(get(h, keys::PaidForBike(c.bike)), c.bought ? 1 : 0);
  // With 8000 coins bike 3 leaves 0; with 7999 all 7999 stay.
  EXPECT_EQ(get(h, keys::Coin), c.bought ? c.coins - price : c.coins);
  EXPECT_EQ(h.text("LevelSelectionCanvas/CashText"), std::to_string(c.bought ? c.coins - price : c.coins));
  EXPECT_EQ(active("BikeSelectionPanel/NextButton"), c.bought);
  EXPECT_EQ(active("NoCoinsPanel"), !c.bought);
  // Just past the notice's two seconds. A bought bike never showed it, so the check holds for both
  // outcomes.
  h.step(2.1);
  EXPECT_FALSE(active("NoCoinsPanel")) << "the notice goes after two seconds";
  EXPECT_EQ(get(h, keys::Currency), 1234);
}

// Each price is tried one coin short and exact, which pins both the amount and the "at least"
// comparison.
INSTANTIATE_TEST_SUITE_P(Prices, SelectionPurchase,
                         ::testing::Values(BikeBuy{3999, 2, false}, BikeBuy{4000, 2, true},
                                           BikeBuy{7999, 3, false}, BikeBuy{8000, 3, true}));

TEST_F(Selection, ChoicesAreStoredAndALevelLoadsGamePlayWithTheClassicHud) {
  ks::set(h.store(), keys::Level, 1);
  ks::set(h.store(), keys::StandBike, 2);
  // PlayerCar is seeded so the end of the test can show that the older HUD takes its bike from the
  // stand's key and leaves this one alone.
  ks::set(h.store(), keys::PlayerCar, 0);
  open();
  EXPECT_EQ(get(h, keys::MissionCheck), 1) << "level 1 chosen once opens the first mission";
  EXPECT_EQ(h.text("LevelSelectionCanvas/LevelPanel/BestTime1"), "0");
  auto* second = h.object("LevelSelectionCanvas/LevelPanel/Level2")->get_component<ks::Button>();
  EXPECT_FALSE(second->interactable) << "button 1 opens only once MissionCheck passes 1";
  ASSERT_TRUE(click("MainPanel/PlayButton"));
  ASSERT_TRUE(click("BikeSelectionPanel/NextButton"));
  h.frames(1);
  ASSERT_TRUE(click("DayNightPanel/NightButton"));
  h.frames(1);
  // Night is stored as 1. The level panel opens from the same click, with no further confirmation.
  EXPECT_EQ(get(h, keys::DayNight), 1);
  ASSERT_TRUE(active("LevelPanel"));
  ASSERT_TRUE(click("LevelPanel/Level1"));
  h.frames(1);
  EXPECT_TRUE(active("LoadingPanel"));
  // Together with the frame before it this stays short of five seconds, so a load that starts too
  // early is caught.
  h.step(4.8);
  EXPECT_EQ(h.active_scene(), scenes::kLevelSelection) << "five seconds of loading first";
  // Polls up to a limit because the load takes some time of its own after the wait; a fixed step
  // would tie the test to that length.
  ASSERT_TRUE(h.step_until([&] { return h.active_scene() == scenes::kGamePlay; }, 5.0));
  h.frames(2);

  // The run has the older HUD, showing the bike chosen there.
  playUI* hud = h.find<playUI>();
  ASSERT_NE(hud, nullptr);
  // Player2 matches the stand bike 2 stored at the start, so the choice has passed through the
  // scene change.
  EXPECT_TRUE(h.active("ClassicCanvas/PlayUI/Player2"));
  EXPECT_FALSE(h.active("ClassicCanvas/PlayUI/Player1"));
  EXPECT_EQ(get(h, keys::PlayerCar), 0);
}

// --- the HUD of those runs ---

TEST(PlayUi, PauseFreezesTheBodyAndResumeLetsItGo) {
  Harness h;
  ks::set(h.store(), keys::Level, 1);
  ks::set(h.store(), keys::Tutorial, 1);
  // This static is normally left by the selection menu, which the test skips. The run in
  // TheMainGameHasNoClassicHud does not set it and finds no playUI.
  LevelSelection::GameLoad = true;
  h.load(scenes::kGamePlay);
  h.step(4.0);  // past the count-down
  ks::SceneObject* player = h.engine().find_with_tag("Player");
  ASSERT_NE(player, nullptr);
  auto* body = player->get_component<ks::Rigidbody>();
  ASSERT_NE(body, nullptr);
  // The body must be moving freely beforehand, or the kinematic check after the pause would prove
  // nothing.
  ASSERT_FALSE(body->is_kinematic());

  // Back pauses (once); the body stops where it is and the sound goes quiet.
  h.press(ks::Key::Escape);
  EXPECT_TRUE(body->is_kinematic());
  EXPECT_TRUE(h.active("ClassicCanvas/LevelPausePanel"));
  EXPECT_FALSE(h.active("ClassicCanvas/PlayUI"));
  EXPECT_EQ(h.engine().audio_listener().volume(), 0.0f);
  const glm::vec3 at = body->position();
  h.step(1.0);
  // A second passes between the two positions; the small tolerance allows for float rounding and
  // not for drift.
  EXPECT_LT(glm::distance(at, body->position()), 1e-3f);

  ASSERT_TRUE(h.click("ClassicCanvas/LevelPausePanel/ResumeButton"));
  h.frames(1);
  EXPECT_FALSE(body->is_kinematic());
  EXPECT_TRUE(h.active("ClassicCanvas/PlayUI"));
  EXPECT_EQ(h.engine().audio_listener().volume(), 1.0f);
  EXPECT_FALSE(h.find<playUI>()->escKey) << "so the next back pauses again instead of quitting";
  h.press(ks::Key::Escape);
  // The second back press must pause again, so the engine is still running and the body is held
  // once more.
  EXPECT_FALSE(h.engine().finished());
  EXPECT_TRUE(body->is_kinematic());

  // Next level: back to the two-mode menu, and the selection menu opens on its level panel.
  ks::set(h.store(), keys::Fails, 2);
  ASSERT_TRUE(h.click("ClassicCanvas/LevelPausePanel/NextButton"));
  h.frames(2);
  EXPECT_EQ(h.engine().scenes().active()->name(), "MainMenu");
  EXPECT_EQ(get(h, keys::Fails), 0);
  // The request outlives this scene as a static and waits for the selection menu, which is loaded
  // next.
  EXPECT_TRUE(playUI::IsNextLevel);
  h.load(scenes::kLevelSelection);
  h.frames(2);
  EXPECT_TRUE(h.active("LevelSelectionCanvas/LevelPanel"));
  EXPECT_FALSE(h.active("LevelSelectionCanvas/MainPanel"));
  // The selection menu clears the request once it has acted on it, so it counts for one opening
  // only.
  EXPECT_FALSE(playUI::IsNextLevel);
}

// Loads the same gameplay scene without coming from the selection menu; the level key alone must
// not bring the older HUD.
TEST(PlayUi, TheMainGameHasNoClassicHud) {
  Harness h;
  ks::set(h.store(), keys::Level, 1);
  h.load(scenes::kGamePlay);
  h.frames(1);
  EXPECT_EQ(h.find<playUI>(), nullptr);
}

// --- the level carousel ---

TEST(Carousel, PagesLocksAndTheLastPage) {
  Harness h;
  // A page is locked when its number is above this value: page 3 is open and page 4 is not.
  ks::set(h.store(), keys::LevelsUnlocked, 3);
  h.load(scenes::kLevelSelection2);
  h.frames(1);
  // The reference belongs to the loaded scene and is good only until another one is loaded.
  auto& c = *h.find<LevelSelectionController>();
  const std::string panel = "LevelSelection2Canvas/SelectionPanel/";
  // The controller is called directly, which tests its paging without depending on where the
  // buttons are.
  c.NextLevel();
  c.NextLevel();
  c.NextLevel();
  EXPECT_FALSE(h.active(panel + "Lock3")) << "page 3 is unlocked";
  c.NextLevel();
  EXPECT_TRUE(h.active(panel + "Lock4"));
  EXPECT_FALSE(h.active(panel + "Page3"));
  while (c.a < 19) c.NextLevel();
  c.NextLevel();
  EXPECT_EQ(c.a, 20);
  EXPECT_TRUE(h.active(panel + "Page20"));
  EXPECT_TRUE(h.active(panel + "Page19")) << "page 19 stays beneath the last one";
  EXPECT_FALSE(h.active(panel + "Lock19"));
  c.NextLevel();
  // Paging stops at the end: another step leaves 20 and does not wrap to 0.
  EXPECT_EQ(c.a, 20);
  c.PreviousLevel();
  EXPECT_EQ(c.a, 19);
  EXPECT_FALSE(h.active(panel + "Page20"));
  // Going back draws page 19 as an ordinary page again, and 19 is above the 3 unlocked, so its
  // lock returns.
  EXPECT_TRUE(h.active(panel + "Lock19"));
}

TEST(Carousel, BikesAreBoughtWithScoreAndChoosingOneLoadsTheRace) {
  Harness h;
  // Pays for exactly one bike at 4000, so the attempt on the second must fail.
  ks::set(h.store(), keys::Score, 4000);
  h.load(scenes::kLevelSelection2);
  h.frames(1);
  const std::string ui = "LevelSelection2Canvas/";
  ASSERT_TRUE(h.click(ui + "SelectionPanel/Page0/PlayButton"));
  // Pages count from 0 and levels from 1, so Page0 stores level 1.
  EXPECT_EQ(get(h, keys::Level), 1);
  auto& c = *h.find<LevelSelectionController>();
  c.PreviousBike();
  EXPECT_EQ(c.b, 0) << "no bike before the first";
  ASSERT_TRUE(h.click(ui + "BikePanel/NextBikeButton"));
  EXPECT_TRUE(h.active(ui + "BikePanel/BuyBikeButton1"));
  EXPECT_FALSE(h.active(ui + "BikePanel/SelectBike"));
  ASSERT_TRUE(h.click(ui + "BikePanel/BuyBikeButton1"));
  EXPECT_EQ(get(h, keys::OwnedBikeDigit(1)), 1);
  EXPECT_EQ(get(h, keys::Score), 0);
  EXPECT_EQ(h.text(ui + "ScoreText"), "$ : 0");
  ASSERT_TRUE(h.click(ui + "BikePanel/NextBikeButton"));
  ASSERT_TRUE(h.click(ui + "BikePanel/BuyBikeButton2"));
  EXPECT_EQ(get(h, keys::OwnedBikeDigit(2)), 0) << "8000 is not there";
  // This chooser stops at both ends, unlike the stand chooser of the selection menu, which wraps
  // around.
  c.NextBike();
  EXPECT_EQ(c.b, 2) << "no bike after the last";
  ASSERT_TRUE(h.click(ui + "BikePanel/PreviousBikeButton"));
  ASSERT_TRUE(h.click(ui + "BikePanel/SelectBike"));
  EXPECT_EQ(get(h, keys::Bike), 1);
  // Checked at 2.9 seconds and again at 3.2, so the load has to fall between the two.
  h.step(2.9);
  EXPECT_EQ(h.active_scene(), scenes::kLevelSelection2);
  h.step(0.3);
  EXPECT_EQ(h.engine().scenes().active()->name(), "scene2");
}

TEST(Carousel, TheArrowKeysBrowseAndReturnRides) {
  Harness h;
  // Nothing is stored first, so the score, the unlocked levels and the owned bikes all read as 0.
  h.load(scenes::kLevelSelection2);
  h.frames(1);
  auto& c = *h.find<LevelSelectionController>();
  h.press(ks::Key::Right);
  h.press(ks::Key::Right);
  EXPECT_EQ(c.a, 2);
  h.press(ks::Key::Left);
  EXPECT_EQ(c.a, 1);
  // "LevelsUnlocked" is 0: the lock over track 2 takes the finger.
  tap(h, "LevelSelection2Canvas/SelectionPanel/Page1/PlayButton");
  // A finger is used because it goes through the event system, where the lock lies over the play
  // button; 0 means that no level was stored.
  EXPECT_EQ(get(h, keys::Level), 0);
  // A pages left like the arrow, back to the open first page.
  h.press(ks::Key::A);
  tap(h, "LevelSelection2Canvas/SelectionPanel/Page0/PlayButton");
  EXPECT_EQ(get(h, keys::Level), 1);
  ASSERT_TRUE(h.active("LevelSelection2Canvas/BikePanel"));
  // With the bike panel open the same keys move through the bikes and no longer through the pages.
  h.press(ks::Key::Right);
  EXPECT_EQ(c.b, 1);
  h.press(ks::Key::Return);  // not owned, and 4000 of "Score" is not there: nothing
  EXPECT_EQ(get(h, keys::OwnedBikeDigit(1)), 0);
  h.press(ks::Key::Left);
  h.press(ks::Key::Return);
  EXPECT_EQ(get(h, keys::Bike), 0);
  // An unset bike key reads 0 too, so this panel is what proves that Return chose the first bike.
  EXPECT_TRUE(h.active("LevelSelection2Canvas/LoadingPanel"));
}

}  // namespace

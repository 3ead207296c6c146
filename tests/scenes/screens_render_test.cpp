// The game's main screens drawn off screen as a player reaches them: the main menu, the level grid, the
// garage, a coin level and level 32 mid-ride, and the complete panel. A screen fails when its picture is
// empty or black, or when a text it must show does not stand out from what is drawn behind it (white on a
// bright sky, a label under a plate of its own colour, a text pushed off the screen).
//
// KS_SCREENSHOT_DIR=DIR also writes each screen at 1280x720 to DIR/<name>.png: docs/screenshots come from
// here (KS_SCREENSHOT_DIR=$PWD/docs/screenshots build/ci/tests/game_tests --gtest_filter="Screens*").
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widget_group.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/temp_dir.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;

int luminance(glm::u8vec4 p) { return (299 * p.r + 587 * p.g + 114 * p.b) / 1000; }

class ScreensRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ks::StoreError err{};
    engine_ = ks::create_engine(ks::EngineConfig{.data_dir = dir_.path(), .log_to_stderr = false}, &err);
    ASSERT_TRUE(engine_) << err.message;
    engine_->log().set_capture(true);
    install_game(*engine_,
                 GameOptions{.headless = true, .offscreen = true, .width = kWidth, .height = kHeight});
    if (engine_->service<ks::Renderer>()->backend() == ks::RenderBackend::Null)
      GTEST_SKIP() << "no off-screen OpenGL context could be made here (EGL and X both failed); see the log";
    // A returning player with a few levels behind them and coins to spend.
    auto& store = engine_->store();
    ks::set(store, keys::FirstReward, 1);
    ks::set(store, keys::Tutorial, 1);
    ks::set(store, keys::LevelPassed, 12);
    ks::set(store, keys::Currency, 4200);
    for (int level = 1; level < 12; ++level) ks::set(store, keys::Perform(level), 5 - level % 3);
  }

  void step(double seconds, double frame = 1.0 / 15.0) {
    const double end = engine_->time().real_time() + seconds - 1e-9;
    while (engine_->time().real_time() < end) engine_->frame(frame);
  }
  void click(const char* path) {
    ks::SceneObject* o = engine_->find_path(path);
    auto* b = o ? o->get_component<ks::Button>() : nullptr;
    ASSERT_TRUE(b && b->click()) << path;
  }

  /// Starts `level` and lets the autopilot ride it for `seconds` after the bike is let go.
  void ride(int level, double seconds) {
    ks::set(engine_->store(), keys::Level, level);
    engine_->scenes().load_now(scenes::kGamePlay);
    engine_->frame(0.02);
    ks::SceneObject* bike = GameManager2::Instance()->current_bike();
    ASSERT_NE(bike, nullptr);
    bike->add_component<ks::Autopilot>().bike = *bike->get_component<ks::BikeController>();
    // Three physics steps a frame: the ride is the same, for a third of the pictures drawn on the way.
    step((levels::is_coin_level(level) ? 7.5 : 3.5) + seconds, 0.06);
    ASSERT_FALSE(GameManager2::Instance()->run_ended()) << "level " << level << " ended before its picture";
  }

  /// Checks the screen on show at `width` x `height`, `texts` being paths of texts a player must be able
  /// to read on it, and writes it out at 1280x720 when asked to (the default size only).
  void check(const std::string& name, const std::vector<std::string>& texts, int width = kWidth,
             int height = kHeight) {
    SCOPED_TRACE(name + " at " + std::to_string(width) + "x" + std::to_string(height));
    ks::Renderer& renderer = *engine_->service<ks::Renderer>();
    ks::App& app = engine_->app();
    const int old_w = app.screen_width(), old_h = app.screen_height();
    app.set_screen_size(width, height);  // the texts' places below are measured at this size
    struct Restore {
      ks::App& app;
      int w, h;
      ~Restore() { app.set_screen_size(w, h); }
    } restore{app, old_w, old_h};
    const ks::Bitmap shown = renderer.render_to_image(width, height);
    ASSERT_FALSE(shown.empty());

    // Not empty, not black, not one flat colour.
    long sum = 0;
    std::vector<int> lum;
    lum.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) lum.push_back(luminance(shown.at(x, y)));
    for (int v : lum) sum += v;
    std::sort(lum.begin(), lum.end());
    const double mean = static_cast<double>(sum) / static_cast<double>(lum.size());
    EXPECT_GT(mean, 25.0) << "a black screen";
    EXPECT_GT(lum[lum.size() * 95 / 100] - lum[lum.size() * 5 / 100], 40) << "a flat, empty screen";

    // Each text against the same picture with every text taken away: its letters must differ clearly from
    // what lies behind them.
    std::vector<ks::Text*> all = engine_->find_all<ks::Text>();
    std::vector<float> alpha;
    for (ks::Text* t : all) {
      alpha.push_back(t->color.a);
      t->color.a = 0.0f;
    }
    const ks::Bitmap bare = renderer.render_to_image(width, height);
    for (std::size_t i = 0; i < all.size(); ++i) all[i]->color.a = alpha[i];
    for (const std::string& path : texts) {
      SCOPED_TRACE(path);
      ks::SceneObject* o = engine_->find_path(path);
      ASSERT_TRUE(o && o->active_in_hierarchy()) << "not on show";
      auto* text = o->get_component<ks::Text>();
      auto* rect = o->get_component<ks::UiRect>();
      ASSERT_TRUE(text && rect);
      EXPECT_FALSE(text->text().empty());
      const ks::LayoutRect r = rect->screen_rect();
      std::vector<int> ink;
      for (int y = std::max(0, static_cast<int>(r.position.y));
           y < std::min(height, static_cast<int>(r.position.y + r.size.y)); ++y)
        for (int x = std::max(0, static_cast<int>(r.position.x));
             x < std::min(width, static_cast<int>(r.position.x + r.size.x)); ++x) {
          const int d = std::abs(luminance(shown.at(x, y)) - luminance(bare.at(x, y)));
          if (d > 8) ink.push_back(d);
        }
      ASSERT_GT(ink.size(), 6u) << "no letters drawn where the text stands";
      // Big enough to read, and wholly on the screen and out from under anything drawn after it.
      const ks::Canvas* canvas = nullptr;
      for (const ks::SceneObject* p = o; p && !canvas; p = p->parent())
        canvas = p->get_component<ks::Canvas>();
      ASSERT_NE(canvas, nullptr);
      const float letters = text->font_size * canvas->scale_factor();
      // The quick checks draw at a quarter of a 1920x1080 screen; the size rule is for real screens.
      if (width != kWidth) {
        EXPECT_GE(letters, 12.0f) << "letters " << letters << " pixels tall";
      }
      const bool one_line = text->text().find('\n') == std::string_view::npos && r.size.x > 0.0f;
      const float band = one_line ? std::min(r.size.y, letters * 1.2f) : r.size.y;
      const ks::LayoutRect glyphs{{r.position.x, r.center().y - band * 0.5f}, {r.size.x, band}};
      EXPECT_TRUE(glyphs.position.y >= 0.0f &&
                  glyphs.position.y + glyphs.size.y <= static_cast<float>(height))
          << "off the screen";
      if (const ks::SceneObject* over = drawn_over(canvas->object(), *o, glyphs))
        ADD_FAILURE() << "under " << over->path();
      // The cores of the letters, not their soft edges (small at this size): white on the orange buttons
      // stands out by about 110, white on a white sky by less than 20.
      std::sort(ink.begin(), ink.end());
      EXPECT_GT(ink[ink.size() * 9 / 10], 60) << "the letters barely stand out from what is behind them";
    }

    if (const char* dir = std::getenv("KS_SCREENSHOT_DIR"); dir && width == kWidth && height == kHeight) {
      const ks::Bitmap big = renderer.render_to_image(1280, 720);
      std::filesystem::create_directories(dir);
      const std::string file = (std::filesystem::path(dir) / (name + ".png")).string();
      EXPECT_TRUE(stbi_write_png(file.c_str(), big.width, big.height, 4, big.rgba.data(), big.width * 4))
          << file;
    }
  }

  /// The first widget drawn after `text` (in the same canvas) whose picture covers `area` with more than half
  /// its opacity, or null. A text's own ancestors are drawn before it and do not count.
  static const ks::SceneObject* drawn_over(const ks::SceneObject& root, const ks::SceneObject& text,
                                           const ks::LayoutRect& area) {
    bool after = false;
    const ks::SceneObject* found = nullptr;
    const std::function<void(const ks::SceneObject&)> walk = [&](const ks::SceneObject& o) {
      if (found || !o.active_in_hierarchy()) return;
      if (&o == &text) {
        after = true;
      } else if (after) {
        const auto* image = o.get_component<ks::Image>();
        const auto* rect = o.get_component<ks::UiRect>();
        if (image && rect && image->is_active_and_enabled() &&
            image->color.a * ks::effective_alpha(o) > 0.5f) {
          const ks::LayoutRect r = rect->screen_rect();
          const bool meets =
              r.position.x < area.position.x + area.size.x && area.position.x < r.position.x + r.size.x &&
              r.position.y < area.position.y + area.size.y && area.position.y < r.position.y + r.size.y;
          if (meets) found = &o;
        }
      }
      for (std::size_t i = 0; i < o.child_count(); ++i) walk(o.child(i));
    };
    walk(root);
    return found;
  }

  ks::test::TempDir dir_;
  std::unique_ptr<ks::Engine> engine_;
};

TEST_F(ScreensRenderTest, MenuGridAndGarage) {
  engine_->scenes().load_now(scenes::kMenu);
  step(1.5);
  check("menu", {"mainUiCanvas/MainPanel/Title", "mainUiCanvas/MainPanel/PlayButton/Label",
                 "mainUiCanvas/UpperBar/CurrencyText"});
  click("mainUiCanvas/MainPanel/PlayButton");
  step(3.5);  // the page slides in, the captions are typed and the stars come in
  check("grid",
        {"mainUiCanvas/LevelsPanel/Title", "mainUiCanvas/LevelsPanel/Page2/Level11/LevelName",
         "mainUiCanvas/LevelsPanel/Page2/Level13/Number", "mainUiCanvas/LevelsPanel/BackButton/Label"});
  click("mainUiCanvas/LevelsPanel/ChangeBikeButton");
  step(2.5);
  check("garage", {"mainUiCanvas/GaragePanel/Title", "mainUiCanvas/GaragePanel/Upgrades/SpeedRow/Name",
                   "mainUiCanvas/GaragePanel/Upgrades/SpeedRow/Count",
                   "mainUiCanvas/GaragePanel/Upgrades/SpeedRow/UpgradeSpeedButton/Price"});
}

TEST_F(ScreensRenderTest, ACoinLevelMidRide) {
  ride(3, 4.0);
  check("level3",
        {"GameCanvas/PlayPanel/CoinsText", "GameCanvas/PlayPanel/TimeText", "GameCanvas/PlayPanel/LevelText",
         "GameCanvas/PlayPanel/FuelCaption", "GameCanvas/PlayPanel/CoinTarget/CoinsCollected",
         "GameCanvas/PlayPanel/CoinTarget/TotalCoins"});
}

TEST_F(ScreensRenderTest, TheLastLevelMidRideAtNight) {
  ride(32, 6.0);
  check("level32", {"GameCanvas/PlayPanel/CoinsText", "GameCanvas/PlayPanel/TimeText",
                    "GameCanvas/PlayPanel/LevelCaption", "GameCanvas/PlayPanel/LevelText",
                    "GameCanvas/PlayPanel/FuelCaption"});
}

TEST_F(ScreensRenderTest, TheCompletePanel) {
  ride(1, 1.0);
  GameManager2::Instance()->FireWorks();
  step(7.0);  // the panel comes in and the four lines and the total are counted up
  check("complete",
        {"GameCanvas/CompletePanel/Title", "GameCanvas/CompletePanel/TriedTimes",
         "GameCanvas/CompletePanel/Total", "GameCanvas/CompletePanel/TotalLabel",
         "GameCanvas/CompletePanel/ClaimButton/Label", "GameCanvas/CompletePanel/ChangeBikeButton/Label",
         "GameCanvas/CompletePanel/NextButton/Label"});
  // Every button sits on the card, none hangs over its edge.
  const ks::LayoutRect card =
      engine_->find_path("GameCanvas/CompletePanel/Card")->get_component<ks::UiRect>()->screen_rect();
  for (const char* name :
       {"ClaimButton", "DoubleButton", "NextButton", "RestartButton", "HomeButton", "ChangeBikeButton"}) {
    const ks::LayoutRect b = engine_->find_path(std::string("GameCanvas/CompletePanel/") + name)
                                 ->get_component<ks::UiRect>()
                                 ->screen_rect();
    EXPECT_GE(b.position.y, card.position.y) << name;
    EXPECT_LE(b.position.y + b.size.y, card.position.y + card.size.y) << name;
    EXPECT_GE(b.position.x, card.position.x) << name;
    EXPECT_LE(b.position.x + b.size.x, card.position.x + card.size.x) << name;
  }
}

// The older screens: the two-mode main menu, the selection menu, the level carousel, the race mid-ride
// and the showcase.
TEST_F(ScreensRenderTest, TheOlderScreens) {
  ks::set(engine_->store(), keys::Score, 12500);
  ks::set(engine_->store(), keys::Coin, 500);
  engine_->scenes().load_now(scenes::kMainMenu);
  step(3.5);  // the loading notice goes after 3 s
  check("classic_menu",
        {"MainMenuCanvas/MainMenu/Title", "MainMenuCanvas/MainMenu/ScoreText",
         "MainMenuCanvas/MainMenu/PlayButton/Label", "MainMenuCanvas/MainMenu/SoundOn/Label"});
  click("MainMenuCanvas/MainMenu/PlayButton");
  step(0.5);
  check("classic_modes", {"MainMenuCanvas/ModePanel/Title", "MainMenuCanvas/ModePanel/ModeLock2/Label"});

  engine_->scenes().load_now(scenes::kLevelSelection);
  step(1.0);
  check("classic_selection", {"LevelSelectionCanvas/MainPanel/Title", "LevelSelectionCanvas/CashText",
                              "LevelSelectionCanvas/MainPanel/PlayButton/Label",
                              "LevelSelectionCanvas/MainPanel/RaceButton/Label"});
  click("LevelSelectionCanvas/MainPanel/PlayButton");
  step(1.0);
  check("classic_bikes", {"LevelSelectionCanvas/BikeSelectionPanel/Title",
                          "LevelSelectionCanvas/BikeSelectionPanel/NextButton/Label"});

  engine_->scenes().load_now(scenes::kLevelSelection2);
  step(1.0);
  check("classic_carousel", {"LevelSelection2Canvas/SelectionPanel/Title", "LevelSelection2Canvas/ScoreText",
                             "LevelSelection2Canvas/SelectionPanel/Page0/Title",
                             "LevelSelection2Canvas/SelectionPanel/Page0/PlayButton/Label"});

  engine_->scenes().load_now(scenes::kRigRace);
  engine_->input().feed_axis("Vertical", "test", 1.0f);
  step(4.0, 1.0 / 30.0);
  check("race", {"RaceCanvas/HudPanel/DistanceText", "RaceCanvas/HudPanel/BackButton/Label",
                 "RaceCanvas/HudPanel/Controls"});
  engine_->input().feed_axis("Vertical", "test", 0.0f);

  engine_->scenes().load_now(scenes::kGame);
  step(2.0);
  check("showcase", {"ShowcaseCanvas/Title", "ShowcaseCanvas/Hint", "ShowcaseCanvas/CameraButton/Label"});
}

// The settings corner and the panels the panel animator moves, on a wide desktop window and on a small
// phone held sideways (800x360: a shorter canvas, so a panel laid out from the middle can run under the
// coin bar).
TEST_F(ScreensRenderTest, SettingsRatingPrivacyAndThemes) {
  ks::set(engine_->store(), keys::Privacy, 1);
  engine_->scenes().load_now(scenes::kMenu);
  step(1.5);
  const auto both = [&](const std::string& name, const std::vector<std::string>& texts) {
    check(name, texts);
    check(name, texts, 800, 360);
  };
  const std::string ui = "mainUiCanvas/";
  click("mainUiCanvas/MainPanel/SettingsButton");
  step(4.5);  // the energy row lights up four seconds in
  both("settings", {ui + "SettingsPanel/Title", ui + "SettingsPanel/MusicCaption",
                    ui + "SettingsPanel/GraphicsCaption", ui + "SettingsPanel/RateButton/Label",
                    ui + "SettingsPanel/PrivacyButton/Label", ui + "SettingsPanel/BackButton/Label"});
  click("mainUiCanvas/SettingsPanel/RateButton");
  step(1.5);
  click("mainUiCanvas/RatePanel/FourStars");
  step(0.5);
  both("rate", {ui + "RatePanel/Title", ui + "RatePanel/Message", ui + "RatePanel/RateButton/Label",
                ui + "RatePanel/LaterButton/Label"});
  click("mainUiCanvas/RatePanel/LaterButton");
  step(1.5);
  click("mainUiCanvas/SettingsPanel/PrivacyButton");
  step(2.5);
  both("privacy", {ui + "PrivacyPanel/Title", ui + "PrivacyPanel/Message",
                   ui + "PrivacyPanel/PolicyButton/Label", ui + "PrivacyPanel/WithdrawButton/Label"});
  click("mainUiCanvas/PrivacyPanel/BackButton");
  step(1.5);
  click("mainUiCanvas/SettingsPanel/BackButton");
  step(1.5);
  click("mainUiCanvas/MainPanel/PlayButton");
  step(3.5);
  check("grid", {ui + "LevelsPanel/Title", ui + "LevelsPanel/ThemesButton/Label"}, 800, 360);
  click("mainUiCanvas/LevelsPanel/ThemesButton");
  step(2.0);
  both("themes", {ui + "ModePanel/Title", ui + "ModePanel/SpeedButton/Label",
                  ui + "ModePanel/SpeedButton/Line", ui + "ModePanel/BonusButton/Line"});
  click("mainUiCanvas/ModePanel/StuntButton");
  step(4.0);
  both("stunt_levels", {ui + "StuntLevelsPanel/Title", ui + "StuntLevelsPanel/Level2/LevelName",
                        ui + "StuntLevelsPanel/Level16/Number", ui + "StuntLevelsPanel/BackButton/Label"});
}

}  // namespace

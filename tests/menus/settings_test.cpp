// The menu's settings: stored volumes applied to the sliders and sources, damaged ones repaired, the
// first-run order with the gameplay's music, the sound switch, the quality change behind the loading
// cover, the energy row, and the rating, sharing and privacy pieces.
#include "src/menus/settings.h"

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_layout.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/economy_system.h"
#include "src/menus/game_audio_manager.h"
#include "src/menus/privacy_controller.h"
#include "src/menus/rate_panel.h"
#include "src/menus/sound_manager.h"
#include "src/ui/mirror_reflection.h"
#include "src/ui/ui_animator.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"

namespace {

using menu_test::ui;

// Runs the real menu scene and checks each setting in up to three places: the widget on screen,
// the engine object behind it, such as an audio source or the renderer, and the saved store. Tests
// put values in the store first, call open_menu(), reach the panel with open_settings() and then
// work the widgets by path. Timed behaviour is pinned by stepping the clock to just before and
// just after the expected moment, so the steps within a test add up and their order matters. A
// restart keeps the store, which is how a test tells a saved value from a live one.
const std::string kSettings = ui("SettingsPanel/");
const std::string kRate = ui("RatePanel/");

// The helpers look their objects up anew on each call, so they still hold after a restart or
// another scene load. They dereference the result unchecked, so the menu must be open first.
class SettingsTest : public menu_test::MenuTest {
 protected:
  ks::Slider& slider(const char* name) { return *h.object(kSettings + name)->get_component<ks::Slider>(); }
  SoundManager& sounds() { return *SoundManager::Instance(); }
  // The waits let the panels finish moving before and after the click. They spend at least 1.6 s
  // of game time, which matters to a test that times something from open_menu().
  void open_settings() {
    h.step(0.6);
    click(ui("MainPanel/SettingsButton"));
    h.step(1.0);
  }
  std::vector<std::string> opened;
  // Puts a recorder in place of the opener and reports success, so links end up in `opened`. Call
  // it before the click that opens a link.
  void record_urls() {
    h.engine().app().set_url_opener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
};

TEST_F(SettingsTest, FreshInstallPlaysTheMusicAtHalfAndMovingASliderStoresAndAppliesIt) {
  open_menu();
  // The store starts empty, so opening the menu itself writes the first-run mark along with the
  // defaults of 0.5 for music and 1.0 for effects.
  EXPECT_EQ(ks::get(h.store(), keys::FirstRun), 1);
  EXPECT_FLOAT_EQ(slider("MusicSlider").value(), 0.5f);
  EXPECT_FLOAT_EQ(slider("EffectsSlider").value(), 1.0f);
  EXPECT_FLOAT_EQ(sounds().soundsAudio->volume(), 0.5f);
  EXPECT_FLOAT_EQ(sounds().fxAudio->volume(), 1.0f);
  EXPECT_TRUE(sounds().soundsAudio->is_playing());
  EXPECT_TRUE(sounds().soundsAudio->loop());

  open_settings();
  // Setting the value runs the slider's change handler, which updates the source and the store at
  // once; there is no separate save step.
  slider("MusicSlider").set_value(0.2f);
  slider("EffectsSlider").set_value(0.7f);
  EXPECT_FLOAT_EQ(sounds().soundsAudio->volume(), 0.2f);
  EXPECT_FLOAT_EQ(sounds().fxAudio->volume(), 0.7f);
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::SVolume), 0.2f);
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::FXVolume), 0.7f);
  // GVolume follows the effects slider: it reads 0.7 here, not the music's 0.2.
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::GVolume), 0.7f);

  // After the restart the music must come back at 0.2. Getting 0.5 would mean the first-run
  // defaults were written over the player's choice.
  h.restart();
  open_menu();
  EXPECT_FLOAT_EQ(slider("MusicSlider").value(), 0.2f);
  EXPECT_FLOAT_EQ(sounds().soundsAudio->volume(), 0.2f);
}

TEST_F(SettingsTest, DamagedStoredVolumesAreRepairedSoThePlayerHearsSound) {
  // `heard` is checked twice: as the volume of the source and as the value the store must hold
  // once the menu has repaired it.
  struct Case {
    float stored, heard;
  };
  // The repair is more than a clamp. Not-a-number and negative values return to the default 0.5,
  // since clamping -3 to 0 would leave the player in silence, while 7 is cut to 1. A stored 0 is a
  // valid choice and stays silent.
  for (const Case& c : {Case{std::numeric_limits<float>::quiet_NaN(), 0.5f},
                        {-3.0f, 0.5f},
                        {7.0f, 1.0f},
                        {0.0f, 0.0f},
                        {0.3f, 0.3f}}) {
    // Marks the first run as done, otherwise the defaults would replace the damaged value before
    // it was read.
    ks::set(h.store(), keys::FirstRun, 1);
    ks::set(h.store(), keys::SVolume, c.stored);
    open_menu();
    EXPECT_FLOAT_EQ(sounds().soundsAudio->volume(), c.heard) << c.stored;
    EXPECT_FLOAT_EQ(ks::get(h.store(), keys::SVolume), c.heard) << c.stored;
  }
}

TEST_F(SettingsTest, AFirstLevelBeforeTheMenuStoresTheDefaultsAndALaterMenuKeepsThem) {
  // The gameplay scene's music starts first on this install.
  ks::set(h.store(), keys::Level, 1);
  // Loads the gameplay scene without going through the menu, so Game_AudioManager is the one that
  // finds no first-run mark and has to store the defaults.
  h.load(2);
  h.frames(2);
  ASSERT_NE(Game_AudioManager::Instance(), nullptr);
  EXPECT_EQ(ks::get(h.store(), keys::FirstRun), 1);
  EXPECT_FLOAT_EQ(Game_AudioManager::Instance()->soundsAudio->volume(), 0.5f);
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::FXVolume), 1.0f);
  open_menu();
  EXPECT_FLOAT_EQ(slider("MusicSlider").value(), 0.5f);
  EXPECT_FLOAT_EQ(slider("EffectsSlider").value(), 1.0f);
}

TEST_F(SettingsTest, TheSoundButtonPausesEverythingAndTwoPressesLeaveItOnAndStored) {
  open_menu();
  open_settings();
  const std::string button = kSettings + "SoundButton";
  // Reads the sprite name afresh on each call, because every press swaps it.
  auto sprite = [&] { return h.object(button)->get_component<ks::Image>()->sprite; };
  EXPECT_EQ(sprite(), "SoundOn");
  click(button);
  // The pause sits on the listener, so it silences all sources together and leaves their volumes
  // alone. The store keeps 0 for off and 1 for on.
  EXPECT_TRUE(h.engine().audio_listener().paused());
  EXPECT_EQ(ks::get(h.store(), keys::SoundOnOrOff), 0);
  EXPECT_EQ(sprite(), "SoundOff");
  click(button);
  EXPECT_FALSE(h.engine().audio_listener().paused());
  EXPECT_EQ(ks::get(h.store(), keys::SoundOnOrOff), 1);
  EXPECT_EQ(sprite(), "SoundOn");
  // Every button clicks on the effect source.
  EXPECT_EQ(sounds().fxAudio->clip(), sounds().buttonClickSound);
  EXPECT_TRUE(sounds().fxAudio->is_playing());
}

TEST_F(SettingsTest, QualityChangesFourSecondsInBehindTheCoverWhichStaysFiveWithoutAReload) {
  open_menu();
  open_settings();
  ks::Renderer& renderer = *h.engine().service<ks::Renderer>();
  auto& dropdown = *h.object(kSettings + "QualityDropdown")->get_component<ks::Dropdown>();
  ASSERT_EQ(dropdown.options(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
  EXPECT_EQ(dropdown.selected_text(), "High");
  // Kept to compare by address at the end: a scene reload would build a new object, so the same
  // pointer shows the scene stayed.
  ks::SceneObject* garage_stand = h.object("PlayerCarPos");
  const std::string cover = ui("LoadingCover");

  // Index 0 is "Low". The times below count from here: 1.0 + 2.9 = 3.9 s is still High, 4.1 s is
  // Low, at 4.95 s the cover is up, and at 6.15 s it is gone.
  dropdown.set_value(0);
  EXPECT_TRUE(h.active(cover));
  // The cover lies over the settings: a finger on the drop-down meets the cover, not the drop-down.
  h.step(1.0);
  const glm::vec2 on_dropdown = ks::screen_rect(dropdown.object()).center();
  ks::SceneObject* pressed = ks::EventSystem::current()->widget_at(on_dropdown);
  ASSERT_NE(pressed, nullptr);
  // The hit may be a child of the cover, so only the start of the path is compared.
  EXPECT_TRUE(pressed->path().starts_with(cover)) << pressed->path();
  h.step(2.9);
  EXPECT_EQ(renderer.quality().name, "High");
  h.step(0.2);
  EXPECT_EQ(renderer.quality().name, "Low");
  // The light count shows that the level's settings reached the renderer, not just its name.
  EXPECT_EQ(renderer.pixel_light_count(), 0);
  h.step(0.85);
  EXPECT_TRUE(h.active(cover));  // its hide starts at 5 s and takes one more second
  h.step(1.2);
  EXPECT_FALSE(h.active(cover));
  EXPECT_EQ(h.object("PlayerCarPos"), garage_stand);  // the same scene: nothing was reloaded
  EXPECT_EQ(h.active_scene(), 1);
}

TEST_F(SettingsTest, AStoredQualityIsKeptAtStartAndAChoiceInTheSettingsReplacesIt) {
  ks::Renderer& renderer = *h.engine().service<ks::Renderer>();
  // A fresh game has none, so a drawn first start would pick one.
  EXPECT_FALSE(quality::apply_stored(h.store(), renderer));
  EXPECT_EQ(renderer.quality().name, "High");
  // What a pick below the cheapest level stores, and the pick's last step.
  quality::store(h.store(), 0, 0.35f);
  ASSERT_TRUE(quality::apply_stored(h.store(), renderer));
  EXPECT_EQ(renderer.quality().name, "Low");
  // The render scale is stored beside the level, so a start can restore a scale finer than the
  // four named levels. The frame scale was left out of the store call and reads back as 1.
  EXPECT_FLOAT_EQ(renderer.quality().render_scale, 0.35f);
  EXPECT_FLOAT_EQ(renderer.quality().frame_scale, 1.0f);
  // With a level already stored, the first pick must not start, or it could replace that choice.
  EXPECT_FALSE(quality::start_first_pick(h.engine(), 0));
  quality::store(h.store(), 0, 0.5f, 0.5f);
  ASSERT_TRUE(quality::apply_stored(h.store(), renderer));
  EXPECT_FLOAT_EQ(renderer.quality().frame_scale, 0.5f);
  // Out of range (a damaged save) is clamped to the levels and scales there are.
  ks::set(h.store(), keys::GraphicsQuality, 9);
  // Each value is limited on its own: level 9 becomes 3, the last one, render scale -3 becomes
  // 0.25 and frame scale 7 becomes 1.
  ks::set(h.store(), keys::RenderScale, -3.0f);
  ks::set(h.store(), keys::FrameScale, 7.0f);
  ASSERT_TRUE(quality::apply_stored(h.store(), renderer));
  EXPECT_EQ(renderer.quality().name, "Ultra");
  EXPECT_FLOAT_EQ(renderer.quality().render_scale, 0.25f);
  EXPECT_FLOAT_EQ(renderer.quality().frame_scale, 1.0f);
  // Goes back to a valid Low with half the frame scale, so that the choice made in the menu below
  // has something to reset.
  quality::store(h.store(), 0, 0.5f, 0.5f);
  ASSERT_TRUE(quality::apply_stored(h.store(), renderer));

  open_menu();
  open_settings();
  auto& dropdown = *h.object(kSettings + "QualityDropdown")->get_component<ks::Dropdown>();
  EXPECT_EQ(dropdown.selected_text(), "Low");
  dropdown.set_value(1);
  // Just past the four seconds after which the quality changes behind the cover.
  h.step(4.2);
  EXPECT_EQ(renderer.quality().name, "Medium");
  // Medium brings its own scale of 0.75, which replaces the stored 0.5 both in the renderer and in
  // the save.
  EXPECT_FLOAT_EQ(renderer.quality().render_scale, 0.75f);
  EXPECT_EQ(ks::get(h.store(), keys::GraphicsQuality), 1);
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::RenderScale), 0.75f);
  // A level chosen by the player draws the whole frame.
  EXPECT_FLOAT_EQ(renderer.quality().frame_scale, 1.0f);
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::FrameScale), 1.0f);
}

TEST_F(SettingsTest, MirrorsFollowTheQualitysBudgetAndSize) {
  open_menu();
  ks::Renderer& renderer = *h.engine().service<ks::Renderer>();
  const std::vector<MirrorReflection*> mirrors = h.engine().find_all<MirrorReflection>();
  ASSERT_EQ(mirrors.size(), 2u);
  // How many surfaces show a reflection this frame, and how many of those at `size` times their own.
  const auto reflecting = [&](float size) {
    int shown = 0, sized = 0;
    for (MirrorReflection* m : mirrors) {
      const auto& pass = m->object().get_component<ks::MeshRenderer>()->shared_materials()[1];
      if (!pass->texture_ptr("_ReflectionTex")) continue;
      ++shown;
      sized +=
          m->reflection_texture()->width() == static_cast<int>(static_cast<float>(m->m_TextureSize) * size);
    }
    return std::pair{shown, sized};
  };
  // Lets the mirrors draw before they are counted; the same wait follows each change of level
  // below.
  h.frames(2);
  EXPECT_EQ(reflecting(1.0f), std::pair(2, 2));
  renderer.set_quality_level(1);  // Medium: one reflection a frame, at half size
  h.frames(2);
  EXPECT_EQ(reflecting(0.5f), std::pair(1, 1));
  renderer.set_quality_level(0);  // Low: none
  h.frames(2);
  // Only the first number is compared, since a size means nothing when no mirror shows a
  // reflection.
  EXPECT_EQ(reflecting(0.5f).first, 0);
  renderer.set_quality_level(3);  // Ultra: both, twice the size
  h.frames(2);
  EXPECT_EQ(reflecting(2.0f), std::pair(2, 2));
}

TEST_F(SettingsTest, EnergyShowsEightIconsFourSecondsInAndStampsTheTime) {
  ks::set(h.store(), keys::EnergyValue, 3);
  // Capture has to be on before the menu opens, or the early lines of the sequence checked below
  // could be missed.
  h.engine().log().set_capture(true);
  open_menu();
  // The stored 3 is raised to 8 as the menu opens, well before the icons appear.
  EXPECT_EQ(ks::get(h.store(), keys::EnergyValue), 8);
  const std::string row = ui("UpperBar/EnergyBar/Energy");
  // Stops at 3.9 s, where neither the icons nor the time stamp may be there yet; the next step
  // crosses 4 s.
  h.step(3.9);
  EXPECT_FALSE(h.active(row + "1"));
  EXPECT_TRUE(ks::get(h.store(), keys::Time).empty());
  h.step(0.2);
  // The row holds twelve icons, of which 1 to 8 must be on and 9 to 12 off.
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(h.active(row + std::to_string(i)), i <= 8) << i;
  const std::string time = ks::get(h.store(), keys::Time);
  // Only the shape of the stamp is checked, since its value depends on the clock.
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << time;

  std::vector<std::string> lines;
  // Keeps just the three texts of interest, so other log lines cannot disturb the comparison,
  // while order and number still have to match exactly.
  for (const auto& l : h.engine().log().captured())
    if (l.text == "8" || l.text == "spriteactive" || l.text == "energyGainStarted") lines.push_back(l.text);
  std::vector<std::string> want{"8"};
  want.insert(want.end(), 8, "spriteactive");
  want.emplace_back("energyGainStarted");
  EXPECT_EQ(lines, want);
  EXPECT_EQ(ks::get(h.store(), keys::BestTime(1)), 0.0f);  // "Time1" is another key
}

TEST_F(SettingsTest, StarsChooseBetweenTheStorePageAndAPercentEncodedFeedbackMail) {
  record_urls();
  open_menu();
  open_settings();
  click(kSettings + "RateButton");
  h.step(1.0);
  auto& rate = *h.object(ui("RatePanel"))->get_component<RatePanel>();
  auto sprite = [&](const char* star) { return h.object(kRate + star)->get_component<ks::Image>()->sprite; };
  // Neither button works until a star is chosen. Two stars then enable only the feedback, four
  // only the store page.
  EXPECT_FALSE(rate.Rate->interactable);
  EXPECT_FALSE(rate.Feedback->interactable);
  click(kRate + "TwoStars");
  EXPECT_TRUE(rate.Feedback->interactable);
  EXPECT_FALSE(rate.Rate->interactable);
  click(kRate + "FourStars");
  EXPECT_EQ(sprite("ThreeStars"), "Star");
  EXPECT_EQ(sprite("FourStars"), "Star");
  EXPECT_EQ(sprite("FiveStars"), "StarOutline");
  EXPECT_TRUE(rate.Rate->interactable);
  EXPECT_FALSE(rate.Feedback->interactable);
  // The click reports failure because the button is disabled at four stars.
  EXPECT_FALSE(h.click(kRate + "FeedbackButton"));

  h.engine().time().set_time_scale(1e-5f);  // shown over a paused scene
  click(kRate + "RateButton");
  // Going to the store page also puts the time scale back to 1.
  EXPECT_EQ(h.engine().time().time_scale(), 1.0f);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://store.kickstand.games/store/apps/details?id=com.kickstand.game");

  // The handlers are called directly here. Three stars is the highest rating that this test sends
  // by mail, and the number appears in the body.
  rate.OnClickThree();
  rate.onClickFeedback();
  ASSERT_EQ(opened.size(), 2u);
  // Spaces become %20, colons %3A and line breaks %0A, so subject and body each stay a single
  // query value.
  EXPECT_EQ(
      opened[1],
      "mailto:support@kickstand.games?subject=Kickstand%20feedback&body=Rating%3A%203%20of%205%20stars%0A"
      "Version%3A%200.1.0%0A%0A");
  // A support address that could add its own header or recipient is refused.
  rate.supportEmail = "help@kickstand.games?bcc=x@y";
  // Refusing means that nothing is opened at all, so the count stays at 2.
  rate.onClickFeedback();
  EXPECT_EQ(opened.size(), 2u);
  rate.onClickLater();
  // Gives the panel time to finish its hide before it is checked as inactive.
  h.step(1.2);
  EXPECT_FALSE(h.active(ui("RatePanel")));
}

TEST_F(SettingsTest, ShareCopiesTheLinkAndSaysSoAndAnOptOutIsLogged) {
  std::vector<std::string> shared;
  // Captures the local `shared` by reference; the second sharer set below takes its place before
  // the test ends.
  h.engine().app().set_sharer([&](const std::string& subject, const std::string& text) {
    shared.push_back(subject + "|" + text);
    return true;
  });
  open_menu();
  open_settings();
  click(kSettings + "ShareButton");
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0], "Kickstand|https://store.kickstand.games/store/apps/details?id=com.kickstand.game");
  EXPECT_TRUE(h.active(kSettings + "ShareMessage"));
  EXPECT_EQ(h.text(kSettings + "ShareMessage"), "Link copied to the clipboard");
  h.step(3.2);
  EXPECT_FALSE(h.active(kSettings + "ShareMessage"));

  // A sharer that returns false stands for a platform that cannot copy, and the message has to say
  // so instead of claiming success.
  h.engine().app().set_sharer([](const std::string&, const std::string&) { return false; });
  click(kSettings + "ShareButton");
  EXPECT_EQ(h.text(kSettings + "ShareMessage"), "Could not copy the link here");

  h.engine().log().set_capture(true);
  auto* privacy = h.find<PrivacyController>();
  ASSERT_NE(privacy, nullptr);
  // The false call comes first: once the line is in the captured log, its absence could no longer
  // be checked.
  privacy->OnOptOut(false);
  EXPECT_FALSE(h.engine().log().has_line("Player has opted-out of personal data collection."));
  privacy->OnOptOut(true);
  EXPECT_TRUE(h.engine().log().has_line("Player has opted-out of personal data collection."));
}

TEST_F(SettingsTest, ThePanelAnimatorKnowsTheMenusSeventeenPanelsAndMovesTheThemesAndPrivacy) {
  ks::set(h.store(), keys::Privacy, 1);
  open_menu();
  const UIAnimator& a = *UIAnimator::Instance();
  // Pairs the address of each reference with the object it must point to. The two names often
  // differ, as with scificLevelPanel and MachineLevelsPanel, so a wrong link would not show from
  // the field name alone.
  const std::pair<const ks::Ref<ks::SceneObject>*, const char*> panels[] = {
      {&a.loadingPanel, "LoadingCover"},
      {&a.privacyPanel, "PrivacyPanel"},
      {&a.withdrawConsentPanel, "WithdrawConsentPanel"},
      {&a.currencyPurchasePanel, "FreeCoinsPanel"},
      {&a.outOfCashPanel, "OutOfCoinsPanel"},
      {&a.mainPanel, "MainPanel"},
      {&a.creditsPanel, "CreditsPanel"},
      {&a.giftsPanel, "1stTimeReward"},
      {&a.garagePanel, "GaragePanel"},
      {&a.modePanel, "ModePanel"},
      {&a.speedLevelPanel, "SpeedLevelsPanel"},
      {&a.stuntLevelPanel, "StuntLevelsPanel"},
      {&a.scificLevelPanel, "MachineLevelsPanel"},
      {&a.LavaLevelPanel, "LavaLevelsPanel"},
      {&a.BonusLevelPanel, "BonusLevelsPanel"},
      {&a.levelPanel, "LevelsPanel"},
      {&a.setingsPanel, "SettingsPanel"}};
  for (const auto& [field, name] : panels) {
    // Stops the test on an unset reference before the next line follows it.
    ASSERT_TRUE(*field) << name;
    EXPECT_EQ((*field)->path(), ui(name));
  }

  // The grid's Themes button, then a theme: each panel comes in a second after the last one starts out.
  h.step(0.6);
  click(ui("MainPanel/PlayButton"));
  h.step(1.2);
  click(ui("LevelsPanel/ThemesButton"));
  h.step(1.5);
  EXPECT_TRUE(shown(ui("ModePanel")));
  EXPECT_FALSE(shown(ui("LevelsPanel")));
  click(ui("ModePanel/LavaButton"));
  h.step(2.5);
  EXPECT_FALSE(shown(ui("ModePanel")));
  EXPECT_TRUE(shown(ui("LavaLevelsPanel")));
  EXPECT_EQ(h.text(ui("LavaLevelsPanel/Level15/Number")), "15");
  // Its cards are the level grid's: an open level starts its loading.
  ks::set(h.store(), keys::LevelPassed, 15);
  // Leaves the panel and opens it again after the stored progress changed, so the cards are shown
  // with level 15 open before one is pressed.
  click(ui("LavaLevelsPanel/BackButton"));
  h.step(2.5);
  click(ui("ModePanel/LavaButton"));
  h.step(2.5);
  click(ui("LavaLevelsPanel/Level15"));
  // Pressing the card stores its level number and brings up the loading panel.
  EXPECT_EQ(ks::get(h.store(), keys::Level), 15);
  EXPECT_TRUE(shown(ui("LevelLoadingPanel")));

  // Privacy, and taking the acceptance back: the game starts over at its privacy screen.
  h.restart();
  open_menu();
  open_settings();
  click(kSettings + "PrivacyButton");
  h.step(2.5);
  EXPECT_TRUE(shown(ui("PrivacyPanel")));
  EXPECT_FALSE(shown(ui("SettingsPanel")));
  click(ui("PrivacyPanel/WithdrawButton"));
  h.step(2.5);
  EXPECT_TRUE(shown(ui("WithdrawConsentPanel")));
  click(ui("WithdrawConsentPanel/YesButton"));
  // Three frames are enough, as the Yes button loads scene 0 without waiting for a panel to move
  // out.
  h.frames(3);
  EXPECT_EQ(ks::get(h.store(), keys::Privacy), 0);
  EXPECT_EQ(h.active_scene(), 0);
}

}  // namespace

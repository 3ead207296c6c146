/*
 * Puts together the settings dialog and the panels reached from it, then connects their buttons to
 * the components that act on them. A move between panels is built from separate click handlers on
 * one button, one sending the old panel out and another bringing the next in. UIManager moves
 * panels it is handed, while UIAnimator moves the about and privacy panels by a direction word,
 * "in" or "out", and so must be given its panels first. Sliders and the drop-down report changes
 * to components that hold references to them. The click sound is added last, by walking over the
 * finished buttons.
 */
#include "scenes/settings_menu.h"

#include <array>
#include <string>

#include "engine/app/app.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/panel_tween.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widget_group.h"
#include "scenes/game_links.h"
#include "scenes/ui_kit.h"
#include "src/ads/gdpr_compliance.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/economy_system.h"
#include "src/menus/exit_game.h"
#include "src/menus/privacy_controller.h"
#include "src/menus/rate.h"
#include "src/menus/rate_panel.h"
#include "src/menus/settings.h"
#include "src/menus/share_script.h"
#include "src/menus/sound.h"
#include "src/menus/sound_manager.h"
#include "src/ui/ui_animator.h"
#include "src/ui/ui_fader.h"
#include "src/ui/ui_manager.h"

namespace menu_settings {

namespace {

using kit::centered;
using Obj = ks::Ref<ks::SceneObject>;

constexpr glm::vec4 kStarGold{1.0f, 0.8f, 0.1f, 1.0f};
constexpr glm::vec4 kSecondary{0.16f, 0.22f, 0.34f, 0.95f};
constexpr glm::vec4 kEnergyLit{0.45f, 0.95f, 0.35f, 1.0f};
constexpr glm::vec4 kEnergyDim{0.3f, 0.33f, 0.4f, 0.6f};

// Adds just the arriving half of a panel change; the caller pairs it with whatever sends the old
// panel away. The handler keeps a Ref to the panel, not the C++ reference, which the closure would
// outlive.
void panel_in(UIManager& ui, ks::Button& button, ks::SceneObject& panel) {
  kit::on_click(button, "UIManager.PanelAnimIn(" + panel.name() + ")",
                kit::bind(ui, [p = Obj(panel)](UIManager& u) { u.PanelAnimIn(p); }));
}

void panel_out(UIManager& ui, ks::Button& button, ks::SceneObject& panel) {
  kit::on_click(button, "UIManager.PanelAnimOut(" + panel.name() + ")",
                kit::bind(ui, [p = Obj(panel)](UIManager& u) { u.PanelAnimOut(p); }));
}

// The box is 320 wide around x = -400, so it runs from -560 to -240. With the text aligned left,
// every caption starts at -560 and ends short of the sliders, whose left edge is 120 - 300 = -180.
ks::Text& caption(ks::SceneObject& parent, const char* name, const char* content, float y) {
  ks::Text& t = kit::text(parent, name, content, centered({-400, y}, {320, 70}), 44);
  t.alignment = ks::TextAlign::Left;
  return t;
}

// Relies on kit::button putting an Image on the button's own object: the pointer is used without a
// test.
ks::Button& secondary(ks::SceneObject& parent, const char* name, const char* label, kit::Place place) {
  ks::Button& b = kit::button(parent, name, label, place);
  b.object().get_component<ks::Image>()->color = kSecondary;
  return b;
}

// A drop-down: a light field with the choice on the left and an arrow, drawn by the drop-down itself.
ks::Dropdown& dropdown(ks::SceneObject& parent, const char* name, kit::Place place) {
  ks::SceneObject& o = parent.scene().create_object(name, &parent);
  o.add_component<ks::UiRect>().set(place.anchor_min, place.anchor_max, {0.5f, 0.5f}, place.position,
                                    place.size);
  return o.add_component<ks::Dropdown>();
}

// Every button under `root`, depth first.
template <class F>
void each_button(ks::SceneObject& root, const F& f) {
  // The root itself is tested before its children. Nothing here looks at whether an object is
  // active, so buttons on hidden panels are reached too. Children are read by index during the
  // walk, so `f` must not add or remove any.
  if (auto* b = root.get_component<ks::Button>()) f(*b);
  for (std::size_t i = 0; i < root.child_count(); ++i) each_button(root.child(i), f);
}

// The panel is handed back so that the caller can wire the button that opens it. Its three lower
// buttons lead back to `settings`, which therefore has to exist already.
ks::SceneObject& build_rate_panel(UIManager& ui, ks::SceneObject& canvas, ks::SceneObject& settings) {
  ks::SceneObject& panel = kit::panel(canvas, "RatePanel", kit::kDialog);
  kit::text(panel, "Title", "Enjoying Kickstand?", centered({0, -250}, {1100, 110}), 72);
  kit::text(panel, "Message", "Tap the stars to rate your rides", centered({0, -160}, {1100, 70}), 44);
  auto& rate = panel.add_component<RatePanel>();
  rate.thisPanel = panel;
  rate.storeAddress = links::kStoreAddress;
  rate.storeIdentifier = std::string(ks::App::identifier());
  rate.supportEmail = links::kSupportEmail;
  // Names, handlers, slots and labels run in parallel, so an entry moved in one must move in all
  // four. For k = 2 the star is "ThreeStars" at x = -300 + 300 = 0, its click calls OnClickThree,
  // and it is stored in rate.three.
  const std::array<const char*, 5> names{"OneStar", "TwoStars", "ThreeStars", "FourStars", "FiveStars"};
  const std::array<void (RatePanel::*)(), 5> handlers{&RatePanel::OnClickOne, &RatePanel::OnClickTwo,
                                                      &RatePanel::OnClickThree, &RatePanel::OnClickFour,
                                                      &RatePanel::OnClickFive};
  std::array<ks::Ref<ks::Button>*, 5> slots{&rate.one, &rate.two, &rate.three, &rate.four, &rate.five};
  const std::array<const char*, 5> labels{"OnClickOne", "OnClickTwo", "OnClickThree", "OnClickFour",
                                          "OnClickFive"};
  for (std::size_t k = 0; k < names.size(); ++k) {
    ks::Button& star = kit::button(panel, names[k], "",
                                   centered({-300.0f + 150.0f * static_cast<float>(k), -20.0f}, {130, 130}));
    auto* image = star.object().get_component<ks::Image>();
    image->color = kStarGold;
    image->sprite = rate.NormalSprite;
    // The member pointer is copied into the closure because the handlers array is local and gone
    // by the time a star is clicked.
    kit::on_click(star, std::string("RatePanel.") + labels[k],
                  kit::bind(rate, [h = handlers[k]](RatePanel& r) { (r.*h)(); }));
    *slots[k] = star;
  }
  ks::Button& store = kit::button(panel, "RateButton", "Rate", centered({-340, 200}, {300, 100}));
  ks::Button& mail = secondary(panel, "FeedbackButton", "Feedback", centered({0, 200}, {300, 100}));
  ks::Button& later = secondary(panel, "LaterButton", "Later", centered({340, 200}, {300, 100}));
  // Nothing to send before a star is picked.
  store.interactable = false;
  mail.interactable = false;
  rate.Rate = store;
  rate.Feedback = mail;
  kit::on_click(store, "RatePanel.onClickRate", kit::bind(rate, [](RatePanel& r) { r.onClickRate(); }));
  kit::on_click(mail, "RatePanel.onClickFeedback",
                kit::bind(rate, [](RatePanel& r) { r.onClickFeedback(); }));
  kit::on_click(later, "RatePanel.onClickLater", kit::bind(rate, [](RatePanel& r) { r.onClickLater(); }));
  // Each of the three also brings the settings back, since the button that opened this prompt sent
  // them out. Only that return is wired here; RatePanel has its own panel through thisPanel.
  for (ks::Button* b : {&store, &mail, &later}) panel_in(ui, *b, settings);
  return panel;
}

// Has no way out of its own: the caller adds the Back button, which needs the UI manager and the
// animator that this function is not given.
ks::SceneObject& build_credits_panel(ks::SceneObject& canvas) {
  ks::SceneObject& panel = kit::panel(canvas, "CreditsPanel", kit::kDialog);
  kit::text(panel, "Title", "About Kickstand", centered({0, -250}, {1100, 110}), 72);
  kit::text(panel, "Version", "Version " + std::string(ks::App::version()), centered({0, -150}, {1100, 60}),
            40)
      .color = {1.0f, 0.78f, 0.5f, 1.0f};
  kit::text(panel, "Credits",
            "Physics by Bullet, the saved game in SQLite, window and input through SDL2, sound through "
            "OpenAL, text in DejaVu Sans. Every sound and picture is made by the game itself.",
            centered({0, 0}, {1100, 200}), 40);
  return panel;
}

// Nothing ties `handler` to `move`, so the caller must pass the name that matches the member
// pointer. With "PrivacyAnimator" and "out" the label becomes "UIAnimator.PrivacyAnimator(out)"
// and the click calls PrivacyAnimator("out"). The direction is kept as a string in the closure
// because the method takes one.
void animate(ks::Button& button, UIAnimator& animator, const char* handler,
             void (UIAnimator::*move)(const std::string&), const char* direction) {
  kit::on_click(button, std::string("UIAnimator.") + handler + "(" + direction + ")",
                kit::bind(animator, [move, d = std::string(direction)](UIAnimator& a) { (a.*move)(d); }));
}

// What the game keeps and shows, the policy's address, and the way to take the acceptance back (a
// question first: the game starts over at its privacy screen).
void build_privacy_panels(ks::Engine& engine, UIManager& ui, UIAnimator& animator, ks::SceneObject& canvas,
                          ks::SceneObject& settings) {
  ks::SceneObject& privacy = kit::panel(canvas, "PrivacyPanel", kit::kDialog);
  kit::text(privacy, "Title", "Privacy", centered({0, -270}, {1100, 110}), 72);
  kit::text(privacy, "Message",
            "Your progress stays on this device. The ads come from two ad "
            "networks; the privacy policy says what they collect and why.",
            centered({0, -110}, {1200, 150}), 40);
  ks::Button& policy = secondary(privacy, "PolicyButton", "Privacy policy", centered({-260, 60}, {460, 100}));
  kit::on_click(policy, std::string("UIManager.OpenURL(") + links::kPrivacyPolicy + ")",
                kit::bind(ui, [](UIManager& u) { u.OpenURL(links::kPrivacyPolicy); }));
  // Enabled from the stored answer as it stands while the menu is being built; nothing in this
  // function updates it afterwards.
  ks::Button& withdraw =
      secondary(privacy, "WithdrawButton", "Withdraw consent", centered({260, 60}, {460, 100}));
  // Only an acceptance can be taken back.
  withdraw.interactable = ks::get(engine.store(), keys::Privacy) == 1;
  ks::Button& back = kit::button(privacy, "BackButton", "Back", centered({0, 240}, {340, 100}));
  animate(back, animator, "PrivacyAnimator", &UIAnimator::PrivacyAnimator, "out");
  // Two movers share this button: the animator takes the privacy panel out and the UI manager
  // brings the settings in.
  panel_in(ui, back, settings);

  ks::SceneObject& question = kit::panel(canvas, "WithdrawConsentPanel", kit::kDialog);
  kit::text(question, "Title", "Withdraw consent?", centered({0, -240}, {1100, 110}), 72);
  kit::text(question, "Message",
            "Kickstand forgets your answer and asks again on its "
            "privacy screen. Your progress and coins stay.",
            centered({0, -80}, {1200, 150}), 40);
  ks::Button& yes = kit::button(question, "YesButton", "Withdraw", centered({-250, 150}, {400, 110}));
  // This closure holds the engine by plain reference, with no Ref to test, so the engine must
  // outlive the button.
  kit::on_click(yes, "GDPRCompliance.ConsentWithDrawn",
                [&engine] { GDPRCompliance::withdraw_consent(engine); });
  ks::Button& keep = secondary(question, "KeepButton", "Keep", centered({250, 150}, {400, 110}));
  // Keep and Withdraw consent are mirror images: Keep sends the question out and the privacy panel
  // in, Withdraw consent does the reverse. A change to one pair needs the same change in the
  // other.
  animate(keep, animator, "ConsentAnimator", &UIAnimator::ConsentAnimator, "out");
  animate(keep, animator, "PrivacyAnimator", &UIAnimator::PrivacyAnimator, "in");
  animate(withdraw, animator, "PrivacyAnimator", &UIAnimator::PrivacyAnimator, "out");
  animate(withdraw, animator, "ConsentAnimator", &UIAnimator::ConsentAnimator, "in");

  // The handlers above carry a direction but no panel, so the animator needs both of these before
  // the first click.
  animator.privacyPanel = privacy;
  animator.withdrawConsentPanel = question;
}

// Each icon is a pair at the same spot: a dim slot that stays, and a bright copy that is switched
// on over it. Entry i of energySprites is the bright copy of icon i, though the object names count
// from 1.
void build_energy_row(ks::SceneObject& upper_bar) {
  ks::SceneObject& row = upper_bar.scene().create_object("EnergyBar", &upper_bar);
  row.add_component<ks::UiRect>().set({0, 0}, {0, 0}, {0.5f, 0.5f}, {330, 60}, {620, 70});
  auto& energy = row.add_component<EconomySystem>();
  for (int i = 0; i < EconomySystem::kIcons; ++i) {
    // Icons are 50 apart and 44 wide, which leaves a gap of 6: the first is centred at -275, the
    // second at -225.
    const glm::vec2 at{-275.0f + 50.0f * static_cast<float>(i), 0.0f};
    kit::image(row, "EnergySlot" + std::to_string(i + 1), kEnergyDim, centered(at, {44, 52})).sprite =
        "Energy";
    ks::Image& lit = kit::image(row, "Energy" + std::to_string(i + 1), kEnergyLit, centered(at, {44, 52}));
    lit.sprite = "Energy";
    lit.object().set_active(false);  // lit by the energy check
    energy.energySprites.emplace_back(lit.object());
  }
}

}  // namespace

void build(ks::Scene& scene, UIManager& ui, UIAnimator& animator, ks::SceneObject& canvas,
           ks::SceneObject& main, ks::SceneObject& upper_bar, ks::Button& open_button) {
  ks::Engine& engine = scene.engine();

  // --- the settings panel ---
  ks::SceneObject& settings = kit::panel(canvas, "SettingsPanel", kit::kDialog);
  // Offsets are measured from the panel's centre and grow downwards: the title is at -285, the
  // rows run from -170 to 110, and the buttons sit at 240.
  kit::text(settings, "Title", "Settings", centered({0, -285}, {1000, 100}), 72);
  caption(settings, "MusicCaption", "Music", -170);
  ks::Slider& music = kit::slider(settings, "MusicSlider", centered({120, -170}, {600, 44}), true);
  caption(settings, "EffectsCaption", "Effects", -80);
  ks::Slider& effects = kit::slider(settings, "EffectsSlider", centered({120, -80}, {600, 44}), true);
  caption(settings, "SoundCaption", "Sound", 15);
  ks::Button& sound_button = kit::button(settings, "SoundButton", "", centered({-135, 15}, {90, 90}));
  sound_button.object().get_component<ks::Image>()->color = glm::vec4(1.0f);
  caption(settings, "GraphicsCaption", "Graphics", 110);
  ks::Dropdown& quality = dropdown(settings, "QualityDropdown", centered({120, 110}, {600, 80}));

  // The five centres are 245 apart, so buttons 225 wide leave gaps of 20 and the row spans -602.5
  // to 602.5.
  constexpr glm::vec2 kRowButton{225, 90};
  ks::Button& rate_button = kit::button(settings, "RateButton", "Rate us", centered({-490, 240}, kRowButton));
  rate_button.object().add_component<Rate>();
  ks::Button& share_button = secondary(settings, "ShareButton", "Share", centered({-245, 240}, kRowButton));
  ks::Button& privacy_button =
      secondary(settings, "PrivacyButton", "Privacy", centered({0, 240}, kRowButton));
  ks::Button& about = secondary(settings, "AboutButton", "About", centered({245, 240}, kRowButton));
  ks::Button& back = kit::button(settings, "BackButton", "Back", centered({490, 240}, kRowButton));
  ks::Text& shared = kit::text(settings, "ShareMessage", "", centered({0, 322}, {1100, 60}), 42);
  shared.color = {1.0f, 0.78f, 0.5f, 1.0f};
  shared.object().set_active(false);
  // The line fades in and out rather than blinking.
  auto& shared_group = shared.object().add_component<ks::WidgetGroup>();
  shared_group.alpha = 0.0f;
  // Taps go through the line to whatever lies beneath, even while it is visible.
  shared_group.blocks_raycasts = false;
  // The fader sits on the panel rather than on the message, whose object starts inactive.
  auto& fader = settings.add_component<UIFader>();

  // The privacy options button is the main panel's (the consent module enables it); this hears opt-outs.
  settings.add_component<PrivacyController>();

  auto& share = share_button.object().add_component<ShareScript>();
  share.gameName = std::string(ks::App::product_name());
  share.gameLink = links::store_page();
  share.shareMessage = shared;
  share.messageFader = fader;
  share.messageGroup = shared_group;
  kit::on_click(share_button, "ShareScript.shareText",
                kit::bind(share, [](ShareScript& s) { s.shareText(); }));

  auto& sound = sound_button.object().add_component<Sound>();
  sound.soundButton = sound_button;
  kit::on_click(sound_button, "Sound.SoundOnOffSprite",
                kit::bind(sound, [](Sound& s) { s.SoundOnOffSprite(); }));

  auto& quality_settings = scene.create_object("Settings").add_component<Settings>();
  quality_settings.qualitydropDown = quality;
  // The new value is dropped: ChangeQualitySettings takes no argument, and Settings already holds
  // the drop-down itself. The Ref is tested in case the component has gone before the drop-down.
  quality.on_value_changed.subscribe(&quality_settings, [s = ks::Ref<Settings>(&quality_settings)](int) {
    if (s) s->ChangeQualitySettings();
  });

  // --- the rating prompt and the about page ---
  ks::SceneObject& rate = build_rate_panel(ui, canvas, settings);
  ks::SceneObject& credits = build_credits_panel(canvas);
  ks::Button& credits_back = kit::button(credits, "BackButton", "Back", centered({0, 220}, {380, 110}));

  // The about and privacy moves go through the animator, so it is given its panels before those
  // buttons are wired. The remaining two are set inside build_privacy_panels.
  animator.setingsPanel = settings;
  animator.creditsPanel = credits;
  build_privacy_panels(engine, ui, animator, canvas, settings);

  // --- wiring ---
  panel_out(ui, open_button, main);
  // Opening sends `main` out and the settings in, and Back does the opposite. Dropping one half of
  // such a pair would leave both panels up, or neither.
  panel_in(ui, open_button, settings);
  panel_out(ui, back, settings);
  panel_in(ui, back, main);
  panel_out(ui, rate_button, settings);
  // The way back from the prompt is not among these lines: build_rate_panel put it on the prompt's
  // own buttons.
  panel_in(ui, rate_button, rate);
  // The about page comes in as the settings have gone: the animator's one-second wait.
  panel_out(ui, about, settings);
  kit::on_click(about, "UIAnimator.InfoAnimator(in)",
                kit::bind(animator, [](UIAnimator& a) { a.InfoAnimator("in"); }));
  kit::on_click(credits_back, "UIAnimator.InfoAnimator(out)",
                kit::bind(animator, [](UIAnimator& a) { a.InfoAnimator("out"); }));
  panel_in(ui, credits_back, settings);
  panel_out(ui, privacy_button, settings);
  kit::on_click(privacy_button, "UIAnimator.PrivacyAnimator(in)",
                kit::bind(animator, [](UIAnimator& a) { a.PrivacyAnimator("in"); }));

  // Found by name, so the quit panel must already be on the canvas; if it is not, ExitGame is
  // simply not added.
  if (ks::SceneObject* quit = canvas.find_child("QuitPanel")) quit->add_component<ExitGame>();

  build_energy_row(upper_bar);

  // --- the menu's music and clicks ---
  ks::SceneObject& audio = scene.create_object("SoundManager");
  // May be null. The sources and SoundManager are still created and wired then, just without
  // clips.
  auto* bank = engine.service<ks::SoundBank>();
  auto& music_source = scene.create_object("MenuMusic", &audio).add_component<ks::AudioSource>();
  auto& click_source = scene.create_object("ClickFX", &audio).add_component<ks::AudioSource>();
  auto& sounds = audio.add_component<SoundManager>();
  sounds.soundVolume = music;
  sounds.fxVolume = effects;
  // Music and clicks have a source each, so a click can play without replacing the music.
  sounds.soundsAudio = music_source;
  sounds.fxAudio = click_source;
  if (bank) {
    sounds.musicClip = bank->get("menu_music");
    sounds.buttonClickSound = bank->get("click");
  }
  // "GVolume" follows the effect slider too.
  effects.on_value_changed.subscribe(&sounds, [s = ks::Ref<SoundManager>(&sounds)](float) {
    if (s) s->GMusicVolumeValueCheck();
  });
  // Must stay after everything that creates buttons, since one added later would get no click
  // sound. It adds to the handlers already on each button and also covers panels that other code
  // put on this canvas. The outer closure may hold `sounds` by reference because it lives only for
  // the walk; the lasting handler is made by kit::bind.
  each_button(canvas, [&sounds](ks::Button& b) {
    kit::on_click(b, "SoundManager.SoundButtonPress",
                  kit::bind(sounds, [](SoundManager& s) { s.SoundButtonPress(); }));
  });
}

}  // namespace menu_settings

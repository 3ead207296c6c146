/*
 * Builds the classic main menu: a sidebar of buttons beside a showroom bike, a mode panel with a
 * purchase question, and a loading screen. MainMenuController receives the widgets and panels and
 * handles most presses. Two paths bypass it: Back saves the music position and loads a scene by
 * index, and the showcase button works with a SceneDealer that splits loading from entering. The
 * showroom itself is not built directly but handed to the Initializer as a callback.
 */
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "scenes/bike_model.h"
#include "scenes/classic_kit.h"
#include "scenes/game_links.h"
#include "scenes/older_scenes.h"
#include "scenes/rider_model.h"
#include "src/menus/initializer.h"
#include "src/menus/main_menu_controller.h"
#include "src/menus/menu_manager.h"
#include "src/menus/scene_dealer.h"

namespace {
using kit::centered;
using kit::top_left;
using kit::top_right;
using MM = MainMenuController;
}  // namespace

ks::SceneBuild build_main_menu_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  scene.create_object("MenuManager").add_component<MenuManager>();
  // The persistent root: the showroom with its props, made afresh by the Initializer on each visit.
  scene.create_object("Initializer").add_component<Initializer>().mainParent = [](ks::SceneObject& root) {
    ks::SceneObject& stand = classic::showroom(root);
    build_bike_model(stand, 1);
    build_rider_model(stand, 1);
  };
  // The camera is made in the scene itself and not under the Initializer's root.
  classic::showroom_camera(scene, {-2.2f, 2.2f, -7.0f}, {12.0f, 0.0f, 0.0f});

  ks::SceneObject& canvas = kit::canvas(scene, "MainMenuCanvas");
  auto& menu = scene.create_object("MainMenuController").add_component<MM>();
  menu.storeAddress = links::kStoreAddress;
  // The controller gets the source because the music's position is carried over; the Back handler
  // below reads it from this field.
  menu.BGMusic = &classic::music(scene);

  ks::SceneObject& main = classic::panel(canvas, "MainMenu", kit::kClear);
  // The first panel the player sees, so it is switched on explicitly; the other panels are not
  // switched on by this builder.
  main.set_active(true);
  // The strip is 760 wide and centred 380 from the left edge, so it covers 0 to 760. It is
  // decoration, so it takes no raycasts.
  kit::image(main, "Sidebar", {0.02f, 0.03f, 0.07f, 0.72f}, {{0, 0}, {0, 1}, {380, 0}, {760, 0}})
      .raycast_target = false;
  kit::title(main, "Title", "CLASSIC", centered({-580, -330}, {700, 140}), 110);
  menu.Score = &kit::text(main, "ScoreText", "$ : 0", centered({-580, -230}, {600, 70}), 52);
  classic::button(main, "PlayButton", "Play", centered({-580, -120}, {520, 120}), menu, "Play",
                  [](MM& m) { m.Play(); });
  // The paired buttons are 260 wide at -710 and -450, so together they span -840 to -320, exactly
  // the width of the Play button above.
  classic::button(main, "RateUsButton", "Rate us", centered({-710, 10}, {260, 95}), menu, "RateUs",
                  [](MM& m) { m.RateUs(); });
  classic::button(main, "MoreGamesButton", "More games", centered({-450, 10}, {260, 95}), menu, "MoreGames",
                  [](MM& m) { m.MoreGames(); });
  classic::button(main, "AD1Button", "Ridge Run", centered({-710, 115}, {260, 95}), menu, "AD1",
                  [](MM& m) { m.AD1(); });
  classic::button(main, "AD2Button", "Canyon Dash", centered({-450, 115}, {260, 95}), menu, "AD2",
                  [](MM& m) { m.AD2(); });
  // The label tells the present state and the press changes it, so "Sound: on" calls TurnSoundOff.
  // Both buttons share one rectangle, and only one should be active at a time.
  ks::Button& on = classic::button(main, "SoundOn", "Sound: on", centered({-580, 220}, {520, 95}), menu,
                                   "TurnSoundOff", [](MM& m) { m.TurnSoundOff(); });
  ks::Button& off = classic::button(main, "SoundOff", "Sound: off", centered({-580, 220}, {520, 95}), menu,
                                    "TurnSoundOn", [](MM& m) { m.TurnSoundOn(); });
  // The menu starts out showing sound as on until the controller decides otherwise.
  off.object().set_active(false);
  menu.SoundOn = &on.object();
  menu.SoundOff = &off.object();
  classic::button(main, "QuitButton", "Quit", centered({-710, 330}, {260, 95}), menu, "Quit",
                  [](MM& m) { m.Quit(); });
  // Back to the game's own menu (the menu scene, build index 1).
  ks::Button& back = kit::button(main, "BackButton", "Back", centered({-450, 330}, {260, 95}));
  // The position is saved before the load is asked for, while the music source still belongs to a
  // live scene. If the controller is already gone the saving is skipped, but the load still
  // happens.
  kit::on_click(back, "SceneManager.LoadScene(1)", [&engine = scene.engine(), m = ks::Ref<MM>(&menu)] {
    if (m) MM::save_music_position(m->BGMusic);
    engine.scenes().load(1);
  });
  // The showcase behind a held load: the scene builds while the button's prompt waits for the player.
  ks::Button& showcase = kit::button(main, "ShowcaseButton", "Showcase", top_right({-200, 70}, {320, 100}));
  // The dealer lives on the showcase button's own object and gets that button and a text line for
  // its prompt. It has to exist before Continue, whose handler is bound to it.
  auto& dealer = showcase.object().add_component<SceneDealer>();
  dealer.m_Button = &showcase;
  dealer.m_Text = &kit::text(main, "ShowcaseText", "", top_right({-480, 160}, {900, 60}), 36);
  // The second half of the held load: this press lets the waiting scene go ahead.
  ks::Button& go = kit::button(main, "ContinueButton", "Continue", top_right({-200, 230}, {320, 100}));
  kit::on_click(go, "SceneDealer.ActuallyLoadScene",
                kit::bind(dealer, [](SceneDealer& d) { d.ActuallyLoadScene(); }));
  // Recolours the pair alike, so the button does not change its look when the sound is switched.
  for (ks::Button* secondary : {&on, &off})
    secondary->object().get_component<ks::Image>()->color = {0.16f, 0.22f, 0.34f, 0.95f};
  menu.MainMenu = &main;

  ks::SceneObject& modes = classic::panel(canvas, "ModePanel", kit::kVeil);
  kit::title(modes, "Title", "Choose a mode", centered({0, -330}, {1200, 120}), 84);
  classic::button(modes, "Mode1Button", "Mode 1: Stunt levels", centered({-400, 0}, {640, 220}), menu,
                  "Mode1", [](MM& m) { m.Mode1(); });
  classic::button(modes, "Mode2Button", "Mode 2: Race", centered({400, 0}, {640, 220}), menu, "Mode2",
                  [](MM& m) { m.Mode2(); });
  // The lock covers mode 2's button until it is bought; pressing it offers the purchase.
  ks::Button& lock = classic::button(modes, "ModeLock2", "Locked: 10000", centered({400, 0}, {640, 220}),
                                     menu, "Mode2Lock", [](MM& m) { m.Mode2Lock(); });
  lock.object().get_component<ks::Image>()->color = {0.1f, 0.1f, 0.12f, 0.92f};
  menu.ModeLock2 = &lock.object();
  classic::button(modes, "BackModeButton", "Back", centered({-780, 420}, {300, 110}), menu, "BackMode",
                  [](MM& m) { m.BackMode(); });
  menu.ModePanel = &modes;

  // The amount in the question and on the lock is only text, so both strings have to change
  // together if the price does.
  ks::SceneObject& question = classic::panel(canvas, "MQ2", kit::kDialog);
  kit::text(question, "Question", "Unlock mode 2 for 10000?", centered({0, -80}, {1100, 100}), 60);
  classic::button(question, "YesButton", "Yes", centered({-250, 120}, {380, 120}), menu, "Yes1",
                  [](MM& m) { m.Yes1(); });
  classic::button(question, "NoButton", "No", centered({250, 120}, {380, 120}), menu, "No",
                  [](MM& m) { m.No(); });
  menu.MQ2 = &question;

  // Has no buttons; the controller holds it to show while a scene loads.
  ks::SceneObject& loading = classic::panel(canvas, "LoadingPanel", kit::kBackdrop);
  kit::title(loading, "Text", "Loading...", centered({0, 0}, {800, 120}), 80);
  menu.LoadingPanel = &loading;
  co_return;
}

/*
 * Builds the level selection screen: a showroom with three bikes on a ramp, and a canvas of panels
 * that lead from choosing a bike through time of day and weather to a grid of levels. One
 * LevelSelection component sits in the middle: the builder stores widgets and panels in its
 * fields, and the buttons call its methods or switch its panels directly. It therefore has to
 * exist before the buttons are made. The race chooser is a side branch whose panel is not kept in
 * that component, so its open and back handlers carry their own handle to it. Purchases by rating
 * or liking, and the bike on the stand, go through the engine's store.
 */
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/store/store_key.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "scenes/bike_model.h"
#include "scenes/classic_kit.h"
#include "scenes/older_scenes.h"
#include "scenes/rider_model.h"
#include "src/gameplay/rotate.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/level_selection.h"

namespace {
using kit::centered;
using kit::top_left;
using kit::top_right;
using LS = LevelSelection;
// The grid below has room for two rows of six. A 13th level would land at x = -750, y = 400, on
// top of the Back button at (-780, 420), so raising this number means changing the layout too.
constexpr int kLevels = 12;

// The store pages the race bike's hints open.
constexpr const char* kAppPage = "https://store.example.com/store/apps/details?id=com.kickstand.game";
constexpr const char* kMakerPage = "https://store.example.com/store/apps/developer?id=Kickstand%20Games";

// The race chooser opens on the free bike: the stand shows the last bike, so the chooser's next step is
// the first.
void open_race_panel(LS& l, ks::SceneObject& race) {
  // The main panel goes first and the race panel comes last, so the two are not shown together. In
  // between, the last bike is made the active one, because OnBikeSelect steps on from there.
  l.MainPanel->set_active(false);
  // The loop takes pointers to the fields, so it works on the component's own handles.
  for (auto* b : {&l.Bike1, &l.Bike2}) (*b)->set_active(false);
  l.Bike3->set_active(true);
  l.OnBikeSelect();
  race.set_active(true);
}

// Back on the main panel the stand shows the stand's own bike ("bike") again.
void close_race_panel(LS& l, ks::SceneObject& race) {
  race.set_active(false);
  // Browsing the race bikes changes which model is active, so the choice for the stand is read
  // back from the store and not from the scene.
  const int bike = ks::get(l.engine().store(), keys::StandBike);
  // With 2 stored, the loop turns Bike1 off, Bike2 on and Bike3 off. A number outside 1 to 3
  // matches no model, so the bikes are then left as the race chooser had them; without this test
  // all three would be switched off.
  if (bike >= 1 && bike <= 3)
    for (int i = 1; i <= 3; ++i) (i == 1 ? l.Bike1 : i == 2 ? l.Bike2 : l.Bike3)->set_active(i == bike);
  l.MainPanel->set_active(true);
}

// Common start for the full-screen steps of the menu: a panel with a heading, handed back so the
// caller can add its buttons. The strings come by value because they are moved on into the
// widgets.
ks::SceneObject& chain_panel(ks::SceneObject& canvas, std::string name, std::string title) {
  ks::SceneObject& p = classic::panel(canvas, std::move(name), kit::kClear);
  kit::title(p, "Title", std::move(title), centered({0, -400}, {1400, 110}), 80);
  return p;
}
}  // namespace

// The order of the build matters in three places: the LevelSelection component comes before the
// buttons bound to it, the main panel before the race panel's handlers that switch it can run, and
// the race panel before the Race button that captures a handle to it.
ks::SceneBuild build_level_selection_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  ks::SceneObject& room = scene.create_object("Showroom");
  ks::SceneObject& stand = classic::showroom(room);
  classic::showroom_camera(scene, {0.0f, 2.0f, -6.2f}, {12.0f, 0.0f, 0.0f});
  // The ramp the bikes stand on turns once the bike panel opens.
  ks::SceneObject& ramp = scene.create_object("Ramp", &stand);
  // The component is added switched off, so the ramp stands still while the main panel is up.
  ramp.add_component<Rotate>().set_enabled(false);

  ks::SceneObject& canvas = kit::canvas(scene, "LevelSelectionCanvas");
  // Made ahead of the panels because the button helpers take it as their target. Its fields are
  // filled in step by step below, as the widgets come into being.
  auto& ls = scene.create_object("LevelSelection").add_component<LS>();
  // No component here is handed the music source, so it is set to start on its own.
  classic::music(scene).set_play_on_awake(true);

  for (int i = 0; i < 3; ++i) {
    // The bikes are children of the ramp and so turn with it. Object names and fields count from 1
    // while the model index counts from 0: i = 1 gives "Motorbike2", model 1 and the field Bike2.
    ks::SceneObject& bike = scene.create_object("Motorbike" + std::to_string(i + 1), &ramp);
    build_bike_model(bike, i);
    build_rider_model(bike, i);
    // Bike1 alone stays active, which matches the chooser opening on the free bike with its Ride
    // button.
    if (i > 0) bike.set_active(false);
    (i == 0 ? ls.Bike1 : i == 1 ? ls.Bike2 : ls.Bike3) = &bike;
  }
  ls.Ramp = &ramp;

  // The balance of this screen ("Coin"), always in view.
  kit::image(canvas, "CoinIcon", kit::kCoinColour, top_left({70, 60}, {70, 70})).sprite = "Coin";
  // Parented to the canvas and not to a panel, so switching panels does not hide it. The "0"
  // stands only until the text is set.
  ls.CashText = &kit::text(canvas, "CashText", "0", top_left({220, 60}, {240, 80}), 56);

  ks::SceneObject& main = chain_panel(canvas, "MainPanel", "Stunt levels");
  classic::button(main, "PlayButton", "Play", centered({-280, 250}, {500, 130}), ls, "OnClicPlay",
                  [](LS& l) { l.OnClicPlay(); });
  // The mode dialog opens over the main panel, which this handler leaves active.
  classic::button(main, "ModeButton", "Mode", centered({-380, 410}, {340, 100}), ls, "ModePanel",
                  [](LS& l) { l.ModePanel->set_active(true); });
  classic::button(main, "SettingsButton", "Settings", centered({0, 410}, {340, 100}), ls, "OnClickSettings",
                  [](LS& l) { l.OnClickSettings(); });
  classic::button(main, "QuitButton", "Quit", centered({380, 410}, {340, 100}), ls, "onQuit",
                  [](LS& l) { l.onQuit(); });
  // This button needs the engine and not the menu component, so it is wired through kit::on_click
  // with the engine captured by reference.
  ks::Button& back = kit::button(main, "BackButton", "Back", centered({-780, 420}, {300, 110}));
  kit::on_click(back, "SceneManager.LoadScene(MainMenu)",
                [&engine = scene.engine()] { engine.scenes().load("MainMenu"); });
  ls.MainPanel = &main;

  ks::SceneObject& settings = classic::panel(canvas, "SettingPanel", kit::kDialog);
  kit::text(settings, "Text", "Keys: arrows to ride, Esc to pause.", centered({0, -60}, {1100, 80}), 50);
  classic::button(settings, "OkButton", "OK", centered({0, 140}, {380, 120}), ls, "OnOk",
                  [](LS& l) { l.OnOk(); });
  ls.SettingPanel = &settings;

  ks::SceneObject& mode = classic::panel(canvas, "ModePanel", kit::kDialog);
  kit::text(mode, "Text", "Difficulty", centered({0, -120}, {900, 90}), 60);
  classic::button(mode, "EasyButton", "Easy", centered({-250, 100}, {380, 120}), ls, "OnClickEasy",
                  [](LS& l) { l.OnClickEasy(); });
  classic::button(mode, "BackButton", "Back", centered({250, 100}, {380, 120}), ls, "OnClickModeBack",
                  [](LS& l) { l.OnClickModeBack(); });
  ls.ModePanel = &mode;

  ks::SceneObject& bikes = chain_panel(canvas, "BikeSelectionPanel", "Choose your bike");
  // Mouse, fingers, or the keys: right arrow for the next bike, return to ride or buy, escape back.
  classic::shortcut(classic::button(bikes, "NextBikeButton", ">", centered({700, 0}, {140, 140}), ls,
                                    "OnBusSelect", [](LS& l) { l.OnBusSelect(); }),
                    ks::Key::Right, ks::Key::D);
  // NextButton is the Ride button that confirms the choice; the arrow that steps through the bikes
  // is NextBikeButton above and is not stored.
  ls.NextButton =
      &classic::shortcut(classic::button(bikes, "NextButton", "Ride", centered({0, 380}, {420, 120}), ls,
                                         "OnClickBikeSelected", [](LS& l) { l.OnClickBikeSelected(); }),
                         ks::Key::Return)
           .object();
  // Ride and the two Buy buttons share one rectangle and the Return key, so the chooser relies on
  // just one of them being shown at a time.
  ks::Button& buy1 =
      classic::shortcut(classic::button(bikes, "Buy1", "Buy", centered({0, 380}, {420, 120}), ls,
                                        "OnBuyClickPaidOne", [](LS& l) { l.OnBuyClickPaidOne(); }),
                        ks::Key::Return);
  ks::Button& buy2 =
      classic::shortcut(classic::button(bikes, "Buy2", "Buy", centered({0, 380}, {420, 120}), ls,
                                        "OnBuyClickPaidTwo", [](LS& l) { l.OnBuyClickPaidTwo(); }),
                        ks::Key::Return);
  ls.Buy1 = &buy1.object();
  ls.Buy2 = &buy2.object();
  ls.Lock1 = &kit::text(bikes, "Lock1", "LOCKED", centered({0, -250}, {600, 90}), 64).object();
  ls.Lock2 = &kit::text(bikes, "Lock2", "LOCKED", centered({0, -250}, {600, 90}), 64).object();
  // The prices are plain label text; nothing in this builder reads them as numbers. Changing a
  // price here changes only what the player sees.
  ls.DusHazar = &kit::text(bikes, "DusHazar", "4000", centered({0, 270}, {400, 70}), 54).object();
  ls.AtharaHazar = &kit::text(bikes, "AtharaHazar", "8000", centered({0, 270}, {400, 70}), 54).object();
  // Locks, prices and Buy buttons start hidden, which is the state for the free first bike. The
  // loop runs here because the six fields have to be filled before get() can hand out their
  // objects.
  for (ks::SceneObject* o : {ls.Buy1.get(), ls.Buy2.get(), ls.Lock1.get(), ls.Lock2.get(), ls.DusHazar.get(),
                             ls.AtharaHazar.get()})
    o->set_active(false);
  classic::shortcut(classic::button(bikes, "BackButton", "Back", centered({-780, 420}, {300, 110}), ls,
                                    "OnClickGarageBack", [](LS& l) { l.OnClickGarageBack(); }),
                    ks::Key::Escape);
  ls.BikeSelectionPanel = &bikes;

  // The race bike: the second chooser ("Bike", the race's key). The first bike is free; the other two
  // open for rating the game and for liking the maker's page, and the race starts with the chosen one.
  ks::SceneObject& race = chain_panel(canvas, "RaceBikePanel", "Race bike");
  classic::shortcut(classic::button(race, "NextBikeButton", ">", centered({700, 0}, {140, 140}), ls,
                                    "OnBikeSelect", [](LS& l) { l.OnBikeSelect(); }),
                    ks::Key::Right, ks::Key::D);
  ls.RateUsImage =
      &kit::text(race, "RateUsImage", "Rate the game to ride this one", centered({0, -250}, {1100, 80}), 54)
           .object();
  ls.LikeUsImage =
      &kit::text(race, "LikeUsImage", "Like our page to ride this one", centered({0, -250}, {1100, 80}), 54)
           .object();
  // Pressing this asks for the store page and, in the same press, writes the unlock to the store
  // and swaps the hint and this button for Race. Nothing waits for an answer from the page.
  ks::Button& rate = classic::button(race, "RateButton", "Rate us", centered({0, 380}, {420, 120}), ls,
                                     "OpenURL(store page)+BikeUnlocked", [](LS& l) {
                                       l.OpenURL(kAppPage);
                                       ks::set(l.engine().store(), keys::BikeUnlocked, 1);
                                       for (auto* o : {&l.RateUsImage, &l.RateButton})
                                         (*o)->set_active(false);
                                       l.SelectButton->set_active(true);
                                     });
  // Same steps as the rate button, but with its own store key, so the two bikes unlock separately.
  ks::Button& like = classic::button(race, "FbButton", "Like us", centered({0, 380}, {420, 120}), ls,
                                     "OpenURL(maker page)+BikeUnlockedFb", [](LS& l) {
                                       l.OpenURL(kMakerPage);
                                       ks::set(l.engine().store(), keys::BikeUnlockedFb, 1);
                                       for (auto* o : {&l.LikeUsImage, &l.FbButton}) (*o)->set_active(false);
                                       l.SelectButton->set_active(true);
                                     });
  ls.RateButton = &rate.object();
  ls.FbButton = &like.object();
  // Race sits on the same rectangle as Rate us and Like us, which is why the handlers above hide
  // their own button before showing this one.
  ls.SelectButton =
      &classic::shortcut(kit::button(race, "SelectButton", "Race", centered({0, 380}, {420, 120})),
                         ks::Key::Return)
           .object();
  // The field holds the scene object, so the button component is fetched back from it to attach
  // the handler. The scene is loaded by name.
  kit::on_click(*ls.SelectButton->get_component<ks::Button>(), "SceneManager.LoadScene(scene2)",
                [&engine = scene.engine()] { engine.scenes().load("scene2"); });
  // The chooser opens on a bike that needs no unlocking, so hints and unlock buttons start hidden
  // and Race stays visible.
  for (ks::SceneObject* o :
       {ls.RateUsImage.get(), ls.LikeUsImage.get(), ls.RateButton.get(), ls.FbButton.get()})
    o->set_active(false);
  // LevelSelection has no field for this panel, so the two handlers below copy this handle. Each
  // tests it first, and a press does nothing if the panel is gone.
  const ks::Ref<ks::SceneObject> race_ref(&race);
  classic::shortcut(
      classic::button(race, "BackButton", "Back", centered({-780, 420}, {300, 110}), ls, "RaceBikePanel.Back",
                      [race_ref](LS& l) {
                        if (race_ref) close_race_panel(l, *race_ref);
                      }),
      ks::Key::Escape);
  // Belongs to the main panel but is added this late because its handler needs race_ref, which
  // exists only once the race panel does.
  classic::button(main, "RaceButton", "Race", centered({280, 250}, {500, 130}), ls, "RaceBikePanel",
                  [race_ref](LS& l) {
                    if (race_ref) open_race_panel(l, *race_ref);
                  });

  // A notice with no button of its own, so the player cannot dismiss it from here; hiding it is up
  // to code that holds NoCoinsPanel.
  ks::SceneObject& no_coins = classic::panel(canvas, "NoCoinsPanel", kit::kBar);
  kit::text(no_coins, "Text", "Not enough coins", centered({0, 0}, {900, 90}), 60);
  ls.NoCoinsPanel = &no_coins;

  ks::SceneObject& day = chain_panel(canvas, "DayNightPanel", "Time of day");
  classic::button(day, "DayButton", "Day", centered({-300, 0}, {460, 160}), ls, "OnDayClick",
                  [](LS& l) { l.OnDayClick(); });
  classic::button(day, "NightButton", "Night", centered({300, 0}, {460, 160}), ls, "OnNightClick",
                  [](LS& l) { l.OnNightClick(); });
  // Weather is a detour from this step: one panel is switched off before the other is switched on,
  // so their Back buttons, which share a place, do not overlap.
  classic::button(day, "WeatherButton", "Weather...", centered({0, 220}, {460, 110}), ls, "EnvioPanel",
                  [](LS& l) {
                    l.DayNightPanel->set_active(false);
                    l.EnvioPanel->set_active(true);
                  });
  classic::button(day, "BackButton", "Back", centered({-780, 420}, {300, 110}), ls, "OnClickDayNightBack",
                  [](LS& l) { l.OnClickDayNightBack(); });
  ls.DayNightPanel = &day;

  ks::SceneObject& weather = chain_panel(canvas, "EnvioPanel", "Weather");
  classic::button(weather, "RainButton", "Rain", centered({-460, 0}, {400, 160}), ls, "OnRainClick",
                  [](LS& l) { l.OnRainClick(); });
  classic::button(weather, "SnowButton", "Snow", centered({0, 0}, {400, 160}), ls, "OnSnowClick",
                  [](LS& l) { l.OnSnowClick(); });
  classic::button(weather, "ClearButton", "Clear", centered({460, 0}, {400, 160}), ls, "OnClearClick",
                  [](LS& l) { l.OnClearClick(); });
  classic::button(weather, "BackButton", "Back", centered({-780, 420}, {300, 110}), ls, "OnClickEnvioBack",
                  [](LS& l) { l.OnClickEnvioBack(); });
  ls.EnvioPanel = &weather;

  ks::SceneObject& levels = chain_panel(canvas, "LevelPanel", "Select a level");
  // The shade is only a backdrop for the numbers. With raycasts off it cannot take a press meant
  // for a level button.
  kit::image(levels, "Shade", {0.02f, 0.03f, 0.07f, 0.55f}, kit::stretch()).raycast_target = false;
  // Six columns 300 apart and rows 260 apart. For i = 7 the column is 1 and the row is 1, so level
  // 8 sits at x = -450, y = 140. The integer division i / 6 is what picks the row.
  for (int i = 0; i < kLevels; ++i) {
    const glm::vec2 at{-750.0f + 300.0f * static_cast<float>(i % 6),
                       -120.0f + 260.0f * static_cast<float>(i / 6)};
    // Levels count from 1. The number is a constant of this pass and is captured by value, so
    // every button keeps its own level after the loop has moved on.
    const int level = i + 1;
    ks::Button& b = classic::button(
        levels, "Level" + std::to_string(level), std::to_string(level), centered(at, {220, 160}), ls,
        "OnLevelSelect(" + std::to_string(level) + ")", [level](LS& l) { l.OnLevelSelect(level); });
    // Button and best time are appended in the same pass, so one index serves both lists: level 8
    // is entry 7 in each. Skipping one of them for a level would shift all later entries.
    ls.b.emplace_back(&b);
    // The label's centre is 105 from the button's centre. Half the button is 80 and half the label
    // 22, which leaves a gap of 3 between them.
    ls.BestTimeText.emplace_back(&kit::text(levels, "BestTime" + std::to_string(level), "--",
                                            centered(at + glm::vec2(0.0f, 105.0f), {220, 44}), 32));
  }
  classic::button(levels, "BackButton", "Back", centered({-780, 420}, {300, 110}), ls, "OnClickLevelBack",
                  [](LS& l) { l.OnClickLevelBack(); });
  ls.LevelPanel = &levels;

  ks::SceneObject& quit = classic::panel(canvas, "QuitPanel", kit::kDialog);
  kit::text(quit, "Question", "Leave the game?", centered({0, -80}, {1000, 100}), 64);
  classic::button(quit, "YesButton", "Yes", centered({-250, 120}, {380, 120}), ls, "OnClickYes",
                  [](LS& l) { l.OnClickYes(); });
  classic::button(quit, "NoButton", "No", centered({250, 120}, {380, 120}), ls, "OnClickNo",
                  [](LS& l) { l.OnClickNo(); });
  ls.QuitPanel = &quit;

  ks::SceneObject& loading = classic::panel(canvas, "LoadingPanel", kit::kBackdrop);
  kit::title(loading, "Text", "Loading...", centered({0, 0}, {800, 120}), 80);
  ls.LoadingPanel = &loading;
  // This makes the function a coroutine, as its return type requires. There is no co_await above,
  // so the build has no pausing point halfway.
  co_return;
}

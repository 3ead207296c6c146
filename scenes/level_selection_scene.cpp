#include <string>

#include "engine/audio/audio_source.h"
#include "engine/runtime/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "scenes/bike_model.h"
#include "scenes/classic_kit.h"
#include "scenes/older_scenes.h"
#include "src/gameplay/rotate.h"
#include "src/menus/level_selection.h"

namespace {
using kit::centered;
using kit::top_left;
using kit::top_right;
using LS = LevelSelection;
constexpr int kLevels = 12;

ks::SceneObject& chain_panel(ks::SceneObject& canvas, std::string name, std::string title) {
  ks::SceneObject& p = classic::panel(canvas, std::move(name), kit::kClear);
  kit::title(p, "Title", std::move(title), centered({0, -400}, {1400, 110}), 80);
  return p;
}
}  // namespace

ks::SceneBuild build_level_selection_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  ks::SceneObject& room = scene.create_object("Showroom");
  ks::SceneObject& stand = classic::showroom(room);
  classic::showroom_camera(scene, {0.0f, 2.0f, -6.2f}, {12.0f, 0.0f, 0.0f});
  // The ramp the bikes stand on turns once the bike panel opens.
  ks::SceneObject& ramp = scene.create_object("Ramp", &stand);
  ramp.add_component<Rotate>().set_enabled(false);

  ks::SceneObject& canvas = kit::canvas(scene, "LevelSelectionCanvas");
  auto& ls = scene.create_object("LevelSelection").add_component<LS>();
  classic::music(scene).set_play_on_awake(true);

  for (int i = 0; i < 3; ++i) {
    ks::SceneObject& bike = scene.create_object("Motorbike" + std::to_string(i + 1), &ramp);
    build_bike_model(bike, i);
    build_rider_model(bike, i);
    if (i > 0) bike.set_active(false);
    (i == 0 ? ls.Bike1 : i == 1 ? ls.Bike2 : ls.Bike3) = &bike;
  }
  ls.Ramp = &ramp;

  // The balance of this screen ("Coin"), always in view.
  kit::image(canvas, "CoinIcon", kit::kCoinColour, top_left({70, 60}, {70, 70})).sprite = "Coin";
  ls.CashText = &kit::text(canvas, "CashText", "0", top_left({220, 60}, {240, 80}), 56);

  ks::SceneObject& main = chain_panel(canvas, "MainPanel", "Stunt levels");
  classic::button(main, "PlayButton", "Play", centered({0, 120}, {520, 130}), ls, "OnClicPlay",
                  [](LS& l) { l.OnClicPlay(); });
  classic::button(main, "ModeButton", "Mode", centered({-380, 280}, {340, 100}), ls, "ModePanel",
                  [](LS& l) { l.ModePanel->set_active(true); });
  classic::button(main, "SettingsButton", "Settings", centered({0, 280}, {340, 100}), ls, "OnClickSettings",
                  [](LS& l) { l.OnClickSettings(); });
  classic::button(main, "QuitButton", "Quit", centered({380, 280}, {340, 100}), ls, "onQuit",
                  [](LS& l) { l.onQuit(); });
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
  classic::button(bikes, "NextBikeButton", ">", centered({700, 0}, {140, 140}), ls, "OnBusSelect",
                  [](LS& l) { l.OnBusSelect(); });
  ls.NextButton = &classic::button(bikes, "NextButton", "Ride", centered({0, 380}, {420, 120}), ls,
                                   "OnClickBikeSelected", [](LS& l) { l.OnClickBikeSelected(); })
                       .object();
  ks::Button& buy1 = classic::button(bikes, "Buy1", "Buy", centered({0, 380}, {420, 120}), ls,
                                     "OnBuyClickPaidOne", [](LS& l) { l.OnBuyClickPaidOne(); });
  ks::Button& buy2 = classic::button(bikes, "Buy2", "Buy", centered({0, 380}, {420, 120}), ls,
                                     "OnBuyClickPaidTwo", [](LS& l) { l.OnBuyClickPaidTwo(); });
  ls.Buy1 = &buy1.object();
  ls.Buy2 = &buy2.object();
  ls.Lock1 = &kit::text(bikes, "Lock1", "LOCKED", centered({0, -250}, {600, 90}), 64).object();
  ls.Lock2 = &kit::text(bikes, "Lock2", "LOCKED", centered({0, -250}, {600, 90}), 64).object();
  ls.DusHazar = &kit::text(bikes, "DusHazar", "4000", centered({0, 270}, {400, 70}), 54).object();
  ls.AtharaHazar = &kit::text(bikes, "AtharaHazar", "8000", centered({0, 270}, {400, 70}), 54).object();
  for (ks::SceneObject* o : {ls.Buy1.get(), ls.Buy2.get(), ls.Lock1.get(), ls.Lock2.get(), ls.DusHazar.get(),
                             ls.AtharaHazar.get()})
    o->set_active(false);
  classic::button(bikes, "BackButton", "Back", centered({-780, 420}, {300, 110}), ls, "OnClickGarageBack",
                  [](LS& l) { l.OnClickGarageBack(); });
  ls.BikeSelectionPanel = &bikes;

  ks::SceneObject& no_coins = classic::panel(canvas, "NoCoinsPanel", kit::kBar);
  kit::text(no_coins, "Text", "Not enough coins", centered({0, 0}, {900, 90}), 60);
  ls.NoCoinsPanel = &no_coins;

  ks::SceneObject& day = chain_panel(canvas, "DayNightPanel", "Time of day");
  classic::button(day, "DayButton", "Day", centered({-300, 0}, {460, 160}), ls, "OnDayClick",
                  [](LS& l) { l.OnDayClick(); });
  classic::button(day, "NightButton", "Night", centered({300, 0}, {460, 160}), ls, "OnNightClick",
                  [](LS& l) { l.OnNightClick(); });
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
  kit::image(levels, "Shade", {0.02f, 0.03f, 0.07f, 0.55f}, kit::stretch()).raycast_target = false;
  for (int i = 0; i < kLevels; ++i) {
    const glm::vec2 at{-750.0f + 300.0f * static_cast<float>(i % 6),
                       -120.0f + 260.0f * static_cast<float>(i / 6)};
    const int level = i + 1;
    ks::Button& b = classic::button(
        levels, "Level" + std::to_string(level), std::to_string(level), centered(at, {220, 160}), ls,
        "OnLevelSelect(" + std::to_string(level) + ")", [level](LS& l) { l.OnLevelSelect(level); });
    ls.b.emplace_back(&b);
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
  co_return;
}

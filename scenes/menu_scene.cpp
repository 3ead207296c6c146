#include "scenes/menu_scene.h"

#include "engine/core/scene_object.h"
#include "scenes/ui_kit.h"
#include "src/menus/bool_dealer.h"
#include "src/menus/currency_manager.h"
#include "src/ui/ui_manager.h"

namespace {

using kit::centered;

// Wires a button that hides one panel and shows another, the way most menu buttons move around.
void switch_panels(UIManager& ui, ks::Button& button, ks::SceneObject& from, ks::SceneObject& to) {
  ks::Ref<ks::SceneObject> out(from), in(to);
  kit::on_click(button, "UIManager.PanelAnimOut(" + from.name() + ")", kit::bind(ui, [out](UIManager& u) { u.PanelAnimOut(out); }));
  kit::on_click(button, "UIManager.PanelAnimIn(" + to.name() + ")", kit::bind(ui, [in](UIManager& u) { u.PanelAnimIn(in); }));
}

}  // namespace

ks::SceneBuild build_menu_scene(ks::Scene& scene) {
  scene.create_object("EventSystem").add_component<ks::EventSystem>();
  scene.create_object("CurrencyManager").add_component<CurrencyManager>();
  scene.create_object("BoolDealer").add_component<BoolDealer>();
  ks::SceneObject& garage_bike = scene.create_object("GarageBike");
  garage_bike.set_active(false);

  ks::SceneObject& canvas = kit::canvas(scene, "mainUiCanvas");
  UIManager& ui = scene.create_object("UIManager").add_component<UIManager>();
  ui.mainUiCanvas = canvas;
  ui.garageBike = garage_bike;

  // First-time reward.
  ks::SceneObject& reward = kit::panel(canvas, "1stTimeReward", kit::kDialog);
  kit::text(reward, "Title", "Welcome, rider!", centered({0, -220}, {1000, 120}), 80);
  kit::text(reward, "RewardText", "Here are 2000 coins to start your career.", centered({0, -60}, {1100, 90}), 48);
  kit::text(reward, "Amount", "2000", centered({0, 60}, {600, 110}), 90);
  ks::Button& claim = kit::button(reward, "ClaimButton", "Claim", centered({0, 220}, {420, 120}));

  // Main menu.
  ks::SceneObject& main = kit::panel(canvas, "MainPanel", kit::kBackdrop);
  kit::text(main, "Title", "KICKSTAND", centered({0, -300}, {1400, 200}), 140);
  ks::Button& play = kit::button(main, "PlayButton", "Play", centered({0, -20}, {520, 130}));
  ks::Button& garage = kit::button(main, "GarageButton", "Garage", centered({0, 140}, {520, 130}));
  ks::Button& quit = kit::button(main, "QuitButton", "Quit", centered({0, 300}, {520, 130}));

  // Level grid and garage (their content comes with the level and garage screens).
  ks::SceneObject& levels = kit::panel(canvas, "LevelsPanel", kit::kBackdrop);
  kit::text(levels, "Title", "Select a level", centered({0, -380}, {1200, 140}), 90);
  ks::Button& levels_back = kit::button(levels, "BackButton", "Back", kit::centered({-780, 420}, {300, 110}));
  ks::SceneObject& garage_panel = kit::panel(canvas, "GaragePanel", kit::kClear);
  kit::text(garage_panel, "Title", "Garage", centered({0, -380}, {1200, 140}), 90);
  ks::Button& garage_back = kit::button(garage_panel, "BackButton", "Back", kit::centered({-780, 420}, {300, 110}));

  // The coin balance along the top.
  ks::SceneObject& upper = kit::panel(canvas, "UpperBar", kit::kBar);
  kit::image(upper, "CoinIcon", kit::kCoinColour, kit::top_right({-330, 60}, {80, 80}));
  ks::Text& balance = kit::text(upper, "CurrencyText", "0", kit::top_right({-150, 60}, {260, 90}), 60);
  balance.object().set_tag("CurrencyIndicator");
  upper.set_active(true);  // on from the start, so the balance text can be found by its tag

  // Quit confirmation and out-of-coins notice.
  ks::SceneObject& quit_panel = kit::panel(canvas, "QuitPanel", kit::kDialog);
  kit::text(quit_panel, "Question", "Leave Kickstand?", centered({0, -120}, {1000, 120}), 80);
  ks::Button& yes = kit::button(quit_panel, "YesButton", "Yes", centered({-250, 120}, {380, 120}));
  ks::Button& no = kit::button(quit_panel, "NoButton", "No", centered({250, 120}, {380, 120}));
  ks::SceneObject& out_of_coins = kit::panel(canvas, "OutOfCoinsPanel", kit::kDialog);
  kit::text(out_of_coins, "Message", "Not enough coins", centered({0, -80}, {1000, 120}), 80);
  ks::Button& ok = kit::button(out_of_coins, "OkButton", "OK", centered({0, 140}, {380, 120}));
  ui.outOfCurrency = out_of_coins;

  ks::Ref<ks::SceneObject> reward_ref(reward), main_ref(main), quit_ref(quit_panel), coins_ref(out_of_coins);
  kit::on_click(claim, "UIManager.ClaimReward", kit::bind(ui, [](UIManager& u) { u.ClaimReward(); }));
  switch_panels(ui, claim, reward, main);
  switch_panels(ui, play, main, levels);
  switch_panels(ui, garage, main, garage_panel);
  kit::on_click(garage, "GarageBike.SetActive(true)", [bike = ks::Ref<ks::SceneObject>(garage_bike)] {
    if (bike) bike->set_active(true);
  });
  kit::on_click(quit, "UIManager.PanelAnimIn(QuitPanel)", kit::bind(ui, [quit_ref](UIManager& u) { u.PanelAnimIn(quit_ref); }));
  switch_panels(ui, levels_back, levels, main);
  switch_panels(ui, garage_back, garage_panel, main);
  kit::on_click(garage_back, "GarageBike.SetActive(false)", [bike = ks::Ref<ks::SceneObject>(garage_bike)] {
    if (bike) bike->set_active(false);
  });
  kit::on_click(yes, "UIManager.Exit", kit::bind(ui, [](UIManager& u) { u.Exit(); }));
  kit::on_click(no, "UIManager.BackFromQuit", kit::bind(ui, [](UIManager& u) { u.BackFromQuit(); }));
  kit::on_click(no, "UIManager.PanelAnimOut(QuitPanel)", kit::bind(ui, [quit_ref](UIManager& u) { u.PanelAnimOut(quit_ref); }));
  kit::on_click(ok, "UIManager.PanelAnimOut(OutOfCoinsPanel)", kit::bind(ui, [coins_ref](UIManager& u) { u.PanelAnimOut(coins_ref); }));
  co_return;
}

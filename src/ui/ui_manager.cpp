/*
 * Opens the menu on one panel chosen from stored and carried-over flags, then serves the back key
 * and the buttons. Panel moves go through PanelAnimIn and PanelAnimOut, delayed ones through a
 * routine on this component. Progress, the reward and the chosen bike are written to the engine's
 * store, while upgrades, paint and outfits are passed on to whichever bike or rider is current.
 */
#include "src/ui/ui_manager.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "src/ads/ads_starter.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/bike_color.h"
#include "src/shared/bike_status.h"
#include "src/shared/currency_manager.h"
#include "src/shared/driver_customize.h"

UIManager* UIManager::Instance() { return ks::SingleInstance<UIManager>::get(); }

void UIManager::on_awake() {
  MenuBoard::on_awake();
  // The time scale belongs to the engine, not the scene, so a value set before the menu loaded
  // would otherwise carry over into it.
  engine().time().set_time_scale(1.0f);
  ks::SingleInstance<UIManager>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

ks::Ref<ks::SceneObject> UIManager::canvas_child(const char* name) const {
  // Without a canvas the callers get an empty handle instead of a null dereference.
  if (!mainUiCanvas) return {};
  return ks::Ref<ks::SceneObject>(mainUiCanvas->find_child(name));
}

void UIManager::on_start() {
  engine().audio_listener().set_paused(false);
  // The privacy button opens the ad network's privacy options; the consent controller keeps it usable
  // only where they are required.
  if (privacyButton)
    privacyButton->on_click.add("AdsStarter.OpenPrivacyOptions", [] {
      if (AdsStarter* ads = AdsStarter::Instance()) ads->OpenPrivacyOptions();
    });
  auto& store = engine().store();
  // One opening panel is chosen, in order of precedence. While the first reward is unclaimed it
  // wins, and isNext and isBikeChanger keep their values; otherwise the flag that decides is
  // cleared as it is used, so it steers one opening only.
  if (ks::get(store, keys::FirstReward) == 0) {
    PanelAnimIn(canvas_child("1stTimeReward"));
  } else if (isNext) {
    isNext = false;
    PanelAnimIn(canvas_child("LevelsPanel"));
  } else if (isBikeChanger) {
    isBikeChanger = false;
    PanelAnimIn(canvas_child("GaragePanel"));
    if (garageBike) garageBike->set_active(true);
  } else {
    PanelAnimIn(canvas_child("MainPanel"));
  }
  PanelAnimIn(canvas_child("UpperBar"));
}

void UIManager::on_update() {
  if (!engine().input().back_pressed()) return;
  // The first back press opens the quit panel and sets the flag; a second press with the flag
  // still set quits.
  if (escapeKey) {
    Exit();
    return;
  }
  PanelAnimIn(canvas_child("QuitPanel"));
  escapeKey = true;
}

ks::Routine UIManager::DelayedPanel(ks::Ref<ks::SceneObject> panel, float wait, std::string direction) {
  co_await ks::wait_seconds(wait);
  if (direction == "in")
    PanelAnimIn(panel);
  else
    PanelAnimOut(panel);
}

void UIManager::Exit() { engine().quit(); }

// Must run when the player declines to quit, or the next back press would exit without asking.
void UIManager::BackFromQuit() { escapeKey = false; }

void UIManager::SkipLevel() {
  auto& store = engine().store();
  // From a fresh state 0 -> 1 -> 2, in one write; never past one beyond the last level.
  const int base = std::max(ks::get(store, keys::LevelPassed), 1);
  // A stored 5 becomes 6 while the ceiling is above 5; a value at or beyond the ceiling is written
  // back unchanged.
  const int passed = base >= levels::max_level_passed() ? base : base + 1;
  ks::set(store, keys::LevelPassed, passed);
  engine().log().info(std::to_string(passed));
  PanelAnimOut(levelPanel);
  PanelAnimIn(loadingPanel);
  // Both waits start together: the loading panel leaves after 2 s and the level panel returns at 4
  // s, two seconds after that and not four.
  start_routine(DelayedPanel(levelPanel, 4.0f, "in"));
  start_routine(DelayedPanel(loadingPanel, 2.0f, "out"));
}

void UIManager::ClaimReward() {
  auto& store = engine().store();
  // The panel takes a second to slide out after the tap; the stored flag makes every tap after the first
  // one (and every later menu) pay nothing.
  if (ks::get(store, keys::FirstReward) != 0) {
    engine().log().info("ClaimReward: the first-time reward was claimed already");
    return;
  }
  // Looked up before anything is stored, since the flag must not be set unless the coins can be
  // paid.
  CurrencyManager* coins = CurrencyManager::Instance();
  if (!coins) {
    engine().log().error("ClaimReward: no coin balance in the scene");
    return;  // not marked claimed, so the coins are not lost
  }
  if (ks::SceneObject* panel = canvas_child("1stTimeReward").get()) {
    if (ks::SceneObject* claim = panel->find_child("ClaimButton")) {
      if (auto* button = claim->get_component<ks::Button>()) button->interactable = false;
    }
  }
  // Claimed, unlocked and paid in one commit: a kill keeps all three or none.
  ks::Store::Batch batch(store);
  ks::set(store, keys::FirstReward, 1);
  // Only ever raises the value to 1, so progress already beyond the first level is kept.
  if (ks::get(store, keys::LevelPassed) < 1) ks::set(store, keys::LevelPassed, 1);
  coins->AddUpCurrency(2000);
}

void UIManager::ShowRewarded(const std::string& rewardItem) {
  ks::set(engine().store(), keys::Reward, rewardItem);
}

void UIManager::SelectVehicle() {
  // The index in playerCars is what gets stored. The loop does not stop at a match, so with
  // several active bikes the last one wins; with none active the earlier choice stays.
  for (std::size_t i = 0; i < playerCars.size(); ++i)
    if (playerCars[i] && playerCars[i]->active_in_hierarchy())
      ks::set(engine().store(), keys::PlayerCar, static_cast<int>(i));
}

void UIManager::UpgradeBike(const std::string& whichFeature) {
  if (BikeStatus* bike = BikeStatus::Instance())
    bike->UpgradePurchased(whichFeature);
  else
    engine().log().error("UpgradeBike: no bike on show");
}

void UIManager::ApplyColor(ks::Ref<ks::SceneObject> colorObject) {
  if (BikeColor* paint = BikeColor::bikeColor())
    paint->ApplyColor(colorObject);
  else
    engine().log().error("ApplyColor: no bike on show");
}

void UIManager::DriverColorChanger(int whichColor) {
  if (DriverCustomize* rider = DriverCustomize::driverChecker())
    rider->ApplyColor(whichColor);
  else
    engine().log().error("DriverColorChanger: no rider in the garage");
}

void UIManager::UnlockColor(bool isDriver) {
  if (isDriver) {
    if (DriverCustomize* rider = DriverCustomize::driverChecker())
      rider->UnlockColor();
    else
      engine().log().error("UnlockColor: no rider in the garage");
    return;
  }
  if (BikeColor* paint = BikeColor::bikeColor())
    paint->UnlockColor();
  else
    engine().log().error("UnlockColor: no bike on show");
}

void UIManager::SaveBikeColor() {
  // Paint and outfit are saved independently: if one of the two is absent it is passed over
  // without a log and the other is still saved.
  if (BikeColor* paint = BikeColor::bikeColor()) paint->SaveColor();
  if (DriverCustomize* rider = DriverCustomize::driverChecker()) rider->SaveDriverColor();
}

void UIManager::OpenURL(const std::string& url) { engine().app().open_url(url); }

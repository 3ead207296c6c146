#include "src/menus/player_scroller.h"

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/bike_color.h"
#include "src/shared/bike_status.h"
#include "src/shared/currency_manager.h"
#include "src/ui/ui_manager.h"

namespace {
void set_shown(const ks::Ref<ks::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

PlayerScroller* PlayerScroller::Instance() { return ks::SingleInstance<PlayerScroller>::get(); }

void PlayerScroller::on_awake() {
  ks::SingleInstance<PlayerScroller>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  // The turntable opens on the bike the player rides, so browsing starts there and leaving the garage
  // without browsing keeps that choice.
  const int ridden = ks::get(engine().store(), keys::PlayerCar);
  const bool valid = ridden >= 0 && ridden <= last_index() && IsOwned(ridden);
  CarCounter = valid ? ridden : 0;
  show(CarCounter);
}

int PlayerScroller::last_index() const {
  UIManager* ui = UIManager::Instance();
  return ui ? static_cast<int>(ui->playerCars.size()) - 1 : -1;
}

bool PlayerScroller::IsOwned(int index) const {
  if (index == 0) return true;
  if (index < 0 || index > 2) return false;
  return ks::get(engine().store(), keys::CarBought(index)) == 1;
}

void PlayerScroller::Player_Deactivator() {
  if (UIManager* ui = UIManager::Instance())
    for (const auto& car : ui->playerCars) set_shown(car, false);
}

void PlayerScroller::show(int index) {
  UIManager* ui = UIManager::Instance();
  if (!ui || index < 0 || index >= static_cast<int>(ui->playerCars.size())) return;
  Player_Deactivator();
  if (index > 2) return;  // the roster has three bikes; a longer list in the scene shows nothing more
  if (index > 0) {
    const int value = ks::get(engine().store(), keys::CarBought(index));
    // Only 0 and 1 are ever stored. Anything else comes from a damaged file: the bike still shows, locked,
    // rather than leaving the turntable empty.
    if (value != 0 && value != 1)
      engine().log().error("Bike " + std::to_string(index) + " has ownership value " + std::to_string(value));
  }
  set_shown(ui->playerCars[static_cast<std::size_t>(index)], true);
  set_lock_display(IsOwned(index));
}

void PlayerScroller::set_lock_display(bool owned) {
  UIManager* ui = UIManager::Instance();
  if (!ui) return;
  set_shown(ui->nextButton, owned);
  set_shown(ui->lockIcon, !owned);
  set_shown(ui->circle, !owned);
  set_shown(ui->unlockButton, !owned);
}

void PlayerScroller::ChangePlayerCar_Next() {
  const int last = last_index();
  if (last < 0) return;
  CarCounter = CarCounter < last ? CarCounter + 1 : 0;
  show(CarCounter);
}

void PlayerScroller::ChangePlayerCar_Back() {
  const int last = last_index();
  if (last < 0) return;
  CarCounter = CarCounter > 0 ? CarCounter - 1 : last;
  show(CarCounter);
}

int PlayerScroller::active_index() const {
  UIManager* ui = UIManager::Instance();
  if (!ui) return -1;
  for (std::size_t i = 0; i < ui->playerCars.size() && i < 3; ++i)
    if (ui->playerCars[i] && ui->playerCars[i]->active_in_hierarchy()) return static_cast<int>(i);
  return -1;
}

void PlayerScroller::WhichCarisActive() {
  engine().log().info("Checking");
  const int active = active_index();
  if (active >= 0) set_lock_display(IsOwned(active));
  if (BikeColor* paint = BikeColor::bikeColor()) paint->ColorCheck();
}

void PlayerScroller::PurchaseCar() {
  const int active = active_index();
  if (active <= 0 || IsOwned(active)) return;  // only a locked bike 1 or 2 is for sale
  CurrencyManager* coins = CurrencyManager::Instance();
  if (coins && CurrencyManager::currencyValue >= kBikePrice) {
    // Paid and owned in one commit: a kill never takes the coins without the bike.
    ks::Store::Batch batch(engine().store());
    coins->ExpenseOut(kBikePrice);
    UnlockCar();
    return;
  }
  engine().log().info("OutOfCurrency" + object().name());
  if (coins) coins->OutOfCurrency();
}

void PlayerScroller::UnlockCar() {
  const int active = active_index();
  if (active != 1 && active != 2) return;
  ks::set(engine().store(), keys::CarBought(active), 1);
  set_lock_display(true);
  // Its upgrade rows were shown locked while it was for sale.
  if (BikeStatus* bike = BikeStatus::Instance()) bike->UpdateValuesToSlider();
  if (UIManager* ui = UIManager::Instance()) ui->PanelAnimOut(ui->purchasePanel);
}

void PlayerScroller::ShowRiddenCarIfLocked() {
  const int active = active_index();
  if (active >= 0 && IsOwned(active)) return;
  const int ridden = ks::get(engine().store(), keys::PlayerCar);
  CarCounter = ridden >= 0 && ridden <= last_index() && IsOwned(ridden) ? ridden : 0;
  show(CarCounter);
}

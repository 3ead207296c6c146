#include "src/shared/bike_status.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/currency_manager.h"
#include "src/shared/menu_board.h"

namespace {

constexpr int kMenuScene = 1;

// One stat's fields and keys, so the four stats are handled by one piece of code in their fixed order.
struct Stat {
  const char* name;
  float& value;
  float start, step, ceiling;
  int& count;
  int& cost;
  ks::FloatKey value_key;
  ks::IntKey count_key, cost_key;
};

std::array<Stat, 4> stats(BikeStatus& b) {
  const int n = b.bikeNumber;
  return {{
      {"Speed", b.speedOfBike, b.DefspeedOfBike, b.incrimnetSpeedOfBike, b.maxSpeedOfBike, b.speedUpgrades,
       b.costOfSpeedUpgrade, keys::Speed(n), keys::SpeedUpgrade(n), keys::CostOfSpeed(n)},
      {"Acc", b.accelerationOfBike, b.DefaccelerationOfBike, b.incrimnetAccelerationOfBike,
       b.maxAccelerationOfBike, b.accUpgrades, b.costOfAccUpgrade, keys::Acc(n), keys::AccUpgrade(n),
       keys::CostOfAcc(n)},
      {"Air", b.inAirRotationOfBike, b.DefinAirRotationOfBike, b.incrimnetInAirRotationOfBike,
       b.maxInAirRotationOfBike, b.inAirUpgrades, b.costOfSAirUpgrade, keys::InAir(n), keys::InAirUpgrade(n),
       keys::CostOfAir(n)},
      {"Wheel", b.wheelieStrengthOfBike, b.DefwheelieStrengthOfBike, b.incrimnetWheelieStrengthOfBike,
       b.maxWheelieStrengthOfBike, b.wheelUpgrades, b.costOfWheelUpgrade, keys::Wheel(n),
       keys::WheelUpgrade(n), keys::CostOfWheel(n)},
  }};
}

// The garage controls of one stat, in the same order as stats().
struct Controls {
  ks::Ref<ks::Slider> bar;
  ks::Ref<ks::Text> count, count2, price;
  ks::Ref<ks::Button> buy;
};

ks::Ref<ks::Button> nth(const std::vector<ks::Ref<ks::Button>>& list, std::size_t i) {
  return i < list.size() ? list[i] : ks::Ref<ks::Button>();
}

std::array<Controls, 4> controls(const MenuBoard& ui) {
  return {{
      {ui.speedOfBikeSlider, ui.speedUpgradesIndicator, ui.speedUpgradesIndicator2,
       ui.CostspeedUpgradesIndicator, nth(ui.upgradeButtons, 0)},
      {ui.accelerationOfBikeSlider, ui.accUpgradesIndicator, ui.accUpgradesIndicator2,
       ui.CostaccUpgradesIndicator, nth(ui.upgradeButtons, 1)},
      {ui.inAirRotationOfBikeSlider, ui.inAirUpgradesIndicator, ui.inAirUpgradesIndicator2,
       ui.CostinAirUpgradesIndicator, nth(ui.upgradeButtons, 2)},
      {ui.wheelieStrengthOfBikeSlider, ui.wheelUpgradesIndicator, ui.wheelUpgradesIndicator2,
       ui.CostwheelUpgradesIndicator, nth(ui.upgradeButtons, 3)},
  }};
}

}  // namespace

BikeStatus* BikeStatus::Instance() { return ks::SingleInstance<BikeStatus>::get(); }

ks::BikeController::Settings* BikeStatus::vehicleSettings() const {
  ks::BikeController* c = vehicleController.get();
  return c ? &c->settings : nullptr;
}

void BikeStatus::on_enable() {
  ks::SingleInstance<BikeStatus>::set(this);
  vehicleController = object().get_component<ks::BikeController>();
  auto& store = engine().store();
  if (engine().scenes().active_build_index() != kMenuScene) {
    // A level only reads. A bike that was never shown in the garage has nothing stored yet; it rides with
    // its starting values rather than with zeros, which would leave it unable to move.
    if (ks::get(store, keys::FirstRunBike(bikeNumber)) != 0)
      GetSavedValues();
    else
      use_starting_values();
    ApplyValues();
    return;
  }
  if (ks::get(store, keys::FirstRunBike(bikeNumber)) != 0) {
    GetSavedValues();
  } else {
    use_starting_values();
    ks::Store::Batch batch(store);
    SaveNewValues();
    ks::set(store, keys::FirstRunBike(bikeNumber), 1);
  }
  CheckUpgradedValues();
  UpdateValuesToSlider();
}

void BikeStatus::on_disable() { SaveNewValues(); }

void BikeStatus::use_starting_values() {
  for (Stat& s : stats(*this)) {
    s.value = s.start;
    s.cost = defCostOfUpgrade;
  }
}

void BikeStatus::SaveNewValues() {
  auto& store = engine().store();
  ks::Store::Batch batch(store);
  for (const Stat& s : stats(*this)) {
    ks::set(store, s.value_key, s.value);
    ks::set(store, s.count_key, s.count);
    ks::set(store, s.cost_key, s.cost);
  }
}

void BikeStatus::GetSavedValues() {
  const auto& store = engine().store();
  for (Stat& s : stats(*this)) {
    s.value = ks::get(store, s.value_key);
    s.count = ks::get(store, s.count_key);
    s.cost = ks::get(store, s.cost_key);
  }
}

void BikeStatus::CheckUpgradedValues() {
  for (Stat& s : stats(*this)) {
    if (s.step == 0.0f) {
      s.count = 0;
      continue;
    }
    // Values are sums of float steps; the small allowance keeps 9.99999 steps from reading as 9.
    s.count = static_cast<int>(std::trunc((s.value - s.start) / s.step + 1e-4f));
  }
}

bool BikeStatus::owned() const {
  // The first bike is free; the others belong to the player once bought in the garage.
  return bikeNumber == 0 || ks::get(engine().store(), keys::CarBought(bikeNumber)) == 1;
}

void BikeStatus::UpdateValuesToSlider() {
  for (std::size_t i = 0; i < 4; ++i) show_row(i, true);
}

void BikeStatus::show_row(std::size_t index, bool with_price) {
  MenuBoard* ui = MenuBoard::Instance();
  if (!ui) return;  // no garage controls outside the menu
  const auto list = stats(*this);
  const Stat& s = list[index];
  const Controls c = controls(*ui)[index];
  if (c.bar) c.bar->set_value(s.ceiling != 0.0f ? s.value / s.ceiling : 0.0f);
  const std::string count = std::to_string(s.count) + "/ 10";
  if (c.count) c.count->set_text(count);
  if (c.count2) c.count2->set_text(count);
  const bool mine = owned();
  if (c.buy) c.buy->interactable = mine;
  if (!mine) {
    if (c.price) c.price->set_text("Locked");
  } else if (with_price && c.price) {
    c.price->set_text(std::to_string(s.cost));
  }
}

void BikeStatus::UpgradePurchased(std::string_view whichUpgrade) {
  auto list = stats(*this);
  Stat* stat = nullptr;
  for (Stat& s : list)
    if (whichUpgrade == s.name) stat = &s;
  if (!stat) {
    engine().log().error("UpgradePurchased: unknown upgrade '" + std::string(whichUpgrade) + "'");
    return;
  }
  // Upgrades belong to a bike the player has: nothing is spent on one still for sale.
  if (!owned()) {
    engine().log().info("UpgradePurchased: bike " + std::to_string(bikeNumber) + " is not owned");
    return;
  }
  // A maxed stat is checked before the balance: it cannot be bought at any price, so telling the player
  // they are short of coins for it would be wrong.
  if (stat->value >= stat->ceiling || stat->count >= noOfMaxUpgrades) return;
  CurrencyManager* coins = CurrencyManager::Instance();
  if (CurrencyManager::currencyValue < stat->cost || !coins) {
    engine().log().info("OutOfCurrency" + object().name());
    if (coins) coins->OutOfCurrency();
    return;
  }
  const int price = stat->cost;
  {
    // The coins and the upgrade they bought are one commit; waiting for the bike to be put away to save
    // the upgrade would lose it to a kill after the coins were gone.
    auto& store = engine().store();
    ks::Store::Batch batch(store);
    coins->ExpenseOut(price);
    stat->value += stat->step;
    stat->cost = saturated_coins(2 * std::int64_t{price});
    stat->count += 1;
    ks::set(store, stat->value_key, stat->value);
    ks::set(store, stat->count_key, stat->count);
    ks::set(store, stat->cost_key, stat->cost);
  }
  const auto index = static_cast<std::size_t>(stat - list.data());
  // The bar and the count show the purchase at once; the price counts up to its new value.
  show_row(index, false);
  if (MenuBoard* ui = MenuBoard::Instance()) {
    const auto shown = controls(*ui);
    // Run by this bike, so it stops when the bike is put away instead of counting over the next bike's price.
    start_routine("CountTo", coins->CountTo(price, stat->cost, shown[index].price, 0.0f));
  }
  start_routine("RefreshAfterPurchase", RefreshAfterPurchase());
}

ks::Routine BikeStatus::RefreshAfterPurchase() {
  // Stops when the bike is put away (which saves it), so a hidden bike never repaints the garage controls
  // that now belong to the bike on show.
  co_await ks::wait_seconds(2.0f);
  ShowValues();
}

void BikeStatus::ShowValues() {
  SaveNewValues();
  GetSavedValues();
  CheckUpgradedValues();
  UpdateValuesToSlider();
}

void BikeStatus::ApplyValues() {
  ks::BikeController::Settings* settings = vehicleSettings();
  if (!settings) return;
  settings->top_speed = speedOfBike;
  settings->drive_power = accelerationOfBike;
  settings->brake_power = inAirRotationOfBike;
  settings->wheelie_limit = wheelieStrengthOfBike;
}

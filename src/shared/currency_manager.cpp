/*
 * Keeps the coin balance in a static int, copies it to the store and shows it on the menu's tagged
 * text. AddUpCurrency and ExpenseOut both run through count_display, which changes, saves and
 * shows the balance while a CountTo routine animates the text. One instance survives scene loads
 * and reads the store again after each, so a change to currencyValue not saved by then is lost.
 */
#include "src/shared/currency_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/statics.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/menu_board.h"

KS_STATIC_RESET({ CurrencyManager::currencyValue = 0; });

namespace {
constexpr int kMenuScene = 1;
}

// Callers must widen to 64 bits before adding, since int overflow is undefined. A balance of
// 2147483647 plus 100 stays at 2147483647.
int saturated_coins(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

CurrencyManager* CurrencyManager::Instance() {
  if (CurrencyManager* live = ks::SingleInstance<CurrencyManager>::get()) return live;
  // Asked for before any copy woke up: adopt the first one in the loaded scenes.
  ks::Engine* engine = ks::Engine::current();
  CurrencyManager* found = engine ? engine->find_any<CurrencyManager>() : nullptr;
  if (found) {
    ks::SingleInstance<CurrencyManager>::set(found);
    found->object().survive_loads();
  }
  return found;
}

void CurrencyManager::on_awake() {
  // The instance outlives the scene's text, so each load has to look the indicator up again.
  engine().scenes().scene_loaded.subscribe(this, [this](ks::Scene&) { refresh(); });
  if (!ks::SingleInstance<CurrencyManager>::get()) {
    ks::SingleInstance<CurrencyManager>::set(this);
    object().survive_loads();
  } else if (ks::SingleInstance<CurrencyManager>::get() != this) {
    // Only a second copy is removed: one that Instance() adopted before it woke finds itself
    // registered here and stays.
    engine().destroy(object());
  }
}

void CurrencyManager::on_start() { refresh(); }

void CurrencyManager::refresh() {
  GetCurrencyValue();
  if (engine().scenes().active_build_index() == kMenuScene) {
    currencyIndicator = find_indicator();
    if (currencyIndicator) currencyIndicator->set_text(std::to_string(currencyValue));
  }
}

void CurrencyManager::on_application_quit() { SaveCurrencyValues(); }

ks::Text* CurrencyManager::find_indicator() const {
  ks::SceneObject* tagged = engine().find_with_tag("CurrencyIndicator");
  return tagged ? tagged->get_component<ks::Text>() : nullptr;
}

void CurrencyManager::GetCurrencyValue() { currencyValue = ks::get(engine().store(), keys::Currency); }

void CurrencyManager::SaveCurrencyValues() { ks::set(engine().store(), keys::Currency, currencyValue); }

void CurrencyManager::ShowCurrencyValues() {
  if (engine().scenes().active_build_index() != kMenuScene) return;
  currencyIndicator = find_indicator();
  if (currencyIndicator) currencyIndicator->set_text(std::to_string(currencyValue));
}

void CurrencyManager::count_display(std::int64_t amount) {
  const int start = currencyValue;
  const int target = saturated_coins(std::int64_t{start} + amount);
  // The routine touches only the text. The balance is final when this function returns, so a
  // purchase made during the count sees the true amount.
  start_routine(CountTo(start, target, find_indicator(), 0.0f));
  currencyValue = target;
  // Saving must come before the read that follows, which would otherwise bring the old balance
  // back.
  SaveCurrencyValues();
  GetCurrencyValue();
  ShowCurrencyValues();
}

void CurrencyManager::AddUpCurrency(int amountOfCashToBeAdded) { count_display(amountOfCashToBeAdded); }

// Does not test the balance: UpgradePurchased compares the cost first, and a caller that skips
// this can drive it below zero. Widening before the minus keeps the lowest int from overflowing.
void CurrencyManager::ExpenseOut(int amountofExpense) { count_display(-std::int64_t{amountofExpense}); }

void CurrencyManager::OutOfCurrency() {
  engine().log().info("OutOfCurrency" + object().name());
  MenuBoard* ui = MenuBoard::Instance();
  if (!ui) return;
  // The purchase dialog that asked goes at once: left open under the notice, its text showed through.
  for (const auto* dialog : {&ui->purchasePanel, &ui->purchasePanel2, &ui->purchasePanel3})
    if (*dialog) (*dialog)->set_active(false);
  ui->PanelAnimIn(ui->outOfCurrency);
}

// Adds to the stored and the in-memory balance separately, so a difference between them remains.
// It changes no text itself.
void CurrencyManager::RewardedCash(int amount) {
  auto& store = engine().store();
  ks::set(store, keys::Currency, saturated_coins(std::int64_t{ks::get(store, keys::Currency)} + amount));
  currencyValue = saturated_coins(std::int64_t{currencyValue} + amount);
}

ks::Routine CurrencyManager::CountTo(int startValue, int target, ks::Ref<ks::Text> valueIndicator,
                                     float waitTime) {
  co_await ks::wait_real(waitTime);
  // Twice the time scale, counted in scaled time: about two real seconds whatever the scale.
  const float duration = 2.0f * engine().time().time_scale();
  float timer = 0.0f;
  while (timer < duration) {
    // Counting from 500 to 250, t = 0.5 shows 375.
    const float t = std::clamp(timer / duration, 0.0f, 1.0f);
    // In double: the span of two far-apart ints does not fit an int.
    const int shown = saturated_coins(
        static_cast<std::int64_t>(static_cast<double>(startValue) +
                                  t * (static_cast<double>(target) - static_cast<double>(startValue))));
    if (valueIndicator) valueIndicator->set_text(std::to_string(shown));
    co_await ks::next_frame();
    timer += engine().time().delta_time();
  }
  // The last pass of the loop has t below 1, so the exact target is written here.
  if (valueIndicator) valueIndicator->set_text(std::to_string(target));
}

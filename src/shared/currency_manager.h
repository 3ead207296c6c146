#pragma once
// The player's coin balance: kept in memory for fast reads, mirrored in the saved game under "Currency",
// and shown on the menu's text tagged "CurrencyIndicator" with a counting animation. One instance lives for
// the whole run; copies in later scenes remove themselves.
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Scene;
class Text;
}  // namespace ks

/// Coin sums clamp to the int range: a huge balance plus a reward stays the largest balance instead of
/// wrapping round to a debt. Every place that adds or doubles coins goes through it.
[[nodiscard]] int saturated_coins(std::int64_t value);

class CurrencyManager : public ks::Component {
 public:
  KS_COMPONENT(CurrencyManager)

  /// The balance in memory, read and changed directly by the level run and the purchases.
  static inline int currencyValue = 0;

  /// The live instance; when none is recorded, the first one found in the loaded scenes is recorded and
  /// kept alive across loads. Null when there is none at all.
  static CurrencyManager* Instance();

  ks::Ref<ks::Text> currencyIndicator;

  void GetCurrencyValue();
  void SaveCurrencyValues();
  /// Only in the menu scene: shows the balance on the text tagged "CurrencyIndicator".
  void ShowCurrencyValues();
  /// Adds coins: stores the new balance at once and counts the text up over about 2 real seconds.
  void AddUpCurrency(int amountOfCashToBeAdded);
  /// Spends coins the same way. Callers check the balance first.
  void ExpenseOut(int amountofExpense);
  /// Logs the shortfall and slides in the menu's out-of-coins panel.
  void OutOfCurrency();
  /// Adds coins to the stored and the in-memory balance without animation.
  void RewardedCash(int amount);
  /// The counting routine: after `waitTime` real seconds, counts `valueIndicator` from `startValue` to
  /// `target` in about 2 real seconds at any non-zero time scale (at once at time scale 0).
  ks::Routine CountTo(int startValue, int target, ks::Ref<ks::Text> valueIndicator, float waitTime);

 protected:
  void on_awake() override;
  void on_start() override;
  void on_application_quit() override;

 private:
  void refresh();
  void count_display(std::int64_t amount);
  ks::Text* find_indicator() const;
};

#pragma once
// The garage's bike roster: browses the three bike models of UIManager::playerCars on the turntable, shows
// the lock display for the bike on show and buys a locked bike for 30000 coins. Bike 0 is always owned;
// bikes 1 and 2 are owned once "Car2" / "Car3" hold 1.
#include "engine/core/component.h"

class PlayerScroller : public ks::Component {
 public:
  KS_COMPONENT(PlayerScroller)

  static constexpr int kBikePrice = 30000;

  /// The live roster, or null outside the menu.
  static PlayerScroller* Instance();

  /// The index of the bike shown by the browse buttons.
  int CarCounter = 0;

  /// Shows the next bike, wrapping from the last to the first.
  void ChangePlayerCar_Next();
  /// Shows the previous bike, wrapping from the first to the last.
  void ChangePlayerCar_Back();
  /// Hides every bike.
  void Player_Deactivator();
  /// Sets the lock display for the bike that is active now, then refreshes the paint buttons.
  void WhichCarisActive();
  /// Buys the bike on show when it is a locked one and the balance covers it; otherwise, short of coins,
  /// opens the out-of-coins panel. An owned bike is never charged.
  void PurchaseCar();
  /// Marks the bike on show bought, clears its lock display and closes the purchase panel.
  void UnlockCar();

  /// Before leaving the garage: when the bike on show is still locked, puts the bike the player rides
  /// ("PlayerCar") back on the turntable, so a bike that was only looked at is never chosen.
  void ShowRiddenCarIfLocked();

  /// Whether roster index `index` is owned.
  [[nodiscard]] bool IsOwned(int index) const;

 protected:
  void on_awake() override;

 private:
  void show(int index);
  void set_lock_display(bool owned);
  [[nodiscard]] int active_index() const;
  [[nodiscard]] int last_index() const;
};

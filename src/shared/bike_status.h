#pragma once
// A bike's performance: speed, acceleration, in-air rotation and wheelie strength, how many upgrades of
// each were bought and what the next one costs, kept in the saved game under keys numbered by the bike.
// In the garage it fills the upgrade bars, counts and prices and sells upgrades for coins; in a level it
// writes the stored values into the bike's vehicle controller once, when the bike is enabled.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "vehicle/bike_controller.h"

class BikeStatus : public ks::Component {
 public:
  KS_COMPONENT(BikeStatus)

  /// The most recently enabled bike (the one the garage's upgrade buttons work on), or null.
  static BikeStatus* Instance();

  // --- settings (set per bike in the scene) ---
  int bikeNumber = 0;  // roster number; the suffix of every key of this bike
  int defCostOfUpgrade = 250;
  float DefspeedOfBike = 30.0f;
  float DefaccelerationOfBike = 1.0f;
  float DefinAirRotationOfBike = 15.0f;
  float DefwheelieStrengthOfBike = 30.0f;

  // --- current values ---
  float speedOfBike = 30.0f;
  float accelerationOfBike = 1.0f;
  float inAirRotationOfBike = 15.0f;
  float wheelieStrengthOfBike = 30.0f;
  int costOfSpeedUpgrade = 0;
  int costOfAccUpgrade = 0;
  int costOfSAirUpgrade = 0;
  int costOfWheelUpgrade = 0;

  // --- settings: steps, ceilings and the cap ---
  float incrimnetSpeedOfBike = 4.0f;
  float incrimnetAccelerationOfBike = 0.1f;
  float incrimnetInAirRotationOfBike = 1.5f;
  float incrimnetWheelieStrengthOfBike = 4.0f;
  float maxSpeedOfBike = 90.0f;
  float maxAccelerationOfBike = 3.0f;
  float maxInAirRotationOfBike = 40.0f;
  float maxWheelieStrengthOfBike = 90.0f;
  int noOfMaxUpgrades = 10;

  int speedUpgrades = 0;
  int accUpgrades = 0;
  int inAirUpgrades = 0;
  int wheelUpgrades = 0;

  /// The vehicle controller on the same object, found when enabled (none on the garage's models).
  ks::Ref<ks::BikeController> vehicleController;
  /// That controller's settings record, or null without a controller.
  [[nodiscard]] ks::BikeController::Settings* vehicleSettings() const;

  /// Buys one upgrade of "Speed", "Acc", "Air" or "Wheel" with coins. Ignored at the stat's ceiling or the
  /// upgrade cap, for a bike the player does not own and for any other name; opens the out-of-coins panel
  /// when the balance is short.
  void UpgradePurchased(std::string_view whichUpgrade);
  /// Saves, reloads, derives the counts again and refreshes the garage's controls.
  void ShowValues();
  void SaveNewValues();
  /// Reads every value, count and price of this bike (absent keys read as 0).
  void GetSavedValues();
  /// Derives the upgrade counts from the values.
  void CheckUpgradedValues();
  /// Shows bars, counts and prices on the menu's upgrade controls (nothing outside the menu).
  void UpdateValuesToSlider();
  /// Writes the values into the vehicle controller; without one it does nothing.
  void ApplyValues();
  /// Whether the player has this bike (the first always; the others once bought). A bike still for sale
  /// shows its upgrade rows locked and sells none.
  [[nodiscard]] bool owned() const;

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  void use_starting_values();
  void show_row(std::size_t index, bool with_price);
  ks::Routine RefreshAfterPurchase();
};

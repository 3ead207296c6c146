// Bike performance: the garage's upgrade rows through the real menu, and what a level writes into the
// bike's vehicle controller.
#include "src/shared/bike_status.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/slider.h"
#include "src/gameplay/save_keys.h"
#include "src/shared/currency_manager.h"
#include "src/ui/ui_manager.h"
#include "tests/menus/menu_fixture.h"
#include "vehicle/bike_controller.h"

namespace {

using menu_test::garage;
using menu_test::ui;

// Tests bike upgrades from purchase to ride. The garage half clicks the menu's real buttons and
// compares three things that must agree: the saved keys, the coin balance and the row's texts and
// bar. The level half stores values for a bike, loads a small scene, and reads what BikeStatus
// wrote into the controller's settings. Both halves meet only in the save store, whose keys are
// indexed by bike number. Time moves only through explicit steps, so a check placed before a step
// sees the state right after the click.
struct Row {
  const char* row;
  const char* button;
  const char* name;
};
const Row kSpeed{"SpeedRow", "UpgradeSpeedButton", "Speed"};
const Row kAcc{"AccRow", "UpgradeAccButton", "Acc"};

// Paths are built from the row, so the same helper reaches the button, its price, the count and
// the bar.
std::string row_path(const Row& r, const std::string& part) {
  return garage("Upgrades/") + r.row + "/" + part;
}

class UpgradeTest : public menu_test::MenuTest {
 protected:
  // Goes through the button as a player would; tests that want to get past it call UpgradeBike
  // directly.
  void buy(const Row& r) { click(row_path(r, r.button)); }
  // Reads the saved balance, so a purchase has to reach the store to be seen here.
  [[nodiscard]] int coins() { return ks::get(h.store(), keys::Currency); }
  // The bar holds a fraction of the stat's full scale, not the stat itself: speed 30 shows as 30 /
  // 90.
  [[nodiscard]] float bar(const Row& r) const {
    return h.object(row_path(r, "Bar"))->get_component<ks::Slider>()->value();
  }
};

TEST_F(UpgradeTest, FirstShowInTheGarageStoresTheStartingValues) {
  open_menu();
  auto& store = h.store();
  EXPECT_EQ(ks::get(store, keys::FirstRunBike(0)), 1);
  // Asks whether the key exists at all, since a plain read could not tell a missing value from a
  // stored 0.
  EXPECT_FALSE(store.type_of(keys::FirstRunBike(1).text).has_value())
      << "a bike never shown is not initialised";
  EXPECT_FLOAT_EQ(ks::get(store, keys::Speed(0)), 30.0f);
  EXPECT_FLOAT_EQ(ks::get(store, keys::Acc(0)), 1.0f);
  EXPECT_FLOAT_EQ(ks::get(store, keys::InAir(0)), 15.0f);
  EXPECT_FLOAT_EQ(ks::get(store, keys::Wheel(0)), 30.0f);
  for (const auto& cost :
       {keys::CostOfSpeed(0), keys::CostOfAcc(0), keys::CostOfAir(0), keys::CostOfWheel(0)})
    EXPECT_EQ(ks::get(store, cost), 250) << cost.text;
  for (const char* row : {"SpeedRow", "AccRow", "AirRow", "WheelRow"}) {
    EXPECT_EQ(h.text(garage("Upgrades/") + row + "/Count"), "0/ 10") << row;
  }
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "250");
  EXPECT_FLOAT_EQ(bar(kSpeed), 30.0f / 90.0f);
  EXPECT_FLOAT_EQ(bar(kAcc), 1.0f / 3.0f);
}

TEST_F(UpgradeTest, EachUpgradeDoublesThePriceUpToTheCap) {
  // Ten doublings add up to 250 * (2^10 - 1) = 255750, so the last purchase leaves exactly 0
  // coins.
  const int all_ten = 250 * 1023;  // 250 + 500 + ... + 128000
  open_menu(all_ten);
  enter_garage();
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    // The shift doubles the base price per level: k = 1 costs 250, k = 3 costs 1000 and k = 10
    // costs 128000.
    const int price = 250 << (k - 1);
    const int before = coins();
    buy(kAcc);
    EXPECT_EQ(before - coins(), price);
    // Steps past the refresh that follows a purchase by 2 s, so the texts below are the refreshed
    // ones.
    h.step(2.2);
    EXPECT_EQ(h.text(row_path(kAcc, "UpgradeAccButton/Price")), std::to_string(2 * price));
    EXPECT_EQ(h.text(row_path(kAcc, "Count")), std::to_string(k) + "/ 10")
        << "counts derived from the values";
  }
  EXPECT_NEAR(bar(kAcc), 2.0f / 3.0f, 1e-5f);
  EXPECT_EQ(ks::get(h.store(), keys::AccUpgrade(0)), 10);
  EXPECT_EQ(ks::get(h.store(), keys::CostOfAcc(0)), 250 * 1024);

  // Earlier log lines are dropped so that the check below sees only what this click logs.
  h.engine().log().clear_captured();
  buy(kAcc);
  EXPECT_EQ(coins(), 0);
  EXPECT_FALSE(shown(ui("OutOfCoinsPanel"))) << "a maxed stat never claims the player is short of coins";
  EXPECT_FALSE(h.engine().log().has_line("OutOfCurrencyBike0"));
  // 300000 is more than the 256000 now stored as the price, so only the cap can be what refuses
  // the sale.
  CurrencyManager::Instance()->AddUpCurrency(300000);
  buy(kAcc);
  EXPECT_EQ(coins(), 300000) << "the eleventh upgrade is not sold at any price";
}

TEST_F(UpgradeTest, ExactPriceSucceedsAndOneCoinShortChangesNothing) {
  open_menu(249);
  enter_garage();
  buy(kSpeed);
  EXPECT_EQ(coins(), 249);
  EXPECT_TRUE(h.engine().log().has_line("OutOfCurrencyBike0"));
  EXPECT_TRUE(shown(ui("OutOfCoinsPanel")));
  h.step(2.2);
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "0/ 10");
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::Speed(0)), 30.0f);
  EXPECT_EQ(ks::get(h.store(), keys::CostOfSpeed(0)), 250);

  // Brings the balance to exactly 250, so the price check must accept a balance equal to the
  // price.
  CurrencyManager::Instance()->AddUpCurrency(1);
  buy(kSpeed);
  EXPECT_EQ(coins(), 0);
  h.step(2.2);
  // One speed upgrade adds 4: 30 becomes 34.
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::Speed(0)), 34.0f);
  EXPECT_FLOAT_EQ(bar(kSpeed), 34.0f / 90.0f);
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "500");
}

TEST_F(UpgradeTest, TwoQuickPurchasesPayThePriceShownAtEachTap) {
  open_menu(10000);
  enter_garage();
  buy(kSpeed);
  // No time passes between the taps, so the second pays 500 only if the first had already doubled
  // the price.
  buy(kSpeed);
  EXPECT_EQ(coins(), 10000 - 250 - 500);
  h.step(2.2);
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "2/ 10");
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "1000");
}

TEST_F(UpgradeTest, ThePurchaseShowsAtOnceAndEachRowCountsOnce) {
  open_menu(10000);
  enter_garage();
  buy(kSpeed);
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "1/ 10") << "no wait for the refresh";
  EXPECT_FLOAT_EQ(bar(kSpeed), 34.0f / 90.0f);
  // The refresh must not add the same purchase again, so the count stays at 1 after it.
  h.step(2.2);
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "1/ 10");
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "500");
  EXPECT_EQ(h.object(row_path(kSpeed, "UpgradeSpeedButton/Count")), nullptr) << "the count shows once a row";
  EXPECT_EQ(ks::get(h.store(), keys::SpeedUpgrade(0)), 1);
}

TEST_F(UpgradeTest, ABikeForSaleShowsItsRowsLockedAndSellsNothing) {
  open_menu(10000);
  enter_garage();
  click(garage("NextBikeButton"));  // bike 1, not bought
  h.step(0.1);
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "Locked");
  EXPECT_FALSE(h.click(row_path(kSpeed, kSpeed.button))) << "the buy button is not interactable";
  // Skips the button, so the handler has to check ownership by itself.
  UIManager::Instance()->UpgradeBike("Speed");  // nor does the handler sell, whoever calls it
  h.step(2.2);
  EXPECT_EQ(coins(), 10000);
  EXPECT_EQ(ks::get(h.store(), keys::SpeedUpgrade(1)), 0);
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "0/ 10");

  // Bought: its rows open at once.
  ks::set(h.store(), keys::Currency, 30400);
  // The balance was written straight to the store, past the currency manager, so the manager is
  // called before anything is bought.
  CurrencyManager::Instance()->GetCurrencyValue();
  click(garage("UnlockBikeButton"));
  h.step(0.6);
  click(ui("BikePurchasePanel/BuyBikeButton"));
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "400");
  buy(kSpeed);
  // 30400 covers the bike and its first speed upgrade at 400; ending on 0 means the bike took
  // 30000.
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 0);
  h.step(2.2);
  EXPECT_EQ(ks::get(h.store(), keys::SpeedUpgrade(1)), 1);
}

TEST_F(UpgradeTest, AnUnknownUpgradeNameChangesNothing) {
  open_menu(10000);
  enter_garage();
  UIManager::Instance()->UpgradeBike("Turbo");
  // The lookup is case-sensitive, so a caller must pass the name exactly as "Speed".
  UIManager::Instance()->UpgradeBike("speed");  // names are exact
  EXPECT_EQ(coins(), 10000);
  h.step(2.2);
  for (const char* row : {"SpeedRow", "AccRow", "AirRow", "WheelRow"})
    EXPECT_EQ(h.text(garage("Upgrades/") + row + "/Count"), "0/ 10") << row;
}

TEST_F(UpgradeTest, EachBikeKeepsItsOwnUpgradesAndARefreshNeverShowsAHiddenBike) {
  // Marks bike 1 as owned before the menu opens, so its rows show prices instead of Locked.
  ks::set(h.store(), keys::CarBought(1), 1);
  open_menu(10000);
  enter_garage();
  buy(kSpeed);
  click(garage("NextBikeButton"));  // within the 2 s before bike 0's refresh
  // Bike 0's refresh comes due while bike 1 is on show. Count and price tell the two apart; the
  // bar cannot, since an upgraded bike 0 and a new bike 1 both stand at speed 34.
  h.step(2.2);
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "0/ 10") << "bike 1's rows stay on show";
  EXPECT_EQ(h.text(row_path(kSpeed, "UpgradeSpeedButton/Price")), "400");
  EXPECT_FLOAT_EQ(bar(kSpeed), 34.0f / 90.0f) << "bike 1 starts at 34";
  EXPECT_EQ(ks::get(h.store(), keys::SpeedUpgrade(0)), 1) << "bike 0 saved when it was put away";
  EXPECT_FLOAT_EQ(ks::get(h.store(), keys::Speed(0)), 34.0f);
  click(garage("PreviousBikeButton"));
  EXPECT_EQ(h.text(row_path(kSpeed, "Count")), "1/ 10");
}

// A level: a bike with a vehicle controller in a scene other than the menu.
class LevelBikeTest : public ::testing::Test {
 protected:
  static constexpr int kStandIn = 40;
  LevelBikeTest() {
    // Registers a scene holding just a bike, so the level tests need no real level. It is built
    // when ridden() loads it.
    h.engine().scenes().register_scene(kStandIn, "BikeStandIn", [](ks::Scene& scene) -> ks::SceneBuild {
      ks::SceneObject& bike = scene.create_object("Bike");
      // Switched off: this test is about the values written into it, not about riding.
      bike.add_component<ks::BikeController>().set_enabled(false);
      // Selects which bike's keys are read, so the tests below store their values under index 2.
      bike.add_component<BikeStatus>().bikeNumber = 2;
      co_return;
    });
  }
  // Loading the scene is what makes BikeStatus write the settings, so a test must fill the store
  // first. The settings come back as a copy.
  ks::BikeController::Settings ridden() {
    h.load(kStandIn);
    return h.find<ks::BikeController>()->settings;
  }
  ks::test::Harness h;
};

TEST_F(LevelBikeTest, WritesTheStoredValuesIntoTheController) {
  auto& store = h.store();
  // Marks the bike as already initialised, so the stored values count; without it the next test
  // gets the starting values.
  ks::set(store, keys::FirstRunBike(2), 1);
  ks::set(store, keys::Speed(2), 58.0f);
  ks::set(store, keys::Acc(2), 1.7f);
  ks::set(store, keys::InAir(2), 21.0f);
  ks::set(store, keys::Wheel(2), 46.0f);
  const auto s = ridden();
  EXPECT_FLOAT_EQ(s.top_speed, 58.0f);
  EXPECT_FLOAT_EQ(s.drive_power, 1.7f);
  // The in-air stat feeds brake_power. All four stored values differ, so a stat written to the
  // wrong field would show.
  EXPECT_FLOAT_EQ(s.brake_power, 21.0f);
  EXPECT_FLOAT_EQ(s.wheelie_limit, 46.0f);
}

TEST_F(LevelBikeTest, ABikeNeverShownInTheGarageRidesWithItsStartingValues) {
  // Nothing is stored for bike 2 here, so the values must come from the bike's own starting
  // numbers.
  const auto s = ridden();
  EXPECT_FLOAT_EQ(s.top_speed, 30.0f);
  EXPECT_FLOAT_EQ(s.drive_power, 1.0f);
  EXPECT_FLOAT_EQ(s.brake_power, 15.0f);
  EXPECT_FLOAT_EQ(s.wheelie_limit, 30.0f);
  EXPECT_EQ(ks::get(h.store(), keys::FirstRunBike(2)), 0) << "a level never initialises the garage's values";
}

}  // namespace

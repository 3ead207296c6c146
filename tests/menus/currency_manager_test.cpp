// The coin balance: stored at once, counted on screen in real time, re-read on every scene load.
#include "src/shared/currency_manager.h"

#include <limits>

#include <gtest/gtest.h>

#include "scenes/game.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/harness.h"

namespace {

using ks::test::Harness;

constexpr const char* kBalance = "mainUiCanvas/UpperBar/CurrencyText";

// Holds one harness per test and opens the menu with a chosen balance. A test calls open_menu
// before coins(), because the manager comes with the menu scene and coins() dereferences the
// instance unchecked.
class CurrencyTest : public ::testing::Test {
 protected:
  // Both keys go into the store before the load, because the balance is read while the scene
  // loads. A value written afterwards would not show until the next load.
  void open_menu(int stored) {
    ks::set(h.store(), keys::FirstReward, 1);
    ks::set(h.store(), keys::Currency, stored);
    h.load(scenes::kMenu);
    h.frames(1);
  }
  CurrencyManager& coins() { return *CurrencyManager::Instance(); }
  // ASSERT_TRUE leaves just this helper when it fails, so the calling test still runs on after a
  // missed click.
  void click(const std::string& path) { ASSERT_TRUE(h.click(path)) << path; }
  Harness h;
};

TEST_F(CurrencyTest, ShowsTheStoredBalance) {
  open_menu(1234);
  EXPECT_EQ(CurrencyManager::currencyValue, 1234);
  EXPECT_EQ(h.text(kBalance), "1234");
}

TEST_F(CurrencyTest, SpendingStoresAtOnceAndCountsDownOverTwoSeconds) {
  open_menu(30000);
  coins().ExpenseOut(30000);
  // No frame has run since the payment, so the store and the static value must already hold the
  // result while the text still has to catch up.
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 0);
  EXPECT_EQ(CurrencyManager::currencyValue, 0);
  h.step(1.0);
  const int midway = std::stoi(h.text(kBalance));
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 30000);
  // With the 1.0 s before it this makes 2.1 s, just past the two-second count.
  h.step(1.1);
  EXPECT_EQ(h.text(kBalance), "0");
}

TEST(CurrencyCount, TakesTwoRealSecondsAtAnyNonZeroScaleAndNoneAtZero) {
  struct Case {
    float scale;
    bool done_after_one_frame;
  };
  // At a scale of 0.000001 scaled time hardly moves, so a count that still ends within 2.1 s must
  // run on real time. At zero the text has to be final within two frames.
  for (const Case c : {Case{1.0f, false}, Case{0.000001f, false}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.scale);
    Harness local;
    ks::set(local.store(), keys::FirstReward, 1);
    local.load(scenes::kMenu);
    local.frames(1);
    local.engine().time().set_time_scale(c.scale);
    CurrencyManager::Instance()->AddUpCurrency(500);
    local.frames(2);
    EXPECT_EQ(local.text(kBalance) == "500", c.done_after_one_frame);
    local.step(1.0);
    // At scale zero the text already reads "500" here, so the check for an unfinished count
    // applies to the other two scales.
    if (!c.done_after_one_frame) {
      EXPECT_NE(local.text(kBalance), "500");
    }
    local.step(1.1);
    EXPECT_EQ(local.text(kBalance), "500");
  }
}

// A balance near the int limits plus (or less) a payment clamps at the limit instead of wrapping round.
TEST(CurrencySaturation, AddingSpendingAndRewardsClampAtTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    const char* name;
    int stored;
    void (*pay)(CurrencyManager&);
    int after;
  };
  // kMax - 100 plus 2000 would pass the limit by 1900. Spending kMin from 0 means adding
  // 2147483648, one more than kMax, so that case ends on kMax although it is an expense.
  const Case cases[] = {
      {"AddUpCurrency", kMax - 100, [](CurrencyManager& c) { c.AddUpCurrency(2000); }, kMax},
      {"ExpenseOut", kMin + 100, [](CurrencyManager& c) { c.ExpenseOut(2000); }, kMin},
      {"ExpenseOut of the lowest int", 0, [](CurrencyManager& c) { c.ExpenseOut(kMin); }, kMax},
      {"RewardedCash", kMax - 1, [](CurrencyManager& c) { c.RewardedCash(2000); }, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ks::set(h.store(), keys::FirstReward, 1);
    ks::set(h.store(), keys::Currency, c.stored);
    h.load(scenes::kMenu);
    h.frames(1);
    c.pay(*CurrencyManager::Instance());
    EXPECT_EQ(ks::get(h.store(), keys::Currency), c.after);
    EXPECT_EQ(CurrencyManager::currencyValue, c.after);
    // The address comparison works because c is a reference into the array. RewardedCash has to
    // stay at index 3, or a different case would skip the text check.
    if (&c == &cases[3]) continue;  // RewardedCash shows nothing
    h.step(2.5);
    EXPECT_EQ(h.text(kBalance), std::to_string(c.after)) << "the count ends on the clamped balance";
  }
}

TEST_F(CurrencyTest, OutOfCurrencyLogsAndOpensThePanel) {
  open_menu(29999);
  coins().OutOfCurrency();
  EXPECT_TRUE(h.engine().log().has_line("OutOfCurrencyCurrencyManager"));
  EXPECT_TRUE(h.active("mainUiCanvas/OutOfCoinsPanel"));
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 29999);
}

TEST_F(CurrencyTest, TheNoticeClosesThePurchaseDialogThatAskedForIt) {
  // One coin less than the 30000 the bike costs, so the buy button must lead to the notice and
  // leave the balance alone.
  open_menu(29999);
  h.step(0.6);
  click("mainUiCanvas/MainPanel/GarageButton");
  h.step(1.2);
  click("mainUiCanvas/GaragePanel/NextBikeButton");
  click("mainUiCanvas/GaragePanel/UnlockBikeButton");
  h.step(0.6);
  ASSERT_TRUE(h.active("mainUiCanvas/BikePurchasePanel"));
  click("mainUiCanvas/BikePurchasePanel/BuyBikeButton");
  EXPECT_TRUE(h.active("mainUiCanvas/OutOfCoinsPanel"));
  EXPECT_FALSE(h.active("mainUiCanvas/BikePurchasePanel")) << "nothing of it shows under the notice";
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 29999);
}

TEST_F(CurrencyTest, QuitDuringTheCountKeepsTheFinalBalance) {
  open_menu(100);
  coins().RewardedCash(100);
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 200);
  // This changes the value in memory alone: the store still holds 200, so the 250 read after the
  // restart can have come just from the save on quit.
  CurrencyManager::currencyValue += 50;  // the level run pays like this and saves on its own
  h.engine().quit();
  h.frames(1);
  EXPECT_TRUE(h.engine().finished());
  h.restart();
  EXPECT_EQ(ks::get(h.store(), keys::Currency), 250) << "the balance in memory is saved on quit";
}

TEST_F(CurrencyTest, OneInstanceSurvivesAndEverySceneLoadReReadsTheStore) {
  open_menu(700);
  CurrencyManager* first = &coins();
  // The static value is still 700 at this point. Reading 900 after the load shows that the
  // surviving instance fetched the balance again instead of keeping its own.
  ks::set(h.store(), keys::Currency, 900);  // written behind its back, as the level run's payout does
  h.engine().scenes().load(scenes::kMenu);  // a second menu scene with its own copy
  h.frames(2);
  EXPECT_EQ(CurrencyManager::Instance(), first);
  EXPECT_EQ(h.engine().find_all<CurrencyManager>().size(), 1u) << "the later copy removed itself";
  EXPECT_EQ(CurrencyManager::currencyValue, 900);
  EXPECT_EQ(h.text(kBalance), "900");
}

}  // namespace

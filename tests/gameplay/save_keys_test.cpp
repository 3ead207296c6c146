// The saved game's key texts are binding: a wrong character loses a player's progress.
#include "src/gameplay/save_keys.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace {

// Each key's text is compared with a literal, so a change in how a key is built fails here even if
// the game would still read back what it wrote under the new spelling.
TEST(SaveKeys, NumberedKeysSpellTheirNumbersThisWay) {
  // The number is not always appended as it is. FailCounter puts a 1 after it, so 11 gives
  // "FailCounter111", and CarBought adds one first, so 1 gives "Car2". The pairs own their
  // strings, so the temporary keys may end before the loop reads them.
  const std::pair<std::string, std::string> cases[] = {
      {keys::FailCounter(1).text, "FailCounter11"},
      {keys::FailCounter(5).text, "FailCounter51"},
      {keys::FailCounter(11).text, "FailCounter111"},
      {keys::FailCounter(12).text, "FailCounter121"},
      {keys::Perform(32).text, "Perform32"},
      {keys::CarBought(1).text, "Car2"},
      {keys::CarBought(2).text, "Car3"},
      {keys::FirstRunBike(0).text, "FirstRun0"},
      {keys::Speed(2).text, "Speed2"},
      {keys::InAirUpgrade(1).text, "InAirUpgrade1"},
      {keys::CostOfAir(0).text, "CostOfAir0"},
      {keys::Paint("FF0000FF", 2).text, "FF0000FF2"},
      {keys::OutfitColor(5).text, "Color5"},
      {keys::BestTime(1).text, "Time1"},
      {keys::PaidForBike(4).text, "PaidForBike4"},
      {keys::OwnedBikeDigit(2).text, "2"},
      {keys::FirstReward.text, "1stReward"},
      {keys::StandBike.text, "bike"},
      {keys::BikePaint(2).text, "BikePaint2"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

class SaveKeysStore : public ks::test::EngineTest {};

// Four keys are written, then neighbours that differ by a letter, a capital or a trailing number
// are read. "FirstRun" must not answer for "FirstRun0", nor "Time", which holds a string here, for
// the float under "Time1".
TEST_F(SaveKeysStore, NearlyEqualKeysNeverShareAValue) {
  auto& s = engine().store();
  ks::set(s, keys::Fails, 3);
  ks::set(s, keys::StandBike, 2);
  ks::set(s, keys::FirstRun, 1);
  ks::set(s, keys::Time, std::string("2026-12-23 10:00:00"));
  EXPECT_EQ(s.get_int("Fail"), 0);
  EXPECT_EQ(ks::get(s, keys::Bike), 0);
  EXPECT_EQ(ks::get(s, keys::FirstRunBike(0)), 0);
  EXPECT_EQ(ks::get(s, keys::BestTime(1)), 0.0f);
  EXPECT_EQ(ks::get(s, keys::Time), "2026-12-23 10:00:00");
}

TEST_F(SaveKeysStore, AbsentValuesOfAFreshSave) {
  auto& s = engine().store();
  EXPECT_EQ(ks::get(s, keys::LevelPassed), 0);
  EXPECT_EQ(ks::get(s, keys::Currency), 0);
  EXPECT_EQ(ks::get(s, keys::Reward), "");
  EXPECT_EQ(ks::get(s, keys::PlacementCounter("Exit")), 1) << "placement counters read 1 when absent";
  EXPECT_EQ(ks::get(s, keys::PlacementCounter("Pause"), 0), 0) << "an explicit absent value wins";
  EXPECT_EQ(ks::get(s, keys::Coin, 0), 0);
}

}  // namespace

/*
 * Builds the numbered save keys by joining a fixed prefix and a decimal number. There is no
 * padding and no range check, so a caller has to pass the same number for reading as for writing.
 * The functions only make keys; none of them touches the store.
 */
#include "src/gameplay/save_keys.h"

namespace keys {

namespace {
std::string with_number(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }
}  // namespace

// The closing 1 is text, not arithmetic: level 3 gives "FailCounter31".
IntKey FailCounter(int level) { return {with_number("FailCounter", level) + "1"}; }
IntKey Perform(int level) { return {with_number("Perform", level)}; }
// Names count from one while the roster counts from zero, so index 0 gives "Car1".
IntKey CarBought(int roster_index) { return {with_number("Car", roster_index + 1)}; }
IntKey FirstRunBike(int n) { return {with_number("FirstRun", n)}; }
FloatKey Speed(int n) { return {with_number("Speed", n)}; }
FloatKey Acc(int n) { return {with_number("Acc", n)}; }
FloatKey InAir(int n) { return {with_number("InAir", n)}; }
FloatKey Wheel(int n) { return {with_number("Wheel", n)}; }
IntKey SpeedUpgrade(int n) { return {with_number("SpeedUpgrade", n)}; }
IntKey AccUpgrade(int n) { return {with_number("AccUpgrade", n)}; }
IntKey InAirUpgrade(int n) { return {with_number("InAirUpgrade", n)}; }
IntKey WheelUpgrade(int n) { return {with_number("WheelUpgrade", n)}; }
IntKey CostOfSpeed(int n) { return {with_number("CostOfSpeed", n)}; }
IntKey CostOfAcc(int n) { return {with_number("CostOfAcc", n)}; }
IntKey CostOfAir(int n) { return {with_number("CostOfAir", n)}; }
IntKey CostOfWheel(int n) { return {with_number("CostOfWheel", n)}; }
IntKey Paint(std::string_view rrggbbaa, int n) { return {with_number(rrggbbaa, n)}; }
StringKey BikePaint(int n) { return {with_number("BikePaint", n)}; }
IntKey OutfitColor(int k) { return {with_number("Color", k)}; }
IntKey PlacementCounter(std::string_view placement) { return {std::string(placement), 1}; }
FloatKey BestTime(int level) { return {with_number("Time", level)}; }
IntKey PaidForBike(int k) { return {with_number("PaidForBike", k)}; }
// The number alone is the key, with no prefix to set it apart.
IntKey OwnedBikeDigit(int k) { return {std::to_string(k)}; }

}  // namespace keys

#pragma once
// The saved game: every key the game stores, with its type and the value read when it is absent. These
// texts are the player's progress on disk; changing one (even its case) loses that progress.
// Keys that end in a number are built by the functions below, never spelled elsewhere.
#include <string>
#include <string_view>

#include "engine/store/store_key.h"

namespace keys {

using ks::FloatKey;
using ks::IntKey;
using ks::StringKey;

// --- progress and level runs ---
inline const IntKey Level{"Level"};              // level chosen for the gameplay scene, 1..levels::count()
inline const IntKey LevelPassed{"LevelPassed"};  // highest unlocked level, at most levels::max_level_passed()
IntKey FailCounter(int level);                   // "FailCounter" + level + "1": failures of that level
IntKey Perform(int level);                       // star rating 1..5 of that level
inline const IntKey Tutorial{"Tutorial"};        // 1 once the first-play help was shown
inline const IntKey FirstReward{"1stReward"};    // 1 once the first-time reward was claimed
inline const IntKey Fails{"Fails"};              // 3 or more divides the fuel drain by three
inline const StringKey Reward{"Reward"};         // item offered by the last rewarded button

// --- coins, energy, rewarded videos ---
inline const IntKey Currency{"Currency"};
inline const IntKey EnergyValue{"EnergyValue"};
inline const StringKey Time{"Time"};  // start of the last energy regeneration (UTC)
inline const IntKey WatchedVideos{"WatchedVideos"};

// --- garage: n is the bike's bikeNumber ---
inline const IntKey PlayerCar{"PlayerCar"};
IntKey CarBought(int roster_index);  // roster index 1 -> "Car2", 2 -> "Car3"
IntKey FirstRunBike(int n);
FloatKey Speed(int n);
FloatKey Acc(int n);
FloatKey InAir(int n);
FloatKey Wheel(int n);
IntKey SpeedUpgrade(int n);
IntKey AccUpgrade(int n);
IntKey InAirUpgrade(int n);
IntKey WheelUpgrade(int n);
IntKey CostOfSpeed(int n);
IntKey CostOfAcc(int n);
IntKey CostOfAir(int n);
IntKey CostOfWheel(int n);
/// A paint unlocked for bike n: the colour as RRGGBBAA hex digits followed by n ("FF0000FF2").
IntKey Paint(std::string_view rrggbbaa, int n);
/// The paint chosen for bike n when the garage was last left, as RRGGBBAA hex digits ("BikePaint0").
StringKey BikePaint(int n);
IntKey OutfitColor(int k);  // "Color<k>", rider outfit k (1..5) unlocked for all bikes
inline const IntKey Dress{"Dress"};

// --- settings, audio, consent ---
inline const IntKey FirstRun{"FirstRun"};  // audio defaults applied (not bike 0's "FirstRun0")
inline const FloatKey SVolume{"SVolume"};
inline const FloatKey FXVolume{"FXVolume"};
inline const FloatKey GVolume{"GVolume"};
inline const IntKey SoundOnOrOff{"SoundOnOrOff"};
inline const StringKey SOUND{"SOUND"};
inline const IntKey Privacy{"Privacy"};
inline const FloatKey MusicVolume{"MusicVolume"};
inline const FloatKey SoundVolume{"SoundVolume"};
inline const IntKey ControlSelected{"ControlSelected"};
// Graphics quality: picked by measuring frames on the first drawn start, or chosen in the settings; absent
// until then. The render scale is the 3D view's share of the screen, the level's own unless the pick went
// below the cheapest level; the frame scale the whole frame's, 1 unless the pick went to its last step
// (absent in saves from before it: 1).
inline const IntKey GraphicsQuality{"GraphicsQuality"};
inline const FloatKey RenderScale{"RenderScale"};
inline const FloatKey FrameScale{"FrameScale"};

// --- advertising ---
inline const IntKey Ads{"Ads"};
/// Request counter of an interstitial placement, keyed by the placement's name; absent reads as 1.
IntKey PlacementCounter(std::string_view placement);

// --- the other selection screens and their balances ---
FloatKey BestTime(int level);  // "Time<level>"
inline const IntKey MissionCheck{"MissionCheck"};
inline const IntKey Coin{"Coin"};
inline const IntKey StandBike{"bike"};  // lower case: not "Bike"
IntKey PaidForBike(int k);              // "PaidForBike2".."PaidForBike4"
inline const IntKey Bike{"Bike"};
inline const IntKey BikeUnlocked{"BikeUnlocked"};
inline const IntKey BikeUnlockedFb{"BikeUnlockedFb"};
inline const IntKey Mode{"Mode"};
inline const IntKey DayNight{"DayNight"};
inline const IntKey Envio{"Envio"};
inline const IntKey LevelsUnlocked{"LevelsUnlocked"};
inline const IntKey Score{"Score"};
IntKey OwnedBikeDigit(int k);  // the key "0", "1" or "2"
inline const IntKey ModeLock2{"ModeLock2"};
inline const IntKey F{"F"};

}  // namespace keys

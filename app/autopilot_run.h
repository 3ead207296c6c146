#pragma once
// `kickstand --autopilot`: the built-in driver plays levels as a player would (it presses the help
// panel's start button, rides through the virtual axes only, and claims the reward) and reports as it goes.
#include <cstdio>

#include "vehicle/autopilot.h"

namespace ks {

class Engine;

struct AutopilotRun {
  /// The level to play; 0 plays on from the next level the saved game has unlocked.
  int level = 0;
  /// Play one level only (--level given) or go on level after level.
  bool single = false;
  /// Real (simulated, headless) seconds before giving up.
  double max_seconds = 3600.0;
  /// How much of a rider's craft the driver uses.
  Autopilot::Riding riding = Autopilot::Riding::Full;
};

/// Runs the engine until the levels are done, one fails, or the time is up. Returns 0 when every level
/// played was won, 3 otherwise. The gameplay scene must be registered.
int run_autopilot(Engine& engine, const AutopilotRun& run, std::FILE* out);

}  // namespace ks

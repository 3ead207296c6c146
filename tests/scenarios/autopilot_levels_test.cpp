// Every level can be won on a starting bike before the tank runs dry: the autopilot rides each one through
// the real gameplay scene, as a player who has just unlocked it. A failure names the level and prints the
// ride (where the bike was, how fast, its pitch, the fuel) and the coins left, so the level or the driver
// can be fixed.
//
// KS_AUTOPILOT_TRACE=S prints every ride, won or not, sampled every S seconds (0.5 unless S is a number
// above 0).
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "engine/runtime/runtime.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/fule_dec.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/player_controller.h"
#include "src/gameplay/save_keys.h"
#include "tests/support/harness.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

namespace {

// Longer than a full tank lasts on the move: a level still unfinished by then is lost on fuel anyway.
constexpr double kGameSecondsLimit = 360.0;
// One physics step per frame: a ride costs as few frames as it can, and the physics is the same at any
// frame length.
constexpr double kFrame = 0.02;

struct Sample {
  float t, x, y, speed, pitch, fuel;
  bool grounded;
};

struct Ride {
  bool starting_bike = false;  // the bike had no upgrades
  bool won = false;
  bool failed = false;
  int stars = 0;
  float seconds = 0.0f;  // from the release of the bike to the end of the run
  float fuel = 0.0f;
  int coins = 0;
  std::vector<glm::vec3> coins_left;  // still in the level at the end
  std::vector<Sample> path;

  [[nodiscard]] std::string describe() const {
    std::ostringstream out;
    out << (won      ? "won"
            : failed ? "failed"
                     : "unfinished")
        << fmt::format(" after {:.1f} s, fuel {:.2f}, coins {}\n", seconds, fuel, coins);
    if (!coins_left.empty()) {
      out << "coins left at x/y:";
      for (const glm::vec3& c : coins_left) out << fmt::format(" {:.1f}/{:.1f}", c.x, c.y);
      out << "\n";
    }
    out << "     t       x       y   km/h  pitch  fuel  ground\n";
    for (const Sample& s : path)
      out << fmt::format("{:6.1f} {:7.1f} {:7.2f} {:6.1f} {:6.1f} {:5.2f}  {}\n", s.t, s.x, s.y, s.speed,
                         s.pitch, s.fuel, s.grounded ? "yes" : "no");
    return out.str();
  }
};

double sample_every() {
  const char* every = std::getenv("KS_AUTOPILOT_TRACE");
  return every && std::atof(every) > 0.0 ? std::atof(every) : 0.5;
}

Ride ride(int level) {
  ks::test::Harness h;
  auto& store = h.store();
  // A player who has just unlocked this level on the starting bike, the help seen long ago.
  ks::set(store, keys::FirstReward, 1);
  ks::set(store, keys::Tutorial, 1);
  ks::set(store, keys::LevelPassed, level);
  ks::set(store, keys::Level, level);
  ks::set(store, keys::PlayerCar, 0);
  h.load(scenes::kGamePlay);
  h.frames(1);

  Ride r;
  GameManager2* run = GameManager2::Instance();
  ks::SceneObject* bike = run ? run->current_bike() : nullptr;
  auto* controller = bike ? bike->get_component<ks::BikeController>() : nullptr;
  if (!controller) return r;
  bike->add_component<ks::Autopilot>().bike = *controller;

  ks::Engine& engine = h.engine();
  // The bike is let go after the count-down (and the information panel of a coin level).
  const double released = engine.time().game_time() + (levels::is_coin_level(level) ? 7.5 : 3.5);
  const double every = sample_every();
  double next_sample = 0.0;
  auto fuel = [] { return FuleDec::Instance() ? FuleDec::Instance()->fill() : 0.0f; };
  while (!run->run_ended() && engine.time().game_time() < released + kGameSecondsLimit) {
    engine.frame(kFrame);
    const double t = engine.time().game_time() - released;
    if (t < next_sample) continue;
    next_sample += every;
    const glm::vec3 at = bike->transform().position();
    r.path.push_back({static_cast<float>(t), at.x, at.y, controller->current_speed(),
                      controller->pitch_to_ground(), fuel(), controller->grounded()});
  }
  const ks::BikeController::Settings starter, ridden = controller->settings;
  r.starting_bike = ridden.top_speed == starter.top_speed && ridden.drive_power == starter.drive_power &&
                    ridden.brake_power == starter.brake_power &&
                    ridden.wheelie_limit == starter.wheelie_limit;
  r.seconds = static_cast<float>(engine.time().game_time() - released);
  r.fuel = fuel();
  r.coins = run->coinsInNumber;
  for (ks::SceneObject* coin : engine.find_all_with_tag("coin"))
    r.coins_left.push_back(coin->transform().position());
  r.won = run->run_won();
  r.failed = run->run_ended() && !r.won;
  r.stars = ks::get(store, keys::Perform(level));
  return r;
}

class AutopilotLevels : public ::testing::TestWithParam<int> {};

TEST_P(AutopilotLevels, WinsOnAStartingBikeBeforeTheFuelRunsOut) {
  const int level = GetParam();
  const Ride r = ride(level);
  const bool trace = std::getenv("KS_AUTOPILOT_TRACE") != nullptr;
  if (trace) std::cout << "level " << level << ": " << r.describe();
  EXPECT_TRUE(r.starting_bike) << "level " << level << " was ridden on an upgraded bike";
  ASSERT_TRUE(r.won) << "level " << level << ": " << (trace ? std::string("see above") : r.describe());
  EXPECT_GT(r.fuel, 0.0f) << "level " << level << " was won on an empty tank";
  EXPECT_EQ(r.stars, 5) << "level " << level << ": a first-go win stores five stars";
  RecordProperty("seconds", fmt::format("{:.1f}", r.seconds));
  RecordProperty("fuel_left", fmt::format("{:.2f}", r.fuel));
}

INSTANTIATE_TEST_SUITE_P(AllLevels, AutopilotLevels, ::testing::Range(1, levels::count() + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Level" + std::to_string(p.param);
                         });

}  // namespace

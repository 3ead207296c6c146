/*
 * Plays levels one after another inside a single blocking call that steps the engine itself. Each
 * pass of the outer loop stores the level number, loads the gameplay scene, and then runs frames
 * while it keeps an Autopilot attached to the current bike and prints progress. A win leads to the
 * reward button and the next level, and anything else ends the run with the failure code. The
 * scene reads nothing from this function directly: the store, the driver component and button
 * presses are the only ways it steers the game.
 */
#include "app/autopilot_run.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/automation.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/fule_dec.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/level_catalogue.h"
#include "src/gameplay/save_keys.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

namespace ks {

namespace {
// Both are seconds on the engine's real_time clock. The timeout bounds one level, while
// run.max_seconds bounds the whole run.
constexpr double kReportEvery = 5.0;
constexpr double kLevelTimeout = 600.0;

// Presses the button at `path` if a finger could.
bool press(Engine& engine, const char* path) {
  SceneObject* o = engine.find_path(path);
  auto* b = o ? o->get_component<Button>() : nullptr;
  return b && b->can_click() && b->click();
}

void say(std::FILE* out, const std::string& line) {
  std::fputs((line + "\n").c_str(), out);
  std::fflush(out);
}
}  // namespace

int run_autopilot(Engine& engine, const AutopilotRun& run, std::FILE* out) {
  Store& store = engine.store();
  // A stored 0 starts at level 1, and a value past the catalogue starts at its last level. A level
  // given by the caller is used as it is.
  int level = run.level > 0 ? run.level : std::clamp(get(store, keys::LevelPassed), 1, levels::count());
  const double deadline = engine.time().real_time() + run.max_seconds;
  for (;;) {
    set(store, keys::Level, level);
    engine.scenes().load(scenes::kGamePlay);
    engine.frame();
    // Read after the first frame, so the time spent loading does not count towards the level.
    const double started = engine.time().real_time();
    double next_report = started + kReportEvery;
    Ref<Autopilot> driver;
    GameManager2* gm = nullptr;
    say(out, run.riding == Autopilot::Riding::Full
                 ? fmt::format("level {}: riding", level)
                 : fmt::format("level {}: riding ({})", level, Autopilot::name_of(run.riding)));
    while (!engine.finished()) {
      engine.frame();
      gm = GameManager2::Instance();
      if (!gm) continue;
      press(engine, "GameCanvas/HelpPanel/StartButton");
      SceneObject* bike = gm->current_bike();
      auto* controller = bike ? bike->get_component<BikeController>() : nullptr;
      // A driver belongs to one controller. When the current bike has another, the old driver's
      // object is destroyed first, so that two never ride at once.
      if (controller && (!driver || driver->bike.get() != controller)) {
        if (driver) engine.destroy(driver->object());
        auto& pilot = engine.create_object("Autopilot").add_component<Autopilot>();
        pilot.bike = Ref<BikeController>(controller);
        pilot.riding = run.riding;
        driver = Ref<Autopilot>(&pilot);
      }
      const double now = engine.time().real_time();
      if (gm->run_ended() || now - started > kLevelTimeout || now > deadline) break;
      if (now >= next_report && controller) {
        // Stepping from the due time and not from `now` stops drift: a report due at 5 s but
        // printed at 5.02 s is still followed by one due at 10 s.
        next_report += kReportEvery;
        const FuleDec* fuel = engine.find_any<FuleDec>();
        say(out, fmt::format("level {}: {:5.1f} s  x {:6.1f} m  {:4.0f} km/h  fuel {:3.0f}%", level,
                             now - started, bike->transform().position().x, controller->current_speed(),
                             fuel ? fuel->fill() * 100.0f : 0.0f));
      }
    }
    const double took = engine.time().real_time() - started;
    if (!gm || !gm->run_won()) {
      const SceneObject* bike = gm ? gm->current_bike() : nullptr;
      const FuleDec* fuel = engine.find_any<FuleDec>();
      say(out,
          fmt::format("level {}: {} after {:.1f} s at x {:.1f} m, fuel {:.0f}%", level,
                      gm && gm->run_ended() ? "failed" : "not finished", took,
                      bike ? bike->transform().position().x : 0.0f, fuel ? fuel->fill() * 100.0f : 0.0f));
      return kExitFailed;
    }
    say(out,
        fmt::format("level {}: won in {:.1f} s, {} stars", level, took, get(store, keys::Perform(level))));
    // Claim the reward once the panel lets a finger do it.
    for (int i = 0; i < 600 && !engine.finished(); ++i) {
      if (press(engine, "GameCanvas/CompletePanel/ClaimButton")) break;
      engine.frame();
    }
    // Tested only after the claim, so the last level's reward is collected too, and a deadline
    // that passes during a won level still ends in success.
    if (run.single || level >= levels::count() || engine.time().real_time() > deadline || engine.finished())
      break;
    ++level;
  }
  return kExitOk;
}

}  // namespace ks

// A running level as the player meets it: a frame of the gameplay scene (logic, routines, physics, the
// null renderer) with the autopilot riding, loading the gameplay scene with all its level roots, and the
// race scene with its ragdoll, the heap allocations a running frame makes (the goal is none; allocs_render
// is the renderer's share of them). Ratios against the 60 Hz frame are printed; logic_us and
// logic_pct_of_60hz are the frames' logic and physics alone (the goals: a level's under 1/150 of the frame,
// 0.67 %; the race's under 1/50, 2 %).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "bench/bench_support.h"
#include "bench/rig_race.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

namespace {

constexpr int kBusiestLevel = 32;

struct Game {
  Game() {
    ks::StoreError err{};
    engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
    install_game(*engine, GameOptions{});
    ks::set(engine->store(), keys::Tutorial, 1);
    ks::set(engine->store(), keys::Level, kBusiestLevel);
  }
  void ride() {
    engine->scenes().load_now(scenes::kGamePlay);
    for (int i = 0; i < 300; ++i) engine->frame();  // past the count-down
    GameManager2* gm = GameManager2::Instance();
    ks::SceneObject* bike = gm ? gm->current_bike() : nullptr;
    if (!bike) return;
    auto& pilot = engine->create_object("Autopilot").add_component<ks::Autopilot>();
    pilot.bike = bike->get_component<ks::BikeController>();
    for (int i = 0; i < 60; ++i) engine->frame();
  }
  bench::BenchDir dir{"gameplay_bench"};  // outlives the engine, which closes the store in it
  std::unique_ptr<ks::Engine> engine;
};

void gameplay_frame(benchmark::State& state) {
  Game game;
  game.ride();
  bench::FrameAllocations counted(*game.engine);
  for (auto _ : state) counted.frame();
  counted.report(state);
  // 1 when every measured frame was of the level still being ridden (not of its end panels).
  GameManager2* gm = GameManager2::Instance();
  state.counters["level_running"] = gm && !gm->run_ended() ? 1.0 : 0.0;
}
BENCHMARK(gameplay_frame)->Unit(benchmark::kMicrosecond);

// The race scene with the rider down as a ragdoll and the opponent riding: a frame's logic and physics.
void rig_ragdoll_frame(benchmark::State& state) {
  Game game;
  if (!bench::ragdoll_race(*game.engine)) {
    state.SkipWithError("the rig did not crash");
    return;
  }
  bench::FrameAllocations counted(*game.engine);
  for (auto _ : state) counted.frame();
  counted.report(state);
  state.counters["ragdoll"] = Motorcycle_Controller::crashed ? 1.0 : 0.0;
}
BENCHMARK(rig_ragdoll_frame)->Unit(benchmark::kMicrosecond);

void gameplay_scene_load(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.engine->scenes().load_now(scenes::kGamePlay);
}
BENCHMARK(gameplay_scene_load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_with_frame_shares(argc, argv); }

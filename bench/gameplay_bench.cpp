// A running level as the player meets it: a frame of the gameplay scene (logic, routines, physics, the
// null renderer) with the autopilot riding, loading the gameplay scene with all its level roots, and the
// heap allocations a running frame makes (the goal is none). Ratios against the 60 Hz frame are printed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "bench/bench_support.h"
#include "engine/core/engine.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting every allocation of the process: the replaced global operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kBusiestLevel = 32;

struct Game {
  Game() {
    char tmpl[] = "/tmp/ks_gameplay_bench_XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    ks::StoreError err{};
    engine = ks::Engine::create(ks::EngineConfig{.data_dir = dir, .log_to_stderr = false}, &err);
    install_game(*engine, GameOptions{});
    ks::set(engine->store(), keys::Tutorial, 1);
    ks::set(engine->store(), keys::Level, kBusiestLevel);
  }
  ~Game() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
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
  std::filesystem::path dir;
  std::unique_ptr<ks::Engine> engine;
};

void gameplay_frame(benchmark::State& state) {
  Game game;
  game.ride();
  long allocations = 0;
  long frames = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    game.engine->frame();
    allocations += g_allocations.load() - before;
    ++frames;
  }
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(gameplay_frame)->Unit(benchmark::kMicrosecond);

void gameplay_scene_load(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.engine->scenes().load_now(scenes::kGamePlay);
}
BENCHMARK(gameplay_scene_load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_with_frame_shares(argc, argv); }

// What the frame loop itself costs: resuming a crowd of routines in one frame, and a whole frame of the
// menu scene with the heap allocations it makes (allocs_render: the renderer's share). Both are set
// against the 16.7 ms a 60 Hz display gives a frame; the summary prints the ratios from this one run.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/allocation_count.h"
#include "bench/bench_support.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "src/gameplay/save_keys.h"

namespace {

std::unique_ptr<ks::Engine> make_engine(const bench::BenchDir& dir) {
  ks::StoreError err{};
  return ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
}

class Host : public ks::Component {
 public:
  KS_COMPONENT(Host)
};

ks::Routine forever() {
  for (;;) co_await ks::next_frame();
}

void routines_10k(benchmark::State& state) {
  bench::BenchDir dir("frame_bench");
  auto engine = make_engine(dir);
  auto& host = engine->create_object("Host").add_component<Host>();
  for (int i = 0; i < 10000; ++i) host.start_routine(forever());
  engine->frame();
  for (auto _ : state) engine->routines().resume_after_update();
  state.counters["routines"] = static_cast<double>(engine->routines().running_count());
}
BENCHMARK(routines_10k)->Unit(benchmark::kMicrosecond);

void menu_frame(benchmark::State& state) {
  bench::BenchDir dir("frame_bench");
  auto engine = make_engine(dir);
  install_game(*engine, GameOptions{});
  ks::set(engine->store(), keys::FirstReward, 1);
  engine->scenes().load_now(scenes::kMenu);
  for (int i = 0; i < 120; ++i) engine->frame();  // past the opening tweens
  bench::FrameAllocations counted(*engine);
  for (auto _ : state) counted.frame();
  counted.report(state);
}
BENCHMARK(menu_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_with_frame_shares(argc, argv); }

// What the frame loop itself costs: resuming a crowd of routines in one frame, and a whole frame of the
// menu scene. Both are set against the 16.7 ms a 60 Hz display gives a frame; the summary prints the
// ratios from this one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "scenes/game.h"
#include "src/gameplay/save_keys.h"

namespace {

constexpr double kFrameBudgetNs = 1e9 / 60.0;

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/ks_frame_bench_XXXXXX";
    if (mkdtemp(tmpl)) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

std::unique_ptr<ks::Engine> make_engine(const TempDir& dir) {
  ks::StoreError err{};
  return ks::Engine::create(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
}

class Host : public ks::Component {
 public:
  KS_COMPONENT(Host)
};

ks::Routine forever() {
  for (;;) co_await ks::next_frame();
}

void routines_10k(benchmark::State& state) {
  TempDir dir;
  auto engine = make_engine(dir);
  auto& host = engine->create_object("Host").add_component<Host>();
  for (int i = 0; i < 10000; ++i) host.start_routine(forever());
  engine->frame();
  for (auto _ : state) engine->routines().resume_after_update();
  state.counters["routines"] = static_cast<double>(engine->routines().running_count());
}
BENCHMARK(routines_10k)->Unit(benchmark::kMicrosecond);

void menu_frame(benchmark::State& state) {
  TempDir dir;
  auto engine = make_engine(dir);
  install_game(*engine, GameOptions{});
  ks::set(engine->store(), keys::FirstReward, 1);
  engine->scenes().load_now(scenes::kMenu);
  for (int i = 0; i < 120; ++i) engine->frame();  // past the opening tweens
  for (auto _ : state) engine->frame();
}
BENCHMARK(menu_frame)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        ns_[r.benchmark_name()] = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nShare of a 60 Hz frame (16.7 ms), one run:\n");
    for (const auto& [name, ns] : ns_)
      std::printf("  %-16s %10.1f us  = %6.3f%% of the frame\n", name.c_str(), ns / 1e3, 100.0 * ns / kFrameBudgetNs);
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

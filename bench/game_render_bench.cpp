// The game as the player sees it, drawn by whatever GL the machine has (Mesa's software renderer on a
// machine without a GPU) at 1280x720: frames of the real menu and of the busiest level with the
// autopilot riding, and the race scene with its ragdoll, set against the 16.7 ms a 60 Hz display gives a
// frame, the menu and the level also at the cheapest quality (whose goal is half that frame, 8.3 ms); the
// start of a `kickstand`
// process to its first drawn frame, against the same executable starting and stopping at once
// (`--version`); and the peak memory of whole runs, with and without drawing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "bench/rig_race.h"
#include "engine/render/quality.h"
#include "engine/render/quality_pick.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

extern char** environ;

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kLevels = 32;

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// What the summary prints at the end of the run.
struct FrameFigures {
  double p50 = 0, p90 = 0, p99 = 0;
  double cpu_ms = 0;   // CPU time of every thread of the process (the renderer's included) per frame
  double main_ms = 0;  // of the game's own thread, which also feeds the renderer its triangles
  int draw_calls = 0;  // the most in one frame
  long triangles = 0;
};
std::map<std::string, FrameFigures>& frame_figures() {
  static std::map<std::string, FrameFigures> f;
  return f;
}
std::map<std::string, std::string>& other_figures() {
  static std::map<std::string, std::string> f;
  return f;
}
int& busiest_level() {
  static int level = 0;
  return level;
}

// A game process in this one: a fresh saved game, the real scenes, drawing off screen.
struct Game {
  Game() {
    ks::StoreError err{};
    engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
    if (!engine) return;
    install_game(*engine,
                 GameOptions{.headless = true, .offscreen = true, .width = kWidth, .height = kHeight});
    renderer = engine->service<ks::Renderer>();
    ks::set(engine->store(), keys::Tutorial, 1);
    ks::set(engine->store(), keys::FirstReward, 1);
  }
  [[nodiscard]] bool drawing() const { return renderer && renderer->backend() != ks::RenderBackend::Null; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  // Into a level, past the count-down, with the driver on the throttle.
  bool ride(int level) {
    ks::set(engine->store(), keys::Level, level);
    engine->scenes().load_now(scenes::kGamePlay);
    frames(240);
    GameManager2* gm = GameManager2::Instance();
    ks::SceneObject* bike = gm ? gm->current_bike() : nullptr;
    if (!bike) return false;
    auto& pilot = engine->create_object("Autopilot").add_component<ks::Autopilot>();
    pilot.bike = bike->get_component<ks::BikeController>();
    frames(60);
    return true;
  }

  bench::BenchDir dir{"game_render_bench"};
  std::unique_ptr<ks::Engine> engine;
  ks::Renderer* renderer = nullptr;
};

double process_cpu_ms(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Whole frames (logic, physics, drawing, waiting for the GPU) until the benchmark has enough.
void time_frames(benchmark::State& state, Game& game, const std::string& name) {
  std::vector<double> ms;
  ms.reserve(4096);
  int draws = 0;
  long triangles = 0;
  // The work a frame costs the whole machine: on a shared one, less noisy than its wall time.
  const double cpu_start = process_cpu_ms(), main_start = process_cpu_ms(RUSAGE_THREAD);
  for (auto _ : state) {
    const auto t = Clock::now();
    game.engine->frame();
    game.renderer->finish();
    ms.push_back(ms_between(t, Clock::now()));
    const ks::RenderStats& st = game.renderer->stats();
    draws = std::max(draws, st.draw_calls + st.ui_draw_calls);
    triangles = std::max(triangles, static_cast<long>(st.triangles));
  }
  const double n = static_cast<double>(std::max<std::size_t>(ms.size(), 1));
  const double cpu_ms = (process_cpu_ms() - cpu_start) / n;
  const double main_ms = (process_cpu_ms(RUSAGE_THREAD) - main_start) / n;
  FrameFigures f{bench::percentile(ms, 0.5),
                 bench::percentile(ms, 0.9),
                 bench::percentile(ms, 0.99),
                 cpu_ms,
                 main_ms,
                 draws,
                 triangles};
  state.counters["main_ms"] = main_ms;
  frame_figures()[name] = f;
  state.counters["cpu_ms"] = cpu_ms;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(ms.size()), benchmark::Counter::kIsRate);
  state.counters["p50_ms"] = f.p50;
  state.counters["p99_ms"] = f.p99;
  state.counters["draw_calls"] = f.draw_calls;
  state.SetLabel(game.renderer->description());
}

// The quality a case is drawn at: state.range(0) of the quality levels, the default, or -1 for the last
// step of the first-start pick (the cheapest way the game draws).
std::string with_quality(benchmark::State& state, Game& game, const std::string& name) {
  const int level = static_cast<int>(state.range(0));
  if (level < 0) {
    ks::apply_quality_rung(*game.renderer, ks::quality_pick_ladder().back());
    return name + " (last step)";
  }
  game.renderer->set_quality_level(level);
  return level == ks::default_quality_level()
             ? name
             : name + " (" + std::string(game.renderer->quality().name) + ")";
}

void menu_frames(benchmark::State& state) {
  Game game;
  if (!game.drawing()) {
    state.SkipWithError("no off-screen OpenGL context on this machine");
    return;
  }
  game.engine->scenes().load_now(scenes::kMenu);
  const std::string name = with_quality(state, game, "menu");
  game.frames(120);  // past the opening tweens
  time_frames(state, game, name);
}
BENCHMARK(menu_frames)
    ->Arg(ks::default_quality_level())
    ->Arg(0)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// The busiest level is the one with the most mesh renderers live at its start (drawn or culled).
void find_busiest_level(benchmark::State& state) {
  Game game;
  if (!game.drawing()) {
    state.SkipWithError("no off-screen OpenGL context on this machine");
    return;
  }
  int best = 1, best_draws = -1;
  for (auto _ : state) {
    for (int level = 1; level <= kLevels; ++level) {
      ks::set(game.engine->store(), keys::Level, level);
      game.engine->scenes().load_now(scenes::kGamePlay);
      game.frames(3);
      const ks::RenderStats& st = game.renderer->stats();
      const int objects = st.renderers_drawn + st.renderers_culled;
      if (objects > best_draws) best = level, best_draws = objects;
    }
  }
  busiest_level() = best;
  state.counters["level"] = best;
  state.counters["mesh_renderers"] = best_draws;
}
BENCHMARK(find_busiest_level)->Unit(benchmark::kMillisecond)->Iterations(1);

void busiest_level_frames(benchmark::State& state) {
  Game game;
  if (!game.drawing()) {
    state.SkipWithError("no off-screen OpenGL context on this machine");
    return;
  }
  const int level = busiest_level() ? busiest_level() : kLevels;
  const std::string name = with_quality(state, game, "level " + std::to_string(level));
  if (!game.ride(level)) {
    state.SkipWithError("the level has no bike");
    return;
  }
  time_frames(state, game, name);
}
BENCHMARK(busiest_level_frames)
    ->Arg(ks::default_quality_level())
    ->Arg(0)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// The race scene drawn with its rider down as a ragdoll.
void rig_ragdoll_frames(benchmark::State& state) {
  Game game;
  if (!game.drawing()) {
    state.SkipWithError("no off-screen OpenGL context on this machine");
    return;
  }
  if (!bench::ragdoll_race(*game.engine)) {
    state.SkipWithError("the rig did not crash");
    return;
  }
  time_frames(state, game, "scene2 ragdoll");
}
BENCHMARK(rig_ragdoll_frames)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// --- Whole processes -------------------------------------------------------------------------------------

struct ChildRun {
  bool ok = false;
  double first_line_ms = 0;  // to the awaited line on standard output, or to the exit
  long peak_kb = 0;
  double game_seconds = 0;  // the levels the autopilot won, by their "won in S s" lines
};

// The peak memory of a child counts its parent's, when the parent was larger: Linux carries the high-water
// mark across fork and exec. So the game is started by a small process forked before any benchmark runs,
// which gets each command line over a pipe and answers with what it measured.
struct Spawner {
  int to = -1, from = -1;
};
Spawner& spawner() {
  static Spawner s;
  return s;
}
ChildRun run_game_here(const std::vector<std::string>& args, const char* until);

void spawner_loop(int in, int out) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    const auto end = buffer.find('\n');
    if (end == std::string::npos) {
      const ssize_t n = read(in, chunk, sizeof chunk);
      if (n <= 0) _exit(0);
      buffer.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    // until, then the arguments, separated by \x1f
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= end; ++i)
      if (i == end || buffer[i] == '\x1f') fields.push_back(buffer.substr(from, i - from)), from = i + 1;
    buffer.erase(0, end + 1);
    const std::string until = fields.front();
    fields.erase(fields.begin());
    const ChildRun r = run_game_here(fields, until.empty() ? nullptr : until.c_str());
    char reply[128];
    const int len = std::snprintf(reply, sizeof reply, "%d %.3f %ld %.3f\n", r.ok ? 1 : 0, r.first_line_ms,
                                  r.peak_kb, r.game_seconds);
    if (write(out, reply, static_cast<std::size_t>(len)) != len) _exit(1);
  }
}

void start_spawner() {
  int req[2], resp[2];
  if (pipe(req) != 0 || pipe(resp) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    close(req[1]);
    close(resp[0]);
    spawner_loop(req[0], resp[1]);
  }
  close(req[0]);
  close(resp[1]);
  if (pid > 0) spawner() = {req[1], resp[0]};
}

ChildRun run_game(const std::vector<std::string>& args, const char* until) {
  Spawner& s = spawner();
  if (s.to < 0) return run_game_here(args, until);
  std::string line = until ? until : "";
  for (const auto& a : args) line += '\x1f' + a;
  line += '\n';
  ChildRun r;
  if (write(s.to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return r;
  std::string reply;
  char c = 0;
  while (read(s.from, &c, 1) == 1 && c != '\n') reply += c;
  int ok = 0;
  if (std::sscanf(reply.c_str(), "%d %lf %ld %lf", &ok, &r.first_line_ms, &r.peak_kb, &r.game_seconds) == 4)
    r.ok = ok != 0;
  return r;
}

// Runs the game executable with `args`. With `until` set, the clock stops at the first line of standard
// output containing it and the process is stopped there; otherwise it runs to its end.
ChildRun run_game_here(const std::vector<std::string>& args, const char* until) {
  ChildRun run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all{KS_GAME_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return run;
  }
  std::string pending, line;
  char buf[4096];
  bool seen = until == nullptr;
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        line += buf[i];
        continue;
      }
      const auto won = line.find(": won in ");
      if (won != std::string::npos) run.game_seconds += std::atof(line.c_str() + won + 9);
      line.clear();
    }
    if (seen) continue;
    pending.append(buf, static_cast<std::size_t>(n));
    if (pending.find(until) != std::string::npos) {
      run.first_line_ms = ms_between(start, Clock::now());
      seen = true;
      kill(pid, SIGTERM);
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!until) run.first_line_ms = ms_between(start, Clock::now());
  run.peak_kb = usage.ru_maxrss;
  // A ride that runs out of time exits with 1; a crash is a signal.
  run.ok = seen && (until || WIFEXITED(status));
  return run;
}

// Start of the process to the first frame the renderer has drawn (its log line in the trace).
void process_start_to_first_frame(benchmark::State& state) {
  bench::BenchDir dir{"game_render_bench"};
  const std::string shot = (dir.path / "shot.png").string();
  std::vector<double> first, bare;
  for (auto _ : state) {
    ChildRun r =
        run_game({"--headless", "--data-dir", dir.path.string(), "--screenshot", shot, "--trace", "-"},
                 "first frame drawn");
    ChildRun v = run_game({"--version"}, nullptr);
    if (!r.ok || !v.ok) {
      state.SkipWithError("the game did not draw a frame");
      return;
    }
    first.push_back(r.first_line_ms);
    bare.push_back(v.first_line_ms);
    state.SetIterationTime(r.first_line_ms / 1000.0);
  }
  const double f = bench::percentile(first, 0.5), b = bench::percentile(bare, 0.5);
  state.counters["first_frame_ms"] = f;
  state.counters["bare_process_ms"] = b;
  other_figures()["start to first drawn frame"] =
      std::to_string(static_cast<int>(f + 0.5)) + " ms (median of " + std::to_string(first.size()) +
      "); the executable starting and stopping at once: " + std::to_string(static_cast<int>(b + 0.5)) +
      " ms; " + std::to_string(f / kFrameBudgetMs).substr(0, 4) + " frames of 60 Hz";
}
BENCHMARK(process_start_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

// Peak resident memory of whole runs: to the menu, and 20 s of the busiest level, drawn and not.
void peak_memory(benchmark::State& state) {
  bench::BenchDir dir{"game_render_bench"};
  const std::string shot = (dir.path / "shot.png").string();
  const std::string level = std::to_string(busiest_level() ? busiest_level() : kLevels);
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases{
      {"menu, drawn", {"--screenshot", shot}},
      {"menu, headless", {}},
      {"level " + level + ", 20 s drawn",
       {"--level", level, "--autopilot", "--max-seconds", "20", "--screenshot", shot}},
      {"level " + level + ", 20 s headless", {"--level", level, "--autopilot", "--max-seconds", "20"}},
  };
  for (auto _ : state) {
    for (const Case& c : cases) {
      std::vector<std::string> args{"--headless", "--data-dir",
                                    (dir.path / std::to_string(&c - cases.data())).string()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ChildRun r = run_game(args, nullptr);
      const double mb = static_cast<double>(r.peak_kb) / 1024.0;
      state.counters[c.name] = mb;
      char line[96];
      std::snprintf(line, sizeof line, "%.0f MB%s", mb, r.ok ? "" : " (the run failed)");
      other_figures()[std::string("peak memory: ") + c.name] = line;
    }
  }
}
BENCHMARK(peak_memory)->Unit(benchmark::kSecond)->Iterations(1);

// A whole headless process riding the busiest level to its end with the autopilot: the game seconds it
// played against the seconds it took (start-up and the scene's building included).
void headless_level_speed(benchmark::State& state) {
  bench::BenchDir dir{"game_render_bench"};
  const std::string level = std::to_string(busiest_level() ? busiest_level() : kLevels);
  std::vector<double> speed;
  double game = 0, wall = 0;
  for (auto _ : state) {
    const std::string data = (dir.path / std::to_string(speed.size())).string();
    const ChildRun r =
        run_game({"--headless", "--data-dir", data, "--level", level, "--autopilot", "--no-ads"}, nullptr);
    if (!r.ok || r.game_seconds <= 0) {
      state.SkipWithError("the autopilot did not win the level");
      return;
    }
    speed.push_back(r.game_seconds / (r.first_line_ms / 1000.0));
    game = r.game_seconds;
    wall = r.first_line_ms;
    state.SetIterationTime(r.first_line_ms / 1000.0);
  }
  const double median = bench::percentile(speed, 0.5);
  state.counters["speedup"] = median;
  state.counters["game_seconds"] = game;
  char text[160];
  std::snprintf(text, sizeof text, "%.0fx real time (median of %zu; the last: %.1f game s in %.0f ms)",
                median, speed.size(), game, wall);
  other_figures()["headless level " + level + " with the autopilot, whole process"] = text;
}
BENCHMARK(headless_level_speed)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The summary: the frame times against a 60 Hz frame.
void print_summary(const bench::Reporter& /*reporter*/) {
  std::printf("\nFrames at %dx%d against a 60 Hz frame (%.1f ms), one run:\n", kWidth, kHeight,
              kFrameBudgetMs);
  std::printf("  %-22s %8s %8s %8s %9s %7s %8s %8s %8s %10s\n", "", "p50 ms", "p90 ms", "p99 ms", "p50/16.7",
              "fps", "cpu ms", "main ms", "draws", "triangles");
  for (const auto& [name, f] : frame_figures())
    std::printf("  %-22s %8.2f %8.2f %8.2f %9.3f %7.1f %8.2f %8.2f %8d %10ld\n", name.c_str(), f.p50, f.p90,
                f.p99, f.p50 / kFrameBudgetMs, f.p50 > 0 ? 1000.0 / f.p50 : 0.0, f.cpu_ms, f.main_ms,
                f.draw_calls, f.triangles);
  // The cheapest quality against its goal (p99 within half a 60 Hz frame), and what it saves.
  const std::string low = " (" + std::string(ks::quality_levels()[0].name) + ")";
  for (const auto& [name, f] : frame_figures()) {
    if (!name.ends_with(low)) continue;
    const auto full = frame_figures().find(name.substr(0, name.size() - low.size()));
    std::printf("  %s: p99 %.2f ms against 8.3 ms (%.2fx the goal)", name.c_str(), f.p99, f.p99 / 8.3);
    if (full != frame_figures().end() && f.p50 > 0)
      std::printf("; p50 %.2fx faster than the default quality", full->second.p50 / f.p50);
    std::printf("\n");
  }
  for (const auto& [name, text] : other_figures()) std::printf("  %s: %s\n", name.c_str(), text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  start_spawner();
  return bench::run(argc, argv, print_summary);
}

#pragma once
// What the benchmark programs share: a scratch directory for a saved game, and the one reporter that ends a
// run with the program's summary (by default each benchmark's share of a 60 Hz frame).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace bench {

inline constexpr double kFrameBudgetNs = 1e9 / 60.0;

/// The value below which a share `q` (0..1) of `samples` lies; 0 for no samples.
inline double percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(samples.size()));
  return samples[std::min(samples.size() - 1, at)];
}

/// A fresh directory under `base` (/tmp unless told), removed with its contents at the end.
struct BenchDir {
  explicit BenchDir(const char* tag, const char* base = "/tmp") {
    std::string tmpl = std::string(base) + "/ks_" + tag + "_XXXXXX";
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  std::filesystem::path path;
};

/// The reporter of every benchmark program: prints as usual, keeps each run's real time per iteration and
/// its counters, and ends the output with the program's own summary of them, if it has one.
class Reporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    std::string name;    // the run's full name ("store_write/real_time", "layer_step_mean")
    std::string family;  // up to the first '/'
    bool iteration;      // a plain run, not an aggregate of repetitions
    double ns;           // real time per iteration
    std::map<std::string, double> counters;
  };
  using Summary = std::function<void(const Reporter&)>;

  // A reporter we hand in does not see --benchmark_color, so colour only for a terminal.
  explicit Reporter(Summary summary = {})
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), summary_(std::move(summary)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // A coefficient of variation is a percentage, not a time.
      if (r.error_occurred || r.iterations == 0 || r.aggregate_unit != benchmark::kTime) continue;
      Figure f{r.benchmark_name(),
               r.benchmark_name().substr(0, r.benchmark_name().find('/')),
               r.run_type == Run::RT_Iteration,
               r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations),
               {}};
      for (const auto& [key, counter] : r.counters) f.counters[key] = counter.value;
      figures_.push_back(std::move(f));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (summary_) summary_(*this);
  }

  /// Every kept run, in the order they ran.
  [[nodiscard]] const std::vector<Figure>& figures() const { return figures_; }
  /// The real time per iteration of the last run of that full name; 0 when none ran.
  [[nodiscard]] double ns(const std::string& name) const {
    for (auto it = figures_.rbegin(); it != figures_.rend(); ++it)
      if (it->name == name) return it->ns;
    return 0.0;
  }
  /// The same for the last plain run of a family (its name up to the first '/'); nothing when none ran.
  [[nodiscard]] std::optional<double> family_ns(const std::string& family) const {
    for (auto it = figures_.rbegin(); it != figures_.rend(); ++it)
      if (it->iteration && it->family == family) return it->ns;
    return std::nullopt;
  }

 private:
  Summary summary_;
  std::vector<Figure> figures_;
};

/// A summary: every benchmark's real time per iteration as a share of a 60 Hz frame.
inline void print_frame_shares(const Reporter& reporter) {
  std::map<std::string, double> ns;
  for (const Reporter::Figure& f : reporter.figures()) ns[f.name] = f.ns;
  std::printf("\nAgainst a 60 Hz frame (16.7 ms), one run:\n");
  for (const auto& [name, time] : ns)
    std::printf("  %-22s %11.1f us  = %8.3f%% of a frame\n", name.c_str(), time / 1e3,
                100.0 * time / kFrameBudgetNs);
}

/// The main of a benchmark program: runs the benchmarks the command line picks (an unknown flag is an
/// error), then the summary.
inline int run(int argc, char** argv, Reporter::Summary summary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter(std::move(summary));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

/// The main of a benchmark program that ends with the frame shares.
inline int run_with_frame_shares(int argc, char** argv) { return run(argc, argv, print_frame_shares); }

}  // namespace bench

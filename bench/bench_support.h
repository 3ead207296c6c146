#pragma once
// What the benchmark programs share: a scratch directory for a saved game, and a reporter that ends a run
// with each benchmark's share of a 60 Hz frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

inline constexpr double kFrameBudgetNs = 1e9 / 60.0;

/// The value below which a share `q` (0..1) of `samples` lies; 0 for no samples.
inline double percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(samples.size()));
  return samples[std::min(samples.size() - 1, at)];
}

/// A fresh directory under /tmp, removed with its contents at the end.
struct BenchDir {
  explicit BenchDir(const char* tag) {
    std::string tmpl = std::string("/tmp/ks_") + tag + "_XXXXXX";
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

/// Prints as usual, then every benchmark's real time per iteration as a share of a 60 Hz frame.
class FrameShareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      // A coefficient of variation is a percentage, not a time.
      if (!r.error_occurred && r.iterations > 0 && r.aggregate_unit == benchmark::kTime)
        ns_[r.benchmark_name()] = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nAgainst a 60 Hz frame (16.7 ms), one run:\n");
    for (const auto& [name, ns] : ns_)
      std::printf("  %-22s %11.1f us  = %8.3f%% of a frame\n", name.c_str(), ns / 1e3,
                  100.0 * ns / kFrameBudgetNs);
  }

 private:
  std::map<std::string, double> ns_;
};

/// The main of a benchmark program that ends with the frame shares.
inline int run_with_frame_shares(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  FrameShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

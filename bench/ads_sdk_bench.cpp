// The ad SDKs' cost in a frame: the real menu drawn at 1280x720 with two banners up (one of each network)
// and an interstitial on screen, against the same menu without ads and against the 16.7 ms of a 60 Hz
// frame; and the SDK's own update with those ads up, with its heap allocations per frame (none once warm).
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "bench/bench_support.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "sdk/mediation_network.h"
#include "src/gameplay/save_keys.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
using Clock = std::chrono::steady_clock;

std::map<std::string, double>& p99s() {
  static std::map<std::string, double> m;
  return m;
}

// A game process on the menu, drawing off screen (or headless), optionally with ads up.
struct Menu {
  explicit Menu(bool drawn) {
    ks::StoreError err{};
    engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
    if (!engine) return;
    install_game(*engine,
                 GameOptions{.headless = true, .offscreen = drawn, .width = kWidth, .height = kHeight});
    renderer = engine->service<ks::Renderer>();
    ks::set(engine->store(), keys::Tutorial, 1);
    ks::set(engine->store(), keys::FirstReward, 1);
    engine->scenes().load_now(1);
    frames(120);  // past the opening tweens
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  // Two banners and an interstitial that stays up (its close control is never pressed).
  bool put_ads_up() {
    ks::AdsSdk& sdk = *ks::AdsSdk::get(*engine);
    banner = sdk.first().create_banner(std::string(ks::FirstNetwork::kTestBannerUnit),
                                       ks::BannerSize::standard(), ks::BannerPosition::Bottom);
    banner->load({});
    ks::MediationNetwork& max = sdk.second();
    max.set_sdk_key(std::string(ks::MediationNetwork::kTestSdkKey));
    max.initialize();
    frames(150);
    const std::string unit(ks::MediationNetwork::kTestBannerUnit);
    max.create_banner(unit, ks::BannerAnchor::TopCenter);
    max.set_banner_background_color(unit, ks::AdColor{0.1f, 0.1f, 0.1f, 1.0f});
    sdk.first().load_interstitial(
        std::string(ks::FirstNetwork::kTestInterstitialUnit), {}, nullptr,
        [this](std::shared_ptr<ks::FullScreenAd> ad, const ks::AdError*) { inter = ad; });
    frames(150);
    max.show_banner(unit);
    if (inter) inter->show();
    frames(30);
    return sdk.screen().banners_visible == 2 && sdk.screen().full_screen_ad.has_value();
  }
  [[nodiscard]] bool drawing() const { return renderer && renderer->backend() != ks::RenderBackend::Null; }

  bench::BenchDir dir{"ads_bench"};
  std::unique_ptr<ks::Engine> engine;
  ks::Renderer* renderer = nullptr;
  std::shared_ptr<ks::BannerView> banner;
  std::shared_ptr<ks::FullScreenAd> inter;
};

void drawn_frames(benchmark::State& state, bool ads, const char* name) {
  Menu menu(true);
  if (!menu.drawing()) {
    state.SkipWithError("no off-screen OpenGL context on this machine");
    return;
  }
  if (ads && !menu.put_ads_up()) {
    state.SkipWithError("the ads did not come up");
    return;
  }
  std::vector<double> ms;
  ms.reserve(4096);
  for (auto _ : state) {
    const auto t = Clock::now();
    menu.engine->frame();
    menu.renderer->finish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  p99s()[name] = bench::percentile(ms, 0.99);
  state.counters["p50_ms"] = bench::percentile(ms, 0.5);
  state.counters["p99_ms"] = bench::percentile(ms, 0.99);
}

void menu_frames_plain(benchmark::State& state) { drawn_frames(state, false, "menu"); }
BENCHMARK(menu_frames_plain)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void menu_frames_two_banners_and_interstitial(benchmark::State& state) {
  drawn_frames(state, true, "menu with ads");
}
BENCHMARK(menu_frames_two_banners_and_interstitial)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The SDK's per-frame work alone (callbacks due, countdown, banner layout), with its allocations.
void sdk_update_with_ads_up(benchmark::State& state) {
  Menu menu(false);
  if (!menu.put_ads_up()) {
    state.SkipWithError("the ads did not come up");
    return;
  }
  ks::AdsSdk& sdk = *ks::AdsSdk::get(*menu.engine);
  const long before = bench::g_allocations.load();
  long n = 0;
  for (auto _ : state) {
    sdk.update();
    ++n;
  }
  state.counters["allocs_per_update"] =
      static_cast<double>(bench::g_allocations.load() - before) / static_cast<double>(n);
}
BENCHMARK(sdk_update_with_ads_up)->Unit(benchmark::kMicrosecond);

// Whole headless frames of the menu with the ads up, with the frame's allocations (the menu's own included).
void menu_frame_allocations_with_ads(benchmark::State& state) {
  Menu menu(false);
  if (!menu.put_ads_up()) {
    state.SkipWithError("the ads did not come up");
    return;
  }
  bench::FrameAllocations counted(*menu.engine);
  for (auto _ : state) counted.frame();
  counted.report(state);
}
BENCHMARK(menu_frame_allocations_with_ads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::Reporter reporter(bench::print_frame_shares);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& p = p99s();
  if (p.contains("menu") && p.contains("menu with ads"))
    std::printf(
        "\nDrawn menu frame p99: %.2f ms plain, %.2f ms with two banners and an interstitial (%.2fx); "
        "budget 16.7 ms\n",
        p.at("menu"), p.at("menu with ads"), p.at("menu with ads") / p.at("menu"));
  return 0;
}

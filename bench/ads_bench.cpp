// What the ads layer costs: the dispatcher's decision for a placement (goal: at most 2 us), the whole
// request with its durable counter write, and headless frames with the ads layer warm, with the heap
// allocations they make (goal: none from the ads layer): the menu with two banners up and an interstitial
// on screen, and a level being ridden.
#include <array>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "bench/bench_support.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "scenes/gameplay_scene.h"
#include "sdk/ads_sdk.h"
#include "sdk/first_network.h"
#include "src/ads/ads_controller.h"
#include "src/ads/ads_data_manager.h"
#include "src/ads/ads_starter.h"
#include "src/ads/game_tunner.h"
#include "src/ads/performance_manager.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/save_keys.h"
#include "vehicle/autopilot.h"
#include "vehicle/bike_controller.h"

namespace {

// Frames run before allocations are counted: ten seconds at 60 Hz.
constexpr int kWarmFrames = 600;

std::unique_ptr<ks::Engine> make_engine(const bench::BenchDir& dir) {
  ks::StoreError err{};
  auto engine = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
  // No remote documents: the bench sets the records up itself, and a fetch that fails at some point of
  // the run would switch the ads off under it.
  install_game(*engine, GameOptions{.offline = true, .stored_config = false});
  return engine;
}

// The start scene with the pause placement on the first network and banners in two slots, run until the
// network has its interstitial and banners.
std::unique_ptr<ks::Engine> ads_up(const bench::BenchDir& dir) {
  auto engine = make_engine(dir);
  ks::set(engine->store(), keys::FirstReward, 1);
  engine->scenes().load_now(scenes::kStart);
  AdsDataManager& d = *AdsDataManager::Instance();
  d.interstitialID = d.admobInterTestId;
  d.smallBannerID = d.smallBannerID2 = d.admobBannerTestId;
  d.SmallBannerAdsOnOff = d.SmallBannerAdsOnOff2 = true;
  d.PauseAdsOnOff = true;
  d.PauseAds = {AdsPriority::ApplovinMax, AdsPriority::Admob};
  PerformanceManager::Instance()->minimum_Memeory_Allowing_Ads = 1;
  for (int i = 0; i < 600 && !(AdsStarter::Instance()->interstitialAd && d.SmallBannerLoaded2); ++i)
    engine->frame();
  return engine;
}

// The decision alone: gates and the walk of a two-entry list with only the first network ready.
void dispatch_decision(benchmark::State& state) {
  const std::array<AdsPriority, 2> list{AdsPriority::ApplovinMax, AdsPriority::Admob};
  long long count = 1;
  for (auto _ : state) {
    ++count;
    const bool gates = AdsController::PassesGates(count, 2, false, true, true);
    benchmark::DoNotOptimize(gates ? AdsController::Walk(list, true, false) : AdsController::Pick::None);
  }
}
BENCHMARK(dispatch_decision)->Unit(benchmark::kNanosecond);

// A whole pause request in the live game that shows nothing (frequency 2 on odd counts is a "no"; the
// lock stays open): the "Ads" mark, the counter read and its durable write, the frequency, switch and
// memory gate. The write is the saved game's commit and dominates.
void dispatch_request(benchmark::State& state) {
  bench::BenchDir dir("ads_bench");
  auto engine = ads_up(dir);
  GameTunner::Instance()->pauseAdFrequency = 1000000;
  AdsController& ads = *AdsController::Instance();
  for (auto _ : state) ads.ShowPauseAds();
  state.counters["counter"] = ks::get(engine->store(), keys::PlacementCounter("Pause"));
}
BENCHMARK(dispatch_request)->Unit(benchmark::kMicrosecond);

// The same request with its counter write batched away, to see the decision's share in the live game.
void dispatch_request_batched(benchmark::State& state) {
  bench::BenchDir dir("ads_bench");
  auto engine = ads_up(dir);
  GameTunner::Instance()->pauseAdFrequency = 1000000;
  AdsController& ads = *AdsController::Instance();
  ks::Store::Batch batch(engine->store());
  for (auto _ : state) ads.ShowPauseAds();
}
BENCHMARK(dispatch_request_batched)->Unit(benchmark::kNanosecond);

// A menu frame with both small banners up and the first network's interstitial on screen, counted once
// the start-up is behind it (the start routine's app-open request at 7.25 s, the first retries).
void menu_frame_with_ads(benchmark::State& state) {
  bench::BenchDir dir("ads_bench");
  auto engine = ads_up(dir);
  engine->scenes().load_now(scenes::kMenu);
  for (int i = 0; i < 120; ++i) engine->frame();
  AdsStarter& first = *AdsStarter::Instance();
  if (!first.smallBanner || !first.smallBanner2) {
    state.SkipWithError("the banners did not load");
    return;
  }
  first.smallBanner->show();
  first.smallBanner2->show();
  if (first.interstitialAd) first.interstitialAd->show();
  for (int i = 0; i < kWarmFrames; ++i) engine->frame();
  state.counters["banners"] = ks::AdsSdk::get(*engine)->screen().banners_visible;
  state.counters["interstitial"] = ks::AdsSdk::get(*engine)->screen().full_screen_ad ? 1 : 0;
  bench::FrameAllocations counted(*engine);
  for (auto _ : state) counted.frame();
  counted.report(state);
}
BENCHMARK(menu_frame_with_ads)->Unit(benchmark::kMicrosecond);

// A level ridden by the autopilot with the ads layer warm behind it (networks up, an interstitial and the
// banners loaded, the dispatcher and the rewarded buttons of the gameplay panels waiting).
void level_frame_with_ads(benchmark::State& state) {
  bench::BenchDir dir("ads_bench");
  auto engine = ads_up(dir);
  ks::set(engine->store(), keys::Tutorial, 1);
  ks::set(engine->store(), keys::Level, 32);
  engine->scenes().load_now(scenes::kGamePlay);
  for (int i = 0; i < 300; ++i) engine->frame();  // past the count-down
  GameManager2* gm = GameManager2::Instance();
  ks::SceneObject* bike = gm ? gm->current_bike() : nullptr;
  if (!bike) {
    state.SkipWithError("no bike in the level");
    return;
  }
  auto& pilot = engine->create_object("Autopilot").add_component<ks::Autopilot>();
  pilot.bike = bike->get_component<ks::BikeController>();
  for (int i = 0; i < kWarmFrames; ++i) engine->frame();
  bench::FrameAllocations counted(*engine);
  for (auto _ : state) counted.frame();
  counted.report(state);
  state.counters["level_running"] = gm && !gm->run_ended() ? 1.0 : 0.0;
}
BENCHMARK(level_frame_with_ads)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_with_frame_shares(argc, argv); }

// The web layer, the records' JSON overwrite and the analytics event path, against their frame budgets:
//   polling with a transfer in flight       <= 0.05 ms
//   overwriting AdsDataManager (full doc)   <= 50 us  (beside: only building the value tree of the doc)
//   one analytics event on the frame        <= 5 us   (the file write is once per frame, measured apart)
//   the four documents from a loopback host, applied <= 100 ms after the start
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/net/http.h"
#include "engine/net/json_record.h"
#include "engine/runtime/runtime.h"
#include "scenes/game.h"
#include "sdk/analytics_outbox.h"
#include "sdk/analytics_services.h"
#include "src/ads/ads_data_manager.h"
#include "src/remote/remote_setup.h"

namespace {

std::unique_ptr<ks::Engine> bare_engine(const bench::BenchDir& dir) {
  ks::StoreError err{};
  auto e = ks::create_engine(ks::EngineConfig{.data_dir = dir.path, .log_to_stderr = false}, &err);
  return e;
}

// A host that accepts the connection and never answers: the transfer stays in flight.
struct SilentHost {
  int fd = -1;
  int port = 0;
  SilentHost() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 8);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~SilentHost() { close(fd); }
};

void poll_with_transfer_in_flight(benchmark::State& state) {
  bench::BenchDir dir("net_bench");
  auto engine = bare_engine(dir);
  SilentHost host;
  ks::Http& http = *ks::Http::of(*engine);
  auto t = http.get("http://127.0.0.1:" + std::to_string(host.port) + "/doc.json");
  for (int i = 0; i < 5; ++i) http.run(0.0f);  // connected and the request sent
  for (auto _ : state) http.run(0.0f);
  state.counters["in_flight"] = static_cast<double>(http.in_flight());
  state.counters["done"] = t->done ? 1 : 0;
}
BENCHMARK(poll_with_transfer_in_flight)->Unit(benchmark::kMicrosecond);

std::string read(const std::string& file) {
  std::ifstream in(std::string(KS_ASSET_DIR) + "/config/" + file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void overwrite_ads_data_manager(benchmark::State& state) {
  const std::string doc = read("AdsDataManager.json");
  AdsDataManager record;
  for (auto _ : state) {
    auto report = ks::json::overwrite(record, doc);
    benchmark::DoNotOptimize(report);
  }
  state.counters["bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(overwrite_ads_data_manager)->Unit(benchmark::kMicrosecond);

// For the ratio: building nlohmann's value tree of the same document and nothing else (what an overwrite
// through the tree costs before it has written a single member).
void parse_ads_data_manager_tree(benchmark::State& state) {
  const std::string doc = read("AdsDataManager.json");
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(doc, nullptr, false);
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(parse_ads_data_manager_tree)->Unit(benchmark::kMicrosecond);

void analytics_event(benchmark::State& state) {
  bench::BenchDir dir("net_bench");
  auto engine = bare_engine(dir);
  auto& first = ks::sdk::FirstAnalytics::of(*engine);
  auto& outbox = ks::sdk::AnalyticsOutbox::of(*engine);
  int n = 0;
  for (auto _ : state) {
    first.log_event("level_up", {{"level", std::int64_t{12}}, {"level_name", std::string("Career")}});
    if (++n == 64) {  // a frame's write, kept out of the event's figure
      state.PauseTiming();
      outbox.flush();
      n = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(analytics_event)->Unit(benchmark::kMicrosecond);

// The once-per-frame write of a frame that logged 8 events.
void analytics_frame_write(benchmark::State& state) {
  bench::BenchDir dir("net_bench");
  auto engine = bare_engine(dir);
  auto& first = ks::sdk::FirstAnalytics::of(*engine);
  auto& outbox = ks::sdk::AnalyticsOutbox::of(*engine);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 8; ++i) first.log_event("login");
    state.ResumeTiming();
    outbox.flush();
  }
}
BENCHMARK(analytics_frame_write)->Unit(benchmark::kMicrosecond);

// From loading the start scene to the four documents applied, from a loopback host, in real time. The
// argument is the frame period in microseconds: 0 runs frames back to back (a headless run), 16667 paces
// them like a 60 Hz display, where each document costs whole frames.
void documents_from_loopback(benchmark::State& state) {
  const auto period = std::chrono::microseconds(state.range(0));
  httplib::Server server;
  // Answers go out at once, as a real file host's do: with Nagle's delay on the host's side and the
  // client's delayed acknowledgement, every document waited about 40 ms for nothing.
  server.set_tcp_nodelay(true);
  std::atomic<int> served{0};
  server.Get(".*", [&served](const httplib::Request& req, httplib::Response& res) {
    const std::string file = req.path.substr(req.path.rfind('/') + 1);
    res.set_content(read(file), "application/json");
    ++served;
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double worst = 0.0;
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::BenchDir dir("net_bench");
    auto engine = bare_engine(dir);
    GameOptions options;
    options.config_url = "http://127.0.0.1:" + std::to_string(port) + "/";
    install_game(*engine, options);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    engine->scenes().load_now(0);
    auto next = start;
    while (!RemoteSetup::isValuesFetched &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      engine->frame();
      ++frames;
      next += period;
      if (period.count() > 0)
        std::this_thread::sleep_until(next);
      else
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["served"] = static_cast<double>(served.load()) / static_cast<double>(state.iterations());
  if (served.load() != 4 * static_cast<int>(state.iterations()))
    state.SkipWithError("not every document came from the host");
  server.stop();
  thread.join();
}
BENCHMARK(documents_from_loopback)->Arg(0)->Arg(16667)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return bench::run_with_frame_shares(argc, argv); }

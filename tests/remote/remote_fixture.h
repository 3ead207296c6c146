#pragma once
// The start scene against a real configuration host on 127.0.0.1: a game process whose loader fetches
// from the test server, with its trace and log at hand.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/http.h"
#include "scenes/game.h"
#include "src/remote/remote_setup.h"
#include "tests/support/harness.h"
#include "tests/support/http_server.h"

namespace remote_test {

inline std::string doc_path(const std::string& file) { return "/kickstand-ads/raw/" + file; }

struct RemoteRun {
  ks::test::HttpServer server;
  std::unique_ptr<ks::test::Harness> h;
  std::vector<nlohmann::json> trace;
  /// Game time at which the menu became the active scene (negative until it did).
  double menu_at = -1.0;

  /// `base` empty: the test server. Call boot() after scripting the server and, if wanted, the entries.
  explicit RemoteRun(const std::string& base = {}, bool offline = false) {
    GameOptions o;
    o.config_url = base.empty() ? server.base() : base;
    o.offline = offline;
    h = std::make_unique<ks::test::Harness>(o);
    h->engine().trace().set_listener([this](const nlohmann::json& line) { trace.push_back(line); });
  }
  ~RemoteRun() { h->engine().trace().set_listener(nullptr); }
  RemoteRun(const RemoteRun&) = delete;
  RemoteRun& operator=(const RemoteRun&) = delete;
  void boot() { h->boot(); }
  RemoteSetup& remote() { return *RemoteSetup::Instance(); }
  ks::Engine& engine() { return h->engine(); }

  /// Runs frames (with a little real time between them, for the server) until the documents are applied.
  bool until_fetched(double real_seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
    while (!RemoteSetup::isValuesFetched && std::chrono::steady_clock::now() < end) frame();
    return RemoteSetup::isValuesFetched;
  }
  /// Runs frames until `game_seconds` of game time have passed, noting when the menu arrived.
  void run_game_time(double game_seconds) {
    const double end = h->engine().time().game_time() + game_seconds;
    while (h->engine().time().game_time() < end) frame();
  }
  void frame() {
    h->frames(1);
    if (menu_at < 0.0 && h->active_scene() == 1) menu_at = h->engine().time().game_time();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  [[nodiscard]] std::vector<nlohmann::json> events(const std::string& ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& l : trace)
      if (l.value("ev", "") == ev) out.push_back(l);
    return out;
  }
  [[nodiscard]] bool logged_containing(const std::string& part) const {
    for (const auto& l : h->engine().log().captured())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  [[nodiscard]] int log_index(const std::string& text) const {
    const auto& lines = h->engine().log().captured();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text == text) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace remote_test

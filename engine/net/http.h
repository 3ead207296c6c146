#pragma once
// Web requests on libcurl's multi interface, polled once per frame from the engine's poll stage: a frame
// never waits on the network, and every completion is delivered on the main thread. TLS is verified.
// Plain http is accepted only for a loopback host (tests); any other plain address is refused.
//
//   auto t = http.get(url);
//   const HttpTransfer* pending = t.get();  // not the shared pointer: GCC 12 releases a by-value capture
//   co_await ks::wait_until([pending] { return pending->done; });  // in a co_await temporary twice
//   if (t->succeeded()) use(t->body); else log(t->error);
//
// Depends on libcurl, the engine's log and trace.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace ks {

/// Limits every transfer keeps. Defaults suit a phone on a poor network; tests shorten them.
struct HttpLimits {
  /// Giving up on a host that does not accept the connection (TLS handshake included).
  long connect_timeout_ms = 10'000;
  /// A transfer slower than this many bytes a second for low_speed_seconds is stalled and ends.
  long low_speed_bytes = 1;
  long low_speed_seconds = 15;
  /// No transfer takes longer than this, however it trickles.
  long total_timeout_ms = 60'000;
  /// The largest answer accepted; a larger one ends the transfer with an error.
  std::size_t max_body = 1u << 20;
  long max_redirects = 5;
};

/// One request and, once `done`, its answer. Owned jointly by the caller and the web layer; dropping the
/// caller's share does not cancel it.
struct HttpTransfer {
  std::string method;
  std::string url;
  bool done = false;
  /// The HTTP status, 0 when no answer came.
  long status = 0;
  std::string body;
  /// Empty when the transfer worked at the network level; else what went wrong ("HTTP 404" for a status
  /// of 400 or more).
  std::string error;
  double ms = 0.0;

  /// No network or processing error and a status below 400.
  [[nodiscard]] bool succeeded() const { return done && error.empty() && status > 0 && status < 400; }
};

/// Checks that `url` is one we may request: https, or http to a loopback host. Fills `why` otherwise.
[[nodiscard]] bool url_allowed(std::string_view url, std::string* why);
/// The host of `url` ("" when it has none or does not parse).
[[nodiscard]] std::string url_host(std::string_view url);
/// 127.0.0.0/8, ::1 and localhost.
[[nodiscard]] bool is_loopback_host(std::string_view host);

class Http final : public FrameStage {
 public:
  explicit Http(Engine& engine);
  ~Http() override;
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  /// The engine's web layer, added to it on first use (null when no engine runs).
  static Http* of(Engine& engine);

  /// Starts a GET. Completes on a later frame; a refused address or an offline game completes it at the
  /// next poll with an error.
  std::shared_ptr<HttpTransfer> get(std::string url);
  /// Starts a POST of `body` with the given content type.
  std::shared_ptr<HttpTransfer> post(std::string url, std::string body, std::string content_type);

  /// Offline: no request leaves the game; each completes with the error "offline".
  void set_offline(bool offline) { offline_ = offline; }
  [[nodiscard]] bool offline() const { return offline_; }
  void set_limits(const HttpLimits& limits) { limits_ = limits; }
  [[nodiscard]] const HttpLimits& limits() const { return limits_; }

  /// The connectivity check: never blocks. Yes for a loopback host of `address`; otherwise whether the
  /// machine has a network interface up (read at most once a second). No when offline.
  [[nodiscard]] bool is_internet_on(std::string_view address);

  [[nodiscard]] std::size_t in_flight() const { return active_.size(); }
  /// Drives the transfers; called once per frame by the engine's poll stage.
  void run(float dt) override;

 private:
  struct Active;
  std::shared_ptr<HttpTransfer> start(std::shared_ptr<HttpTransfer> t, std::string body,
                                      std::string content_type);
  void finish(Active& a, int curl_code);

  Engine& engine_;
  void* multi_ = nullptr;
  std::vector<std::unique_ptr<Active>> active_;
  std::vector<std::shared_ptr<HttpTransfer>> refused_;
  HttpLimits limits_;
  bool offline_ = false;
  bool reachable_ = false;
  std::chrono::steady_clock::time_point reach_checked_{};
  bool reach_known_ = false;
};

}  // namespace ks

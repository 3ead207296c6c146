#pragma once
// The outbox both analytics services write to: one JSON object a line in the data directory
// (analytics/outbox-NNNNNN.jsonl), rotated at a size cap, so no event is lost to a crash or an outage.
// Events are queued in memory by the frame that logs them and written once per frame by the engine's poll
// stage (one write for all of a frame's events). When an upload address is set, closed segments are
// POSTed one at a time as JSON Lines and deleted only after a 2xx answer; failures back off (2 s doubling
// to 5 min, in the engine's real time).
//
// Depends on the engine (poll stage, log, trace) and its web layer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/runtime.h"

namespace ks {
struct HttpTransfer;
}

namespace ks::sdk {

struct OutboxLimits {
  /// A segment is closed once it holds this many bytes.
  std::size_t segment_bytes = 64 * 1024;
  /// At most this many segments are kept; the oldest goes (with a log line) when a new one would pass it.
  std::size_t max_segments = 32;
};

class AnalyticsOutbox final : public FrameStage {
 public:
  explicit AnalyticsOutbox(Engine& engine);
  ~AnalyticsOutbox() override;
  AnalyticsOutbox(const AnalyticsOutbox&) = delete;
  AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

  /// The engine's outbox, added to it on first use.
  static AnalyticsOutbox& of(Engine& engine);

  /// Queues one event of `service` and traces it as {"ev":"analytics", service, event, params}.
  /// Cheap: the file write happens at the next poll.
  void add(std::string_view service, std::string_view event, const nlohmann::json& params,
           const nlohmann::json& extra = nullptr);

  /// Where batches go; empty (the default): nowhere, they stay on disk.
  void set_upload_url(std::string url) { upload_url_ = std::move(url); }
  void set_limits(const OutboxLimits& limits) { limits_ = limits; }

  [[nodiscard]] const std::filesystem::path& directory() const { return dir_; }
  /// The segment files on disk, oldest first.
  [[nodiscard]] std::vector<std::filesystem::path> segments() const;
  /// Writes what is queued now (also done every frame and when the outbox closes).
  void flush();
  /// Deletes every stored event (the service's reset of its data).
  void clear();
  /// Whether the directory can be written (the first service's dependency check).
  [[nodiscard]] bool writable() const;

  void run(float dt) override;

 private:
  void open_segment();
  void rotate();
  void upload();

  Engine& engine_;
  std::filesystem::path dir_;
  OutboxLimits limits_;
  std::string pending_;
  int fd_ = -1;
  std::uint64_t seq_ = 0;
  std::size_t segment_size_ = 0;
  std::string upload_url_;
  std::shared_ptr<HttpTransfer> in_flight_;
  std::filesystem::path in_flight_file_;
  int failures_ = 0;
  double next_attempt_ = 0.0;
  bool broken_ = false;
};

}  // namespace ks::sdk

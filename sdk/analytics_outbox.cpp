/*
 * Gathers events as text lines in memory, appends them to numbered segment files and, when an
 * address is set, posts those files oldest first. Each frame run() flushes the buffer and then
 * gives upload() a turn, which either settles the transfer under way or starts the next. The file
 * descriptor doubles as state: below zero means no segment is open, and the next flush with
 * something to write opens one. Sequence numbers only grow, and both the upload order and the
 * dropping of old segments rely on that.
 */
#include "sdk/analytics_outbox.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "engine/net/http.h"

namespace ks::sdk {

namespace {
constexpr double kFirstBackoff = 2.0, kMaxBackoff = 300.0;

// Gives the number in a segment's file name, or 0 for a file that is not a segment.
// "outbox-000123.jsonl" has 19 characters, so the 6 after the prefix are parsed, giving 123. Text
// that is no number, or one too large, makes stoull throw and also ends as 0.
std::uint64_t seq_of(const std::filesystem::path& p) {
  const std::string name = p.filename().string();  // outbox-000123.jsonl
  if (!name.starts_with("outbox-") || !name.ends_with(".jsonl")) return 0;
  try {
    return std::stoull(name.substr(7, name.size() - 13));
  } catch (...) {
    return 0;
  }
}
}  // namespace

AnalyticsOutbox::AnalyticsOutbox(Engine& engine)
    : engine_(engine), dir_(engine.config().data_dir / "analytics") {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  // Numbering goes on from the highest segment on disk, so a new run never appends to an earlier
  // run's file.
  for (const auto& p : segments()) seq_ = std::max(seq_, seq_of(p));
  engine_.add_poll_stage(this);
}

AnalyticsOutbox::~AnalyticsOutbox() {
  engine_.remove_poll_stage(this);
  flush();
  if (fd_ >= 0) ::close(fd_);
}

AnalyticsOutbox& AnalyticsOutbox::of(Engine& engine) {
  if (AnalyticsOutbox* o = engine.service<AnalyticsOutbox>()) return *o;
  return engine.add_service(std::make_unique<AnalyticsOutbox>(engine));
}

void AnalyticsOutbox::add(std::string_view service, std::string_view event, const nlohmann::json& params,
                          const nlohmann::json& extra) {
  nlohmann::json line{{"t", engine_.time().real_time()},
                      {"service", service},
                      {"event", event},
                      {"params", params.is_null() ? nlohmann::json::object() : params}};
  // Extra members land beside "params" at the top level and replace a member of the same name.
  if (extra.is_object())
    for (const auto& [k, v] : extra.items()) line[k] = v;
  // Invalid UTF-8 is replaced, where dump() would by default throw. Without indentation the object
  // stays on one line, as the format needs.
  pending_ += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  pending_ += '\n';
  if (engine_.trace().enabled())
    engine_.trace().emit("analytics", {{"service", service}, {"event", event}, {"params", line["params"]}});
}

std::vector<std::filesystem::path> AnalyticsOutbox::segments() const {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir_, ec))
    if (seq_of(e.path()) > 0) out.push_back(e.path());
  // Sorted by number because names stop sorting correctly past six digits: as text, 1000000 comes
  // before 999999.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return seq_of(a) < seq_of(b); });
  return out;
}

bool AnalyticsOutbox::writable() const { return ::access(dir_.c_str(), W_OK) == 0; }

void AnalyticsOutbox::open_segment() {
  ++seq_;
  const auto path = dir_ / fmt::format("outbox-{:06}.jsonl", seq_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  segment_size_ = 0;
  if (fd_ < 0) {
    // Logged once per outage, since flush() tries again every frame while events wait.
    if (!broken_)
      engine_.log().error(
          fmt::format("Analytics: cannot write {}; events are kept in memory", path.string()));
    broken_ = true;
    return;
  }
  broken_ = false;
  auto all = segments();
  // The new file is already counted here: with a limit of 32, the 33rd segment pushes out the
  // oldest. The entry leaves the list even if its removal fails, so the loop ends.
  while (all.size() > limits_.max_segments) {
    engine_.log().error(fmt::format("Analytics: the outbox is full; dropping its oldest events ({})",
                                    all.front().filename().string()));
    std::error_code ec;
    std::filesystem::remove(all.front(), ec);
    all.erase(all.begin());
  }
}

void AnalyticsOutbox::rotate() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AnalyticsOutbox::flush() {
  if (pending_.empty()) return;
  if (fd_ < 0) open_segment();
  if (fd_ < 0) return;
  std::size_t done = 0;
  // write() may take only part of the buffer or be interrupted by a signal, so it repeats until
  // everything is out.
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      engine_.log().error("Analytics: writing the outbox failed; events are kept in memory");
      pending_.erase(0, done);
      rotate();
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  segment_size_ += pending_.size();
  pending_.clear();
  // Checked after the write, so a segment may pass the cap by part of a batch, and a frame's
  // events are not split for its sake.
  if (segment_size_ >= limits_.segment_bytes) rotate();
}

void AnalyticsOutbox::clear() {
  pending_.clear();
  rotate();
  for (const auto& p : segments()) {
    if (p == in_flight_file_) continue;
    std::error_code ec;
    std::filesystem::remove(p, ec);
  }
}

void AnalyticsOutbox::run(float /*dt*/) {
  flush();
  if (!upload_url_.empty()) upload();
}

void AnalyticsOutbox::upload() {
  const double now = engine_.time().real_time();
  if (in_flight_) {
    if (!in_flight_->done) return;
    const auto done = std::move(in_flight_);
    in_flight_.reset();
    if (done->succeeded() && done->status >= 200 && done->status < 300) {
      std::error_code ec;
      std::filesystem::remove(in_flight_file_, ec);
      failures_ = 0;
      next_attempt_ = now;
    } else {
      ++failures_;
      // Failures in a row wait 2, 4, 8 s and so on; the eighth waits 256 s and the ninth, at 512,
      // is held to 300.
      const double wait = std::min(kMaxBackoff, kFirstBackoff * std::pow(2.0, failures_ - 1));
      next_attempt_ = now + wait;
      engine_.log().error(
          fmt::format("Analytics: upload failed ({}); trying again in {} s",
                      done->error.empty() ? fmt::format("HTTP {}", done->status) : done->error, wait));
    }
    in_flight_file_.clear();
  }
  if (now < next_attempt_) return;
  auto all = segments();
  if (all.empty()) return;
  // The open segment goes too once it holds something: it is closed first so nothing is added meanwhile.
  if (fd_ >= 0 && seq_of(all.front()) == seq_) {
    if (segment_size_ == 0) return;
    rotate();
  }
  std::ifstream in(all.front(), std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  if (body.str().empty()) {
    std::error_code ec;
    std::filesystem::remove(all.front(), ec);
    return;
  }
  // Remembered until the answer comes, because only then is it known whether the file may be
  // deleted.
  in_flight_file_ = all.front();
  in_flight_ = Http::of(engine_)->post(upload_url_, body.str(), "application/x-ndjson");
}

}  // namespace ks::sdk

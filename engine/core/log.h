#pragma once
// The one log of the game: info, error and exception lines to stderr, a file, the trace and captures.
// Secrets registered with redact() never leave it in the clear.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

enum class LogLevel : std::uint8_t { Info, Error, Exception };

[[nodiscard]] std::string_view to_string(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  void info(std::string_view text) { write(LogLevel::Info, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void exception(std::string_view text) { write(LogLevel::Exception, text); }
  void write(LogLevel level, std::string_view text);

  /// Adds a sink; returns an id for remove_sink. Sinks see redacted text only.
  int add_sink(Sink sink);
  void remove_sink(int id);

  /// Every later line has each occurrence of `secret` replaced by "[redacted]". Empty secrets are ignored.
  void redact(std::string secret);

  /// Lines to stderr on or off (on by default; tests turn it off and capture instead).
  void set_stderr(bool on) { to_stderr_ = on; }

  /// Keeps every line in memory for tests and the automation's checks.
  void set_capture(bool on) { capture_ = on; }
  [[nodiscard]] const std::vector<LogLine>& captured() const { return captured_; }
  void clear_captured() { captured_.clear(); }
  /// True when a captured line equals `text` exactly.
  [[nodiscard]] bool has_line(std::string_view text) const;

 private:
  std::string apply_redactions(std::string_view text) const;

  struct SinkEntry {
    int id;
    Sink sink;
  };
  std::vector<SinkEntry> sinks_;
  std::vector<std::string> secrets_;
  std::vector<LogLine> captured_;
  int next_id_ = 1;
  bool to_stderr_ = true;
  bool capture_ = false;
};

}  // namespace ks

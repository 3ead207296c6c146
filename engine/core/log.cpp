/*
 * Takes every line through write, which redacts it once and then gives the same cleaned text to
 * stderr, the capture list and the sinks.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace ks {

std::string_view to_string(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Error:
      return "error";
    case LogLevel::Exception:
      return "exception";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view text) {
  const std::string clean = apply_redactions(text);
  if (to_stderr_) {
    std::fprintf(stderr, "[%s] %s\n", std::string(to_string(level)).c_str(), clean.c_str());
  }
  if (capture_) captured_.push_back({level, clean});
  // A sink may add or remove sinks; walk a copy.
  const auto sinks = sinks_;
  for (const auto& s : sinks) s.sink(level, clean);
}

int Log::add_sink(Sink sink) {
  const int id = next_id_++;
  sinks_.push_back({id, std::move(sink)});
  return id;
}

void Log::remove_sink(int id) {
  std::erase_if(sinks_, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::redact(std::string secret) {
  // An empty string matches at every position, so the replace loop would grow the text without
  // end.
  if (!secret.empty()) secrets_.push_back(std::move(secret));
}

bool Log::has_line(std::string_view text) const {
  for (const auto& l : captured_)
    if (l.text == text) return true;
  return false;
}

std::string Log::apply_redactions(std::string_view text) const {
  std::string out(text);
  for (const auto& s : secrets_) {
    // The step of 10 is the length of "[redacted]": searching on from behind the marker keeps a
    // secret such as "act", which the marker itself contains, from matching forever.
    for (auto pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 10))
      out.replace(pos, s.size(), "[redacted]");
  }
  return out;
}

}  // namespace ks

#pragma once
// The automation trace: one JSON object a line, written and flushed after the action it reports took
// effect. Every line carries t (real seconds), gt (game seconds), frame and ev.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Only the declaration: the JSON library is the heaviest header in the tree and the engine header includes
// this one. Files that build fields include <nlohmann/json.hpp>.
#include <nlohmann/json_fwd.hpp>

namespace ks {

class Time;

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  /// Opens `path` for writing ("-" is standard output). Returns false and fills `error` on failure.
  bool open(const std::filesystem::path& path, std::string* error);
  void bind_clock(const Time* time) { time_ = time; }
  /// Also hands every line to `listener` (tests).
  void set_listener(std::function<void(const nlohmann::json&)> listener) { listener_ = std::move(listener); }
  [[nodiscard]] bool enabled() const { return file_ != nullptr || static_cast<bool>(listener_); }

  /// Writes one event. `fields` must be an object (or null).
  void emit(std::string_view ev);
  void emit(std::string_view ev, const nlohmann::json& fields);

  /// Flushes and closes the file. False when any line could not be written (a full disk, a closed pipe),
  /// with `error` saying why; the listener still gets every line.
  bool close(std::string* error);

 private:
  void fail_write();

  std::FILE* file_ = nullptr;
  bool owns_file_ = false;
  std::string path_;
  std::string write_error_;
  const Time* time_ = nullptr;
  std::function<void(const nlohmann::json&)> listener_;
};

}  // namespace ks

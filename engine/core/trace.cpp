/*
 * Builds one JSON object per event, writes it as a flushed line to a file or standard output, and
 * hands the same object to the listener. A failed write stores its message and drops the file, so
 * later events reach only the listener until close reports that failure.
 */
#include "engine/core/trace.h"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/time.h"

namespace ks {

Trace::~Trace() {
  if (file_ && owns_file_) std::fclose(file_);
}

bool Trace::open(const std::filesystem::path& path, std::string* error) {
  if (file_ && owns_file_) std::fclose(file_);
  file_ = nullptr;
  write_error_.clear();
  path_ = path == "-" ? "standard output" : path.string();
  if (path == "-") {
    file_ = stdout;
    owns_file_ = false;
    return true;
  }
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    if (error) *error = "cannot write the trace file " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  file_ = f;
  owns_file_ = true;
  return true;
}

void Trace::emit(std::string_view ev) { emit(ev, nullptr); }

void Trace::emit(std::string_view ev, const nlohmann::json& fields) {
  if (!enabled()) return;
  nlohmann::json line = nlohmann::json::object();
  line["t"] = time_ ? time_->real_time() : 0.0;
  line["gt"] = time_ ? time_->game_time() : 0.0;
  line["frame"] = time_ ? time_->frame_count() : 0;
  line["ev"] = ev;
  // Fields are copied last, so one named like a standard key (t, gt, frame, ev) replaces it.
  if (fields.is_object())
    for (const auto& [k, v] : fields.items()) line[k] = v;
  if (file_) {
    // Invalid UTF-8 is replaced, since dump would otherwise throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Each line is flushed, so a full disk shows at the line it hit, not at exit.
    if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0)
      fail_write();
  }
  if (listener_) listener_(line);
}

void Trace::fail_write() {
  // The message is built first because fclose may change errno.
  write_error_ = "writing the trace to " + path_ + " failed: " + std::strerror(errno);
  if (owns_file_) std::fclose(file_);
  file_ = nullptr;
}

bool Trace::close(std::string* error) {
  if (file_) {
    if (std::fflush(file_) != 0) fail_write();
    // After a failed flush file_ is already null, as fail_write has let go of it, so it is not
    // closed twice.
    if (file_ && owns_file_ && std::fclose(file_) != 0 && write_error_.empty())
      write_error_ = "closing the trace " + path_ + " failed: " + std::strerror(errno);
    file_ = nullptr;
  }
  if (error && !write_error_.empty()) *error = write_error_;
  return write_error_.empty();
}

}  // namespace ks

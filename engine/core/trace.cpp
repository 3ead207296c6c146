#include "engine/core/trace.h"

#include <cerrno>
#include <cstring>

#include "engine/core/time.h"

namespace ks {

Trace::~Trace() {
  if (file_ && owns_file_) std::fclose(file_);
}

bool Trace::open(const std::filesystem::path& path, std::string* error) {
  if (file_ && owns_file_) std::fclose(file_);
  file_ = nullptr;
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

void Trace::emit(std::string_view ev, nlohmann::json fields) {
  if (!enabled()) return;
  nlohmann::json line = nlohmann::json::object();
  line["t"] = time_ ? time_->real_time() : 0.0;
  line["gt"] = time_ ? time_->game_time() : 0.0;
  line["frame"] = time_ ? time_->frame_count() : 0;
  line["ev"] = ev;
  if (fields.is_object())
    for (auto& [k, v] : fields.items()) line[k] = std::move(v);
  if (file_) {
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  if (listener_) listener_(line);
}

}  // namespace ks

#pragma once
// The sound card through OpenAL. Each clip is uploaded once into a buffer (kept while any voice or anyone
// else holds the clip), each voice is a 2D source: relative to the listener, no distance model of OpenAL's
// own, panned by position for mono clips. The listener's volume is OpenAL's listener gain.
//
// OpenAL keeps one current context per process, so at most one OpenAlDevice should exist at a time.
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_device.h"

namespace ks {

class OpenAlDevice final : public AudioDevice {
 public:
  /// Opens `device_name` (empty: the system's default output). Returns null and sets `why` when there is no
  /// device or no context can be made on it; logs nothing itself, the caller decides how to carry on.
  static std::unique_ptr<OpenAlDevice> open(Log& log, std::string_view device_name = {},
                                            std::string* why = nullptr);
  ~OpenAlDevice() override;

  [[nodiscard]] std::string_view name() const override { return name_; }

  struct Impl;  // OpenAL's handles; kept out of this header

 protected:
  bool start_voice(std::uint32_t slot, const AudioClipPtr& clip, double offset) override;
  void set_running(std::uint32_t slot, bool running) override;
  void apply_params(std::uint32_t slot, const VoiceParams& params) override;
  void release_voice(std::uint32_t slot) override;
  [[nodiscard]] double voice_time(std::uint32_t slot) const override;
  void seek_voice(std::uint32_t slot, double seconds) override;
  void advance(double dt, std::vector<std::uint32_t>& ended) override;

 private:
  OpenAlDevice(Log& log, std::unique_ptr<Impl> impl);
  void check(const char* what);

  std::unique_ptr<Impl> impl_;
  std::string name_;
};

}  // namespace ks

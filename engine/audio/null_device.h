#pragma once
// The device of headless runs and tests: no sound comes out, but every voice keeps its full state. A
// running voice moves through its clip with real time times its pitch, wraps when it loops and ends at the
// clip's end when it does not, so tests can watch what a player would hear.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/audio_device.h"

namespace ks {

class NullDevice final : public AudioDevice {
 public:
  explicit NullDevice(Log& log) : AudioDevice(log) { tracks_.reserve(kMaxVoices); }
  [[nodiscard]] std::string_view name() const override { return "null"; }

 protected:
  bool start_voice(std::uint32_t slot, const AudioClipPtr& clip, double offset) override;
  void set_running(std::uint32_t slot, bool running) override;
  void apply_params(std::uint32_t slot, const VoiceParams& params) override;
  void release_voice(std::uint32_t slot) override;
  [[nodiscard]] double voice_time(std::uint32_t slot) const override;
  void seek_voice(std::uint32_t slot, double seconds) override;
  void advance(double dt, std::vector<std::uint32_t>& ended) override;

 private:
  struct Track {
    double position = 0.0;
    double length = 0.0;
    float pitch = 1.0f;
    bool loop = false;
    bool running = false;
    bool live = false;
  };
  std::vector<Track> tracks_;
};

}  // namespace ks

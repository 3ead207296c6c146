#pragma once
// A sound in memory: interleaved PCM samples (mono or stereo, 16-bit or float), its sample rate and a name.
// Clips never change once made and are shared: sources, one-shots and back-ends hold the same
// std::shared_ptr<const AudioClip>, so a clip lives as long as anything still plays it. A deferred clip
// makes its samples the first time they are read: a run without a sound device never pays for them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace ks {

enum class SampleFormat : std::uint8_t { Int16, Float32 };

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  static constexpr int kMinSampleRate = 8000;
  static constexpr int kMaxSampleRate = 192000;

  /// Makes a clip of `channels` (1 or 2) interleaved channels at `sample_rate` (8000..192000 Hz). Returns
  /// null and sets `error` when the layout is wrong: another channel count, a rate out of range, or a sample
  /// count that is not whole frames. Float samples are clamped to -1..1 and non-finite ones become 0, so a
  /// bad clip can never poison a mix.
  static AudioClipPtr create(std::string name, int channels, int sample_rate, std::vector<float> samples,
                             std::string* error = nullptr);
  static AudioClipPtr create(std::string name, int channels, int sample_rate,
                             std::vector<std::int16_t> samples, std::string* error = nullptr);
  /// A clip of `frames` float frames of `channels` at `sample_rate` whose samples `make` builds the first
  /// time anything reads them (from any thread, once). `make` must give a clip of that layout and length; if
  /// it gives none, or another, the clip reads as silence of its length. Null, with `error`, for a wrong
  /// layout.
  static AudioClipPtr deferred(std::string name, int channels, int sample_rate, std::size_t frames,
                               AudioClipPtr (*make)(), std::string* error = nullptr);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] int channels() const { return channels_; }
  [[nodiscard]] int sample_rate() const { return sample_rate_; }
  [[nodiscard]] SampleFormat format() const { return format_; }
  /// Sample frames (one sample per channel each).
  [[nodiscard]] std::size_t frames() const { return frames_; }
  /// Length in seconds at normal pitch.
  [[nodiscard]] double length() const { return static_cast<double>(frames_) / sample_rate_; }

  /// The raw samples, interleaved; the span of the other format is empty.
  [[nodiscard]] std::span<const float> float_samples() const {
    made();
    return floats_;
  }
  [[nodiscard]] std::span<const std::int16_t> int16_samples() const {
    made();
    return ints_;
  }
  /// One sample as a float in -1..1, whatever the storage.
  [[nodiscard]] float sample(std::size_t frame, int channel = 0) const;

  // Built through create(); public only so std::make_shared can reach it.
  struct Private {};
  AudioClip(Private, std::string name, int channels, int sample_rate, std::vector<float> floats,
            std::vector<std::int16_t> ints, SampleFormat format);

 private:
  std::string name_;
  int channels_;
  int sample_rate_;
  SampleFormat format_;
  std::size_t frames_;
  // A deferred clip's samples are filled in by made(); they never change afterwards.
  mutable std::vector<float> floats_;
  mutable std::vector<std::int16_t> ints_;
  AudioClipPtr (*make_)() = nullptr;
  mutable std::once_flag made_once_;
  void made() const {
    if (make_) std::call_once(made_once_, [this] { make_samples(); });
  }
  void make_samples() const;
};

}  // namespace ks

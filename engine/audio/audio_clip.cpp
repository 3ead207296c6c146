/*
 * Builds clips once their layout has passed a check, and reads single samples back. Both create()
 * overloads and deferred() go through check_layout() first, so the constructor can divide by the
 * channel count. A clip from create() fills the vector of its own format and leaves the other
 * empty. A deferred clip starts with both empty and gets its floats from make_samples(), which
 * made() runs once before the first read.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace ks {

namespace {
bool check_layout(const std::string& name, int channels, int sample_rate, std::size_t samples,
                  std::string* error) {
  // The channel test comes first so the modulo below never divides by zero. Seven samples in two
  // channels are refused; zero samples pass as an empty clip.
  std::string why;
  if (channels != 1 && channels != 2)
    why = fmt::format("{} channels (1 or 2 are supported)", channels);
  else if (sample_rate < AudioClip::kMinSampleRate || sample_rate > AudioClip::kMaxSampleRate)
    why = fmt::format("sample rate {} Hz is out of range", sample_rate);
  else if (samples % static_cast<std::size_t>(channels) != 0)
    why = fmt::format("{} samples are not whole frames of {} channels", samples, channels);
  if (why.empty()) return true;
  if (error) *error = fmt::format("Audio clip \"{}\" rejected: {}", name, why);
  return false;
}
}  // namespace

// The frame count is taken from the parameters before they are moved from: members initialise in
// declaration order, and frames_ is declared ahead of both vectors.
AudioClip::AudioClip(Private, std::string name, int channels, int sample_rate, std::vector<float> floats,
                     std::vector<std::int16_t> ints, SampleFormat format)
    : name_(std::move(name)),
      channels_(channels),
      sample_rate_(sample_rate),
      format_(format),
      frames_((format == SampleFormat::Float32 ? floats.size() : ints.size()) /
              static_cast<std::size_t>(channels)),
      floats_(std::move(floats)),
      ints_(std::move(ints)) {}

AudioClipPtr AudioClip::create(std::string name, int channels, int sample_rate, std::vector<float> samples,
                               std::string* error) {
  if (!check_layout(name, channels, sample_rate, samples.size(), error)) return nullptr;
  for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  return std::make_shared<const AudioClip>(Private{}, std::move(name), channels, sample_rate,
                                           std::move(samples), std::vector<std::int16_t>{},
                                           SampleFormat::Float32);
}

AudioClipPtr AudioClip::create(std::string name, int channels, int sample_rate,
                               std::vector<std::int16_t> samples, std::string* error) {
  if (!check_layout(name, channels, sample_rate, samples.size(), error)) return nullptr;
  return std::make_shared<const AudioClip>(Private{}, std::move(name), channels, sample_rate,
                                           std::vector<float>{}, std::move(samples), SampleFormat::Int16);
}

AudioClipPtr AudioClip::deferred(std::string name, int channels, int sample_rate, std::size_t frames,
                                 AudioClipPtr (*make)(), std::string* error) {
  // Zero stands in for the sample count, since a length given in frames is whole by definition.
  if (!check_layout(name, channels, sample_rate, 0, error)) return nullptr;
  // Made non-const so the length and maker can still be set; callers only get it as a pointer to
  // const.
  auto clip =
      std::make_shared<AudioClip>(Private{}, std::move(name), channels, sample_rate, std::vector<float>{},
                                  std::vector<std::int16_t>{}, SampleFormat::Float32);
  clip->frames_ = frames;
  clip->make_ = make;
  return clip;
}

void AudioClip::make_samples() const {
  const AudioClipPtr made = make_ ? make_() : nullptr;
  const std::size_t count = frames_ * static_cast<std::size_t>(channels_);
  // floats_ is read directly, without made(), so a maker that returns a deferred clip nobody has
  // read yet fails the size test and gives silence.
  if (made && made->channels_ == channels_ && made->sample_rate_ == sample_rate_ &&
      made->frames_ == frames_ && made->format_ == SampleFormat::Float32 && made->floats_.size() == count)
    floats_ = made->floats_;
  else
    floats_.assign(count, 0.0f);
}

float AudioClip::sample(std::size_t frame, int channel) const {
  made();
  // Frame 3, channel 1 of a stereo clip is index 7. An index past the end reads as silence.
  const std::size_t i = frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel);
  if (format_ == SampleFormat::Float32) return i < floats_.size() ? floats_[i] : 0.0f;
  // Dividing by 32768 maps -32768 to exactly -1 and keeps 32767 just under 1.
  return i < ints_.size() ? static_cast<float>(ints_[i]) / 32768.0f : 0.0f;
}

}  // namespace ks

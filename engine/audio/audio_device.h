#pragma once
// The sound card as the game sees it: voices that play a clip with a volume, pitch, pan and loop flag, and
// the global listener's pause and master volume applied on top (per voice: a voice may ignore either). One
// device is installed per engine as a service (see install_audio). Two back-ends share all the book-keeping
// here: OpenAlDevice plays through OpenAL, NullDevice plays nothing but keeps the same state moving with real
// time, for headless runs.
//
// Voices are reached by generation-checked ids: an id whose voice ended or was stopped reads as stopped,
// so holding on to one is always safe.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace ks {

class AudioListener;
class Log;

struct VoiceId {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;
  explicit operator bool() const { return index != UINT32_MAX; }
  friend bool operator==(const VoiceId&, const VoiceId&) = default;
};

struct VoiceParams {
  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 10.0f;

  float volume = 1.0f;  ///< 0..1, before the listener's volume
  float pitch = 1.0f;   ///< playback speed, kMinPitch..kMaxPitch
  float pan = 0.0f;     ///< -1 left .. +1 right; mono clips only
  bool loop = false;
  bool ignore_listener_pause = false;
  bool ignore_listener_volume = false;  ///< heard at its own volume whatever the listener's

  /// The same values brought into range; a NaN reads as the default.
  [[nodiscard]] VoiceParams clamped() const;
};

enum class VoiceState : std::uint8_t { Stopped, Playing, Paused };

class AudioDevice {
 public:
  /// Voices sounding at once; a play beyond this fails (logged once).
  static constexpr std::uint32_t kMaxVoices = 128;

  explicit AudioDevice(Log& log);
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// What plays the sound: "null", or "OpenAL: <device name>".
  [[nodiscard]] virtual std::string_view name() const = 0;

  /// Starts `clip` `offset` seconds in. Returns an empty id for a null or empty clip, or when no voice is
  /// free. While the listener is paused, a voice that does not ignore the pause starts held.
  VoiceId play(AudioClipPtr clip, const VoiceParams& params, double offset = 0.0);
  /// Ends the voice at once. Stale ids are ignored, here and below.
  void stop(VoiceId id);
  /// The owner's pause; independent of the listener's, both must be off for a voice to sound.
  void pause(VoiceId id);
  void resume(VoiceId id);
  void set_params(VoiceId id, const VoiceParams& params);
  /// Moves the voice to `seconds` into its clip (clamped to the clip).
  void seek(VoiceId id, double seconds);

  /// Playing also while held by the listener's pause; Stopped once the voice ended or for a stale id.
  [[nodiscard]] VoiceState state(VoiceId id) const;
  /// Seconds into the clip; 0 when stopped.
  [[nodiscard]] double time(VoiceId id) const;
  /// What the voice is heard at: its volume times the listener's (unless it ignores it); 0 when stopped.
  [[nodiscard]] float gain(VoiceId id) const;
  /// The voice's parameters as clamped; defaults for a stale id.
  [[nodiscard]] VoiceParams params(VoiceId id) const;
  /// True while the listener's pause holds the voice.
  [[nodiscard]] bool held(VoiceId id) const;
  [[nodiscard]] std::uint32_t voice_count() const { return live_count_; }

  /// Brings the device to `real_now` (seconds of real time) and applies the listener's pause and volume.
  /// Cheap when nothing changed, so callers may call it before every query; the first call only sets the
  /// clock. Voices started before it do not move until the clock is set.
  void update(double real_now, const AudioListener& listener);
  /// Keeps up with `listener` on its own from now on: each change of its pause or volume is applied at
  /// once, at `real_now()`, instead of waiting for the next update. Detaches when the device goes.
  void follow(AudioListener& listener, std::function<double()> real_now);

 protected:
  [[nodiscard]] Log& log() const { return log_; }
  /// Whether the voice in `slot` is live, not paused and not held, i.e. should be sounding.
  [[nodiscard]] bool running(std::uint32_t slot) const;

  // --- the back-end's part ---
  /// Prepares `slot` to play `clip` from `offset`, not yet sounding. False when it cannot (logged there).
  virtual bool start_voice(std::uint32_t slot, const AudioClipPtr& clip, double offset) = 0;
  /// Makes the voice sound or go quiet, keeping its place.
  virtual void set_running(std::uint32_t slot, bool running) = 0;
  /// `params.volume` is what the voice is heard at, the listener's volume already applied.
  virtual void apply_params(std::uint32_t slot, const VoiceParams& params) = 0;
  /// Frees what the slot holds; the voice is over.
  virtual void release_voice(std::uint32_t slot) = 0;
  [[nodiscard]] virtual double voice_time(std::uint32_t slot) const = 0;
  virtual void seek_voice(std::uint32_t slot, double seconds) = 0;
  /// `dt` real seconds went by: moves running voices on and appends the slots of those that reached the end
  /// of a clip they do not loop.
  virtual void advance(double dt, std::vector<std::uint32_t>& ended) = 0;

 private:
  struct Voice {
    AudioClipPtr clip;
    VoiceParams params;
    std::uint32_t generation = 1;
    bool live = false;
    bool paused = false;
    bool held = false;
  };
  [[nodiscard]] const Voice* find(VoiceId id) const;
  Voice* find(VoiceId id) { return const_cast<Voice*>(static_cast<const AudioDevice*>(this)->find(id)); }
  void end_voice(std::uint32_t slot);
  void refresh_running(std::uint32_t slot, bool was_running);
  void push_params(std::uint32_t slot);

  Log& log_;
  AudioListener* followed_ = nullptr;
  std::vector<Voice> voices_;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> ended_;  // kept to spare the frame an allocation
  std::uint32_t live_count_ = 0;
  double last_now_ = 0.0;
  bool clock_set_ = false;
  bool listener_paused_ = false;
  float master_volume_ = 1.0f;
  bool full_logged_ = false;
};

}  // namespace ks

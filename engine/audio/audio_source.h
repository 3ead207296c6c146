#pragma once
// A sound on a scene object: one clip with its volume, pitch and loop flag, played, paused and stopped by
// game code, plus any number of fire-and-forget one-shots. It plays through the engine's AudioDevice
// service (install_audio) and follows the global listener: the listener's pause holds every voice of a
// source that does not ignore it, and the listener's volume scales those that do not ignore that.
//
// A source sounds only while it is enabled on an active object: disabling it (or its object) and
// destroying it stop it, and play_on_awake starts it each time it is enabled.
//
// With spatial blend 0 (the default) a source is 2D: same loudness everywhere, centred. Towards 1 it fades
// with its distance from the listener (full within min distance, min/distance beyond) and pans to the side
// it is on.
#include <cstddef>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/component.h"

namespace ks {

class AudioSource : public Component {
 public:
  KS_COMPONENT(AudioSource)
  static constexpr float kMinPitch = VoiceParams::kMinPitch;
  static constexpr float kMaxPitch = VoiceParams::kMaxPitch;
  /// One-shots sounding at once per source; a new one beyond this cuts the oldest.
  static constexpr std::size_t kMaxOneShots = 16;

  /// A different clip stops what the source plays (its one-shots go on). Null is allowed: play() is then
  /// a no-op.
  void set_clip(AudioClipPtr clip);
  [[nodiscard]] const AudioClipPtr& clip() const { return clip_; }
  /// 0..1 (clamped); applies at once to what plays.
  void set_volume(float volume);
  [[nodiscard]] float volume() const { return volume_; }
  /// Playback speed, kMinPitch..kMaxPitch (clamped; a NaN reads as 1): 2 plays an octave up in half the time.
  void set_pitch(float pitch);
  [[nodiscard]] float pitch() const { return pitch_; }
  void set_loop(bool loop);
  [[nodiscard]] bool loop() const { return loop_; }
  /// A muted source keeps playing silently, so un-muting lands where it would have been.
  void set_mute(bool mute);
  [[nodiscard]] bool mute() const { return mute_; }
  void set_play_on_awake(bool on) { play_on_awake_ = on; }
  [[nodiscard]] bool play_on_awake() const { return play_on_awake_; }
  /// Sounds that must go on under a paused game (the pause menu's own clicks) ignore the listener's pause.
  void set_ignore_listener_pause(bool ignore);
  [[nodiscard]] bool ignore_listener_pause() const { return ignore_listener_pause_; }
  /// Sounds that must be heard over a silenced game (the verdict at the end of a run) ignore the
  /// listener's volume.
  void set_ignore_listener_volume(bool ignore);
  [[nodiscard]] bool ignore_listener_volume() const { return ignore_listener_volume_; }
  /// 0 = 2D .. 1 = fully placed in the world (clamped).
  void set_spatial_blend(float blend);
  [[nodiscard]] float spatial_blend() const { return spatial_blend_; }
  /// Distances for the 3D fade: full volume within `min_distance`, falling as min/distance up to
  /// `max_distance`, and no quieter beyond. Both at least 0.01; max at least min.
  void set_distance_range(float min_distance, float max_distance);
  [[nodiscard]] float min_distance() const { return min_distance_; }
  [[nodiscard]] float max_distance() const { return max_distance_; }

  /// Plays the clip from its start, restarting it if it already plays. Logged and ignored when the source
  /// is disabled or on an inactive object; a no-op without a clip.
  void play();
  /// Holds the clip and the one-shots where they are; un_pause() carries on from there.
  void pause();
  void un_pause();
  /// Stops the clip and every one-shot; time() reads 0.
  void stop();
  /// Plays `clip` once over whatever this source plays, at volume() x `volume_scale` (0..1) and the
  /// source's pitch. Same rules as play() for an inactive source.
  void play_one_shot(AudioClipPtr clip, float volume_scale = 1.0f);

  /// True while the clip or a one-shot sounds, also while the listener's pause holds it; false while this
  /// source is paused, and once a clip that does not loop has played to its end.
  [[nodiscard]] bool is_playing() const;
  /// Seconds into the clip (wrapping for a loop); 0 when stopped.
  [[nodiscard]] float time() const;
  /// Moves the playing or paused clip to `seconds` (clamped to the clip); ignored when stopped.
  void set_time(float seconds);

  /// The device and the clip's voice, for tests and tools that look under the hood.
  [[nodiscard]] AudioDevice* device() const;
  [[nodiscard]] VoiceId voice() const { return voice_; }

  void describe(nlohmann::json& out) const override;

 protected:
  void on_enable() override;
  void on_update() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  bool can_play(const char* what);
  [[nodiscard]] VoiceParams voice_params(float scale, bool loop) const;
  void push_params();
  void update_placement();

  AudioClipPtr clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float spatial_blend_ = 0.0f;
  float min_distance_ = 1.0f;
  float max_distance_ = 500.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool play_on_awake_ = false;
  bool ignore_listener_pause_ = false;
  bool ignore_listener_volume_ = false;
  bool paused_ = false;

  // Where the source stands relative to the listener, refreshed each frame for 3D sources.
  float placement_gain_ = 1.0f;
  float pan_ = 0.0f;

  VoiceId voice_;
  std::vector<OneShot> one_shots_;
  mutable AudioDevice* device_ = nullptr;
  mutable bool no_device_logged_ = false;
  bool inactive_logged_ = false;
};

}  // namespace ks

/*
 * Turns a source's settings into voices on the audio device: one for the clip and one for each
 * one-shot. Parameter setters store their value and then send full parameters to the voices held,
 * so a change is heard at once. Gain and pan from the source's place are cached by
 * update_placement(), which has to run before voice_params() reads them. Device access goes
 * through device(), and on_update() clears out the ids of voices that ended by themselves.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/audio/listener.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace ks {

namespace {
// Written so a NaN fails the comparison and comes out as 0.
float clamp01(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
}  // namespace

// A missing device is looked up again on each call, so one installed later is still found, but the
// error is logged once.
AudioDevice* AudioSource::device() const {
  Engine& e = engine();
  if (!device_) {
    device_ = e.service<AudioDevice>();
    if (!device_) {
      if (!no_device_logged_) {
        no_device_logged_ = true;
        e.log().error(
            fmt::format("AudioSource on {}: no audio device is installed; it stays silent", object().path()));
      }
      return nullptr;
    }
  }
  // Every look at the device brings it up to this frame, so answers never depend on hook order.
  device_->update(e.time().real_time(), e.audio_listener());
  return device_;
}

VoiceParams AudioSource::voice_params(float scale, bool loop) const {
  VoiceParams p;
  // Muting zeroes the volume instead of pausing, so the voice's position keeps moving. Volume 0.8,
  // scale 0.5 and placement gain 0.5 give 0.2; the listener's volume is left to the device.
  p.volume = mute_ ? 0.0f : volume_ * scale * placement_gain_;
  p.pitch = pitch_;
  p.pan = pan_;
  p.loop = loop;
  p.ignore_listener_pause = ignore_listener_pause_;
  p.ignore_listener_volume = ignore_listener_volume_;
  return p;
}

void AudioSource::push_params() {
  if (!voice_ && one_shots_.empty()) return;
  AudioDevice* d = device();
  if (!d) return;
  d->set_params(voice_, voice_params(1.0f, loop_));
  for (const OneShot& s : one_shots_) d->set_params(s.voice, voice_params(s.scale, false));
}

void AudioSource::update_placement() {
  if (spatial_blend_ <= 0.0f) {
    placement_gain_ = 1.0f;
    pan_ = 0.0f;
    return;
  }
  const AudioListener& listener = engine().audio_listener();
  const glm::vec3 offset = object().transform().position() - listener.position();
  const float distance = glm::length(offset);
  // set_distance_range() keeps both ends at 0.01 or more and in order, so this never divides by
  // zero. With a range of 1 to 500, distance 4 gives 0.25 and anything past 500 stays at 0.002.
  const float fade = min_distance_ / std::clamp(distance, min_distance_, max_distance_);
  const float right_len = glm::length(listener.right());
  // Cosine of the angle between the offset and the listener's right: 1 is fully right, -1 fully
  // left. A source on top of the listener, or a right vector without length, counts as centred.
  const float side = distance > 1e-4f && right_len > 1e-6f
                         ? glm::dot(offset, listener.right()) / (distance * right_len)
                         : 0.0f;
  // Blends from 1 towards the fade: a fade of 0.25 at blend 0.5 gives 0.625.
  placement_gain_ = 1.0f + (fade - 1.0f) * spatial_blend_;
  pan_ = std::clamp(side, -1.0f, 1.0f) * spatial_blend_;
}

void AudioSource::set_clip(AudioClipPtr clip) {
  if (clip == clip_) return;
  if (voice_) {
    if (AudioDevice* d = device()) d->stop(voice_);
    voice_ = {};
  }
  clip_ = std::move(clip);
}

void AudioSource::set_volume(float volume) {
  volume_ = clamp01(volume);
  push_params();
}

void AudioSource::set_pitch(float pitch) {
  VoiceParams p;
  p.pitch = pitch;
  pitch_ = p.clamped().pitch;
  push_params();
}

void AudioSource::set_loop(bool loop) {
  loop_ = loop;
  push_params();
}

void AudioSource::set_mute(bool mute) {
  mute_ = mute;
  push_params();
}

void AudioSource::set_ignore_listener_pause(bool ignore) {
  ignore_listener_pause_ = ignore;
  push_params();
}

void AudioSource::set_ignore_listener_volume(bool ignore) {
  ignore_listener_volume_ = ignore;
  push_params();
}

void AudioSource::set_spatial_blend(float blend) {
  spatial_blend_ = clamp01(blend);
  update_placement();
  push_params();
}

void AudioSource::set_distance_range(float min_distance, float max_distance) {
  min_distance_ = min_distance >= 0.01f ? min_distance : 0.01f;
  // A range of 5 to 2 becomes 5 to 5, which gives no fade at any distance.
  max_distance_ = max_distance >= min_distance_ ? max_distance : min_distance_;
  update_placement();
  push_params();
}

bool AudioSource::can_play(const char* what) {
  // An active object with this component enabled is live or about to be (a sibling's enable hook can call
  // us before ours has run), so that is the test rather than is_active_and_enabled().
  if (enabled() && object().active_in_hierarchy()) return true;
  if (!inactive_logged_) {
    inactive_logged_ = true;
    engine().log().error(
        fmt::format("AudioSource on {}: cannot {} while disabled or inactive", object().path(), what));
  }
  return false;
}

void AudioSource::play() {
  if (!can_play("play")) return;
  AudioDevice* d = device();
  if (!d) return;
  d->stop(voice_);
  paused_ = false;
  // With paused_ cleared, a later un_pause() returns early, so paused one-shots have to be resumed
  // here or they would stay held.
  for (const OneShot& s : one_shots_) d->resume(s.voice);
  update_placement();
  voice_ = d->play(clip_, voice_params(1.0f, loop_));
}

void AudioSource::pause() {
  // Set even with nothing playing, so a one-shot fired afterwards starts paused.
  paused_ = true;
  if (!voice_ && one_shots_.empty()) return;
  AudioDevice* d = device();
  if (!d) return;
  d->pause(voice_);
  for (const OneShot& s : one_shots_) d->pause(s.voice);
}

void AudioSource::un_pause() {
  if (!paused_) return;
  paused_ = false;
  if (!voice_ && one_shots_.empty()) return;
  AudioDevice* d = device();
  if (!d) return;
  d->resume(voice_);
  for (const OneShot& s : one_shots_) d->resume(s.voice);
}

void AudioSource::stop() {
  paused_ = false;
  if (!voice_ && one_shots_.empty()) return;
  if (AudioDevice* d = device()) {
    d->stop(voice_);
    for (const OneShot& s : one_shots_) d->stop(s.voice);
  }
  voice_ = {};
  one_shots_.clear();
}

void AudioSource::play_one_shot(AudioClipPtr clip, float volume_scale) {
  if (!clip || !can_play("play a one-shot")) return;
  AudioDevice* d = device();
  if (!d) return;
  // Ended one-shots go first so they don't count towards the cap. New ones are appended, so the
  // front is the oldest.
  std::erase_if(one_shots_, [d](const OneShot& s) { return d->state(s.voice) == VoiceState::Stopped; });
  if (one_shots_.size() >= kMaxOneShots) {
    d->stop(one_shots_.front().voice);
    one_shots_.erase(one_shots_.begin());
  }
  update_placement();
  const float scale = clamp01(volume_scale);
  const VoiceId v = d->play(std::move(clip), voice_params(scale, false));
  if (!v) return;
  // A one-shot fired at a paused source waits with the rest of it.
  if (paused_) d->pause(v);
  // The scale is kept so push_params() can work out this voice's volume again later.
  one_shots_.push_back({v, scale});
}

bool AudioSource::is_playing() const {
  if (!voice_ && one_shots_.empty()) return false;
  AudioDevice* d = device();
  if (!d) return false;
  if (d->state(voice_) == VoiceState::Playing) return true;
  return std::any_of(one_shots_.begin(), one_shots_.end(),
                     [d](const OneShot& s) { return d->state(s.voice) == VoiceState::Playing; });
}

float AudioSource::time() const {
  if (!voice_) return 0.0f;
  AudioDevice* d = device();
  return d ? static_cast<float>(d->time(voice_)) : 0.0f;
}

void AudioSource::set_time(float seconds) {
  if (!voice_) return;
  if (AudioDevice* d = device()) d->seek(voice_, seconds);
}

void AudioSource::on_enable() {
  if (play_on_awake_ && clip_) play();
}

void AudioSource::on_update() {
  AudioDevice* d = device();
  if (!d) return;
  // Forgetting ended voices lets the calls that check for held ids return without asking the
  // device.
  if (voice_ && d->state(voice_) == VoiceState::Stopped) voice_ = {};
  std::erase_if(one_shots_, [d](const OneShot& s) { return d->state(s.voice) == VoiceState::Stopped; });
  if (spatial_blend_ > 0.0f) {
    const float gain = placement_gain_, pan = pan_;
    update_placement();
    // Placement is recomputed each frame, but parameters are sent only when gain or pan changed.
    if (gain != placement_gain_ || pan != pan_) push_params();
  }
}

void AudioSource::on_disable() { stop(); }

// Once on_disable() has run, this finds no ids and returns early.
void AudioSource::on_destroy() { stop(); }

void AudioSource::describe(nlohmann::json& out) const {
  out["clip"] = clip_ ? clip_->name() : std::string();
  out["playing"] = is_playing();
}

}  // namespace ks

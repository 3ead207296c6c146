/*
 * Keeps the table of playing voices and decides when each one runs, how loud it is and when it
 * ends, while hooks such as start_voice(), set_running() and advance() do the work on the sound
 * itself. play() hands out an id of slot and generation, and calls that take an id look it up with
 * find(), so a stale one has no effect. A voice runs while it is live, not paused through its id
 * and not held by a paused listener. update() advances time, ends finished voices, then applies
 * the listener's volume and pause.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/audio/listener.h"
#include "engine/core/log.h"

namespace ks {

VoiceParams VoiceParams::clamped() const {
  VoiceParams p = *this;
  // Infinite values land on the upper limit, and a negative volume becomes silence.
  p.volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
  // NaN fails every comparison, so it falls to the safe default in each branch.
  p.pitch = pitch >= kMinPitch ? std::min(pitch, kMaxPitch) : (pitch < kMinPitch ? kMinPitch : 1.0f);
  p.pan = pan >= -1.0f ? std::min(pan, 1.0f) : (pan < -1.0f ? -1.0f : 0.0f);
  return p;
}

AudioDevice::AudioDevice(Log& log) : log_(log) {
  // All the room the voice tables can take, so a sound starting mid-run allocates nothing.
  voices_.reserve(kMaxVoices);
  free_.reserve(kMaxVoices);
  ended_.reserve(kMaxVoices);
}

AudioDevice::~AudioDevice() {
  // The observer captures this device, so it must be gone before the device is.
  if (followed_) followed_->set_observer(nullptr);
}

// Each call of the observer runs one update(). The device keeps the listener's address, so the
// listener must outlive the device or be replaced by another follow() first.
void AudioDevice::follow(AudioListener& listener, std::function<double()> real_now) {
  if (followed_) followed_->set_observer(nullptr);
  followed_ = &listener;
  listener.set_observer([this, &listener, clock = std::move(real_now)] { update(clock(), listener); });
}

const AudioDevice::Voice* AudioDevice::find(VoiceId id) const {
  if (!id || id.index >= voices_.size()) return nullptr;
  // Slots are reused, so the generation must match too: once slot 3 moves from generation 5 to 6,
  // an id holding 5 finds nothing.
  const Voice& v = voices_[id.index];
  return v.live && v.generation == id.generation ? &v : nullptr;
}

bool AudioDevice::running(std::uint32_t slot) const {
  const Voice& v = voices_[slot];
  return v.live && !v.paused && !v.held;
}

VoiceId AudioDevice::play(AudioClipPtr clip, const VoiceParams& params, double offset) {
  if (!clip || clip->frames() == 0) return {};
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else if (voices_.size() < kMaxVoices) {
    slot = static_cast<std::uint32_t>(voices_.size());
    voices_.emplace_back();
  } else {
    if (!full_logged_) {
      log_.error(
          fmt::format("Audio: all {} voices are busy; \"{}\" and later sounds over the limit are dropped",
                      kMaxVoices, clip->name()));
      full_logged_ = true;
    }
    return {};
  }
  if (!(offset >= 0.0 && offset < clip->length())) offset = 0.0;  // NaN too
  // No id has been handed out yet, so a failed start returns the slot without changing its
  // generation.
  if (!start_voice(slot, clip, offset)) {
    free_.push_back(slot);
    return {};
  }
  Voice& v = voices_[slot];
  v.clip = std::move(clip);
  v.params = params.clamped();
  v.live = true;
  v.paused = false;
  // A voice started while the listener is paused gets its id and slot but is not set running until
  // the hold lifts.
  v.held = listener_paused_ && !v.params.ignore_listener_pause;
  ++live_count_;
  push_params(slot);
  if (running(slot)) set_running(slot, true);
  return {slot, v.generation};
}

void AudioDevice::end_voice(std::uint32_t slot) {
  Voice& v = voices_[slot];
  // The back-end lets go first, while the voice still holds its clip.
  release_voice(slot);
  v.clip.reset();
  v.live = false;
  ++v.generation;
  --live_count_;
  free_.push_back(slot);
}

void AudioDevice::stop(VoiceId id) {
  if (find(id)) end_voice(id.index);
}

void AudioDevice::refresh_running(std::uint32_t slot, bool was_running) {
  const bool now = running(slot);
  // The back-end hears only real changes: pausing a voice that is already held does not reach it.
  if (now != was_running) set_running(slot, now);
}

void AudioDevice::pause(VoiceId id) {
  if (Voice* v = find(id)) {
    const bool was = running(id.index);
    v->paused = true;
    refresh_running(id.index, was);
  }
}

void AudioDevice::resume(VoiceId id) {
  if (Voice* v = find(id)) {
    const bool was = running(id.index);
    v->paused = false;
    refresh_running(id.index, was);
  }
}

void AudioDevice::set_params(VoiceId id, const VoiceParams& params) {
  Voice* v = find(id);
  if (!v) return;
  const bool was = running(id.index);
  v->params = params.clamped();
  push_params(id.index);
  // Switching ignore_listener_pause while the listener is paused holds or frees the voice at once.
  v->held = listener_paused_ && !v->params.ignore_listener_pause;
  refresh_running(id.index, was);
}

void AudioDevice::seek(VoiceId id, double seconds) {
  if (const Voice* v = find(id)) {
    // play() refuses empty clips, so subtracting one cannot wrap. In a clip of 48000 frames at
    // 48000 Hz, seeking to 5 s lands on frame 47999.
    const double last_frame = static_cast<double>(v->clip->frames() - 1) / v->clip->sample_rate();
    seek_voice(id.index, seconds >= 0.0 ? std::min(seconds, last_frame) : 0.0);
  }
}

VoiceState AudioDevice::state(VoiceId id) const {
  const Voice* v = find(id);
  if (!v) return VoiceState::Stopped;
  // A voice held by the listener still counts as Playing; held() tells the two apart.
  return v->paused ? VoiceState::Paused : VoiceState::Playing;
}

double AudioDevice::time(VoiceId id) const { return find(id) ? voice_time(id.index) : 0.0; }

float AudioDevice::gain(VoiceId id) const {
  const Voice* v = find(id);
  if (!v) return 0.0f;
  return v->params.ignore_listener_volume ? v->params.volume : v->params.volume * master_volume_;
}

void AudioDevice::push_params(std::uint32_t slot) {
  // The listener's volume goes on each voice rather than on the whole output, so a voice can ignore it.
  VoiceParams heard = voices_[slot].params;
  if (!heard.ignore_listener_volume) heard.volume *= master_volume_;
  apply_params(slot, heard);
}

VoiceParams AudioDevice::params(VoiceId id) const {
  const Voice* v = find(id);
  return v ? v->params : VoiceParams{};
}

bool AudioDevice::held(VoiceId id) const {
  const Voice* v = find(id);
  return v && v->held;
}

void AudioDevice::update(double real_now, const AudioListener& listener) {
  // The first call only sets the starting time, so voices don't jump by the clock's initial value.
  if (!clock_set_) {
    clock_set_ = true;
    last_now_ = real_now;
  }
  // The time since the last update passed under the old listener state, so move voices before applying it.
  if (real_now > last_now_) {
    ended_.clear();
    advance(real_now - last_now_, ended_);
    for (std::uint32_t slot : ended_)
      if (voices_[slot].live) end_voice(slot);
  }
  // Stored even when the clock went back: after 10.0, 9.0 and 9.5, the last call advances by 0.5.
  last_now_ = real_now;

  if (listener.volume() != master_volume_) {
    master_volume_ = listener.volume();
    for (std::uint32_t slot = 0; slot < voices_.size(); ++slot)
      if (voices_[slot].live && !voices_[slot].params.ignore_listener_volume) push_params(slot);
  }
  if (listener.paused() != listener_paused_) {
    listener_paused_ = listener.paused();
    for (std::uint32_t slot = 0; slot < voices_.size(); ++slot) {
      Voice& v = voices_[slot];
      if (!v.live || v.params.ignore_listener_pause) continue;
      // Taken before held changes, so a voice paused through its id stays stopped when the
      // listener resumes.
      const bool was = running(slot);
      v.held = listener_paused_;
      refresh_running(slot, was);
    }
  }
}

}  // namespace ks

/*
 * Plays nothing: keeps a position per slot and moves the running ones by elapsed time and pitch,
 * reporting those that finish.
 */
#include "engine/audio/null_device.h"

#include <cmath>

namespace ks {

bool NullDevice::start_voice(std::uint32_t slot, const AudioClipPtr& clip, double offset) {
  if (slot >= tracks_.size()) tracks_.resize(slot + 1);
  // A new track is not running, so it stays at its offset until set_running().
  tracks_[slot] = Track{.position = offset, .length = clip->length(), .live = true};
  return true;
}

void NullDevice::set_running(std::uint32_t slot, bool running) { tracks_[slot].running = running; }

void NullDevice::apply_params(std::uint32_t slot, const VoiceParams& params) {
  tracks_[slot].pitch = params.pitch;
  tracks_[slot].loop = params.loop;
}

void NullDevice::release_voice(std::uint32_t slot) { tracks_[slot] = Track{}; }

double NullDevice::voice_time(std::uint32_t slot) const { return tracks_[slot].position; }

void NullDevice::seek_voice(std::uint32_t slot, double seconds) { tracks_[slot].position = seconds; }

void NullDevice::advance(double dt, std::vector<std::uint32_t>& ended) {
  for (std::uint32_t slot = 0; slot < tracks_.size(); ++slot) {
    Track& t = tracks_[slot];
    if (!t.live || !t.running) continue;
    t.position += dt * t.pitch;
    if (t.position < t.length) continue;
    if (t.loop) {
      // Wraps any number of laps: position 1.3 in a clip of 0.5 gives 0.3.
      t.position = std::fmod(t.position, t.length);
    } else {
      t.position = 0.0;
      // Keeps a later advance() from reporting the same slot again.
      t.running = false;
      ended.push_back(slot);
    }
  }
}

}  // namespace ks

#include "engine/audio/sound_bank.h"

#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/sound_synth.h"
#include "engine/core/log.h"

namespace ks {

AudioClipPtr SoundBank::get(std::string_view name) {
  const std::string key(name);
  if (auto it = built_.find(key); it != built_.end()) return it->second;
  for (const synth::SynthSound& s : synth::catalogue()) {
    if (s.name != name) continue;
    // The synthesis is deterministic and the clips immutable, so one process makes each only once, however
    // many engines it starts (tests start hundreds).
    static std::unordered_map<std::string, AudioClipPtr> made;
    AudioClipPtr& clip = made[key];
    // Its samples are made only when something plays it through a sound device.
    if (!clip)
      clip = AudioClip::deferred(std::string(s.name), 1, synth::kSampleRate, synth::frames(s), s.make);
    built_.emplace(key, clip);
    return clip;
  }
  if (!unknown_logged_[key]) {
    unknown_logged_[key] = true;
    log_.error(fmt::format("SoundBank: no sound called \"{}\"", name));
  }
  return nullptr;
}

std::span<const std::string_view> SoundBank::names() {
  static const std::vector<std::string_view> kNames = [] {
    std::vector<std::string_view> out;
    for (const synth::SynthSound& s : synth::catalogue()) out.push_back(s.name);
    return out;
  }();
  return kNames;
}

}  // namespace ks

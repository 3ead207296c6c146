#pragma once
// The game's generated sounds by name ("engine", "coin", "crash", "crowd", "hit", "star", "checkpoint",
// "landing", "click", "win", "fail", "menu_music", "game_music"). Each is built the first time it is asked
// for and then shared. install_audio adds one as a service; game code finds it with
// engine.service<SoundBank>().
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/audio_clip.h"

namespace ks {

class Log;

class SoundBank {
 public:
  explicit SoundBank(Log& log) : log_(log) {}

  /// The clip called `name`, the same one every time. Null, and one log line per name, for a name the
  /// bank does not know.
  AudioClipPtr get(std::string_view name);
  /// Every name the bank knows, in a fixed order.
  [[nodiscard]] static std::span<const std::string_view> names();

 private:
  Log& log_;
  std::unordered_map<std::string, AudioClipPtr> built_;
  std::unordered_map<std::string, bool> unknown_logged_;
};

}  // namespace ks

#pragma once
// Puts sound into an engine: picks the back-end, adds it as the AudioDevice service, and adds the
// SoundBank of the game's generated clips. AudioSources then find both through the engine.
//
// There is no separate per-frame audio stage: every AudioSource brings the device up to the frame (its real
// time, the listener's pause and volume) in its frame hook and before anything it reads from it, and the
// device follows the engine's listener, so a pause or volume change applies at the moment it is made. Every
// voice belongs to a live source, so nothing that sounds can miss a frame, and a game without sources pays
// nothing.
#include <string>

#include "engine/audio/audio_device.h"

namespace ks {

class Engine;

struct AudioOptions {
  /// No sound card at all: the null device (headless runs, tests).
  bool headless = false;
  /// The output device to open; empty for the system's default.
  std::string device_name{};
};

/// Installs the device and the sound bank once; a second call returns the device already there. Without
/// `headless`, opens the sound card through OpenAL, and when none can be opened logs one line saying why
/// and plays silently on the null device instead. Call it before scenes with sources are built.
AudioDevice& install_audio(Engine& engine, const AudioOptions& options);
inline AudioDevice& install_audio(Engine& engine, bool headless) {
  return install_audio(engine, AudioOptions{.headless = headless});
}

}  // namespace ks

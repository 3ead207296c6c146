#pragma once
// The game's sounds, made by code instead of shipped as files: every effect and both music loops. Each
// function builds a fresh mono float clip at kSampleRate; the same call always gives the same samples
// (noise comes from fixed seeds). Building takes a few milliseconds for an effect and a little longer for
// music, so the SoundBank builds each one once, when it is first asked for.
//
// Loops (the engine and the music) are rendered round a circle: every note's tail wraps to the start, so
// the last sample runs into the first as smoothly as any two neighbours. One-shots start and end at
// silence, so they never click.
#include <span>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace ks::synth {

inline constexpr int kSampleRate = 44100;

/// The bike's motor: a 1 s loop of firing pulses (50 a second at pitch 1) through exhaust resonances, with
/// mechanical rasp on top. The game sets the source's pitch from the throttle.
AudioClipPtr engine_loop();
/// Two quick bright notes rising a fourth.
AudioClipPtr coin();
/// Boom, noise burst with a falling cutoff, metal clanks and rattling debris.
AudioClipPtr crash();
/// A crowd cheering: voice-band noise and rising "whoo"s that swell and fade, with claps.
AudioClipPtr crowd();
/// A dull body hit: a falling low tone and a soft click.
AudioClipPtr hit();
/// A bell ding with a higher echo.
AudioClipPtr star();
/// A rising major arpeggio of soft chimes.
AudioClipPtr checkpoint();
/// Tyres back on the ground: a thump, a rubber squelch and a little gravel.
AudioClipPtr landing();
/// A short, soft UI tick.
AudioClipPtr click();
/// A fanfare: a rising arpeggio into a held major chord with a cymbal.
AudioClipPtr win();
/// A descending "wah wah wah waah".
AudioClipPtr fail();
/// Eight relaxed bars at 100 bpm in C major: pad, bass, electric piano arpeggio, a melody, soft drums.
AudioClipPtr menu_music();
/// Eight driving bars at 125 bpm in A minor: four-on-the-floor, eighth-note bass, pumping pad, a lead riff.
AudioClipPtr game_music();

struct SynthSound {
  std::string_view name;
  double seconds;  ///< the clip's length
  bool loops;
  AudioClipPtr (*make)();
};

/// Every generated sound under the name the game asks the SoundBank for.
[[nodiscard]] std::span<const SynthSound> catalogue();
/// The sample frames `sound.make()` gives: its length at kSampleRate, known without making it.
[[nodiscard]] std::size_t frames(const SynthSound& sound);

}  // namespace ks::synth

#pragma once
// The menu's music and button clicks, and the two volume sliders: music ("SVolume") and effects
// ("FXVolume", also written to "GVolume"). A slider's change applies to its source at once and is stored.
// The first of this and Game_AudioManager to start on a fresh install stores the first-run defaults
// (music 0.5, effects 1) and sets "FirstRun".
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/store/store_key.h"

namespace ks {
class AudioSource;
class Slider;
}  // namespace ks

class SoundManager : public ks::Component {
 public:
  KS_COMPONENT(SoundManager)

  static constexpr float kMusicDefault = 0.5f;
  static constexpr float kEffectsDefault = 1.0f;

  /// The live one, set when it starts (each new one replaces the previous); null before.
  static SoundManager* Instance();

  ks::Ref<ks::Slider> fxVolume;          // effects
  ks::Ref<ks::Slider> soundVolume;       // music
  ks::Ref<ks::AudioSource> soundsAudio;  // music
  ks::Ref<ks::AudioSource> fxAudio;      // effects
  ks::AudioClipPtr musicClip;
  ks::AudioClipPtr buttonClickSound;
  static inline bool mMusic = false, gMusic = false, fxEffects = false;  // no operation uses them

  /// Music source volume = music slider; stores "SVolume".
  void SoundsVolumeValueCheck();
  /// Effect source volume = effect slider; stores "FXVolume".
  void FXVolumeValueCheck();
  /// Stores "GVolume" = the effect slider's value.
  void GMusicVolumeValueCheck();
  /// Plays the click on the effect source from its start, cutting off the effect before.
  void SoundButtonPress();

  /// A stored volume as the player should hear it: absent, not a number or below 0 (a damaged saved game)
  /// reads as `fallback` and is written back repaired, above 1 as 1. A real 0 stays 0.
  static float stored_volume(ks::Store& store, const ks::FloatKey& key, float fallback);
  /// Stores the first-run volumes and "FirstRun" = 1, all or nothing.
  static void store_first_run_defaults(ks::Store& store);

 protected:
  void on_start() override;
};

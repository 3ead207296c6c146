#pragma once
// The gameplay scene's music and its win, fail and click effects, at the volumes the player set in the
// menu ("SVolume" for music, "FXVolume" for effects). Each effect takes the effect source over, cutting
// off the one before.
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AudioSource;
}

class Game_AudioManager : public ks::Component {
 public:
  KS_COMPONENT(Game_AudioManager)

  /// The live one, set when it starts (each new one replaces the previous); null before.
  static Game_AudioManager* Instance();

  ks::Ref<ks::AudioSource> soundsAudio;  // music
  ks::Ref<ks::AudioSource> fxAudio;      // effects
  ks::AudioClipPtr buttonClick;
  ks::AudioClipPtr gameMusic;
  ks::AudioClipPtr victorySound;
  ks::AudioClipPtr failSound;

  void FailSoundEffects();
  void WinSoundEffects();
  void ButtonPressSoundEffects();

 protected:
  void on_start() override;

 private:
  void play_effect(const ks::AudioClipPtr& clip);
};

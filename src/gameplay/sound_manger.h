#pragma once
// The gameplay scene's effect sounds, played on request by the scene's events: the crash (a crack, the
// crowd and a hit), coins, stars, checkpoints and tyre landings. The crash and the stars stop the engine's
// note.
//
// The stored SOUND switches them: "ON" or never set plays, any other value keeps them silent. (Nothing in
// the game writes it, so reading only "ON" as on would keep every one of these sounds silent for good.)
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class AudioSource;
}

class SoundManger : public ks::Component {
 public:
  KS_COMPONENT(SoundManger)

  /// The live one, set when it starts (each new one replaces the previous); null before.
  static SoundManger* instance();

  ks::Ref<ks::AudioSource> engineSound;
  ks::Ref<ks::AudioSource> crackSound;
  ks::Ref<ks::AudioSource> crowdSound;
  ks::Ref<ks::AudioSource> hitSound;
  ks::Ref<ks::AudioSource> coinSound;
  ks::Ref<ks::AudioSource> starsSound;
  ks::Ref<ks::AudioSource> checkPointSound;
  ks::Ref<ks::AudioSource> tireLandSound;

  void EngineSound();
  void GameOverSound();
  void CoinSound();
  void StarSound();
  void PlayCheckPointSound();
  void PlayTireLandSound();

  /// Whether the stored SOUND lets the effects play.
  [[nodiscard]] bool sound_on() const;

 protected:
  void on_start() override;
};

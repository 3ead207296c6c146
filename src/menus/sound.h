#pragma once
// The sound on/off button: pauses and resumes every sound of the game through the global listener and
// swaps the button's picture. Sound is always back on when the scene starts; "SoundOnOrOff" records the
// last press (1 on, 0 off).
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class Button;
}

class Sound : public ks::Component {
 public:
  KS_COMPONENT(Sound)

  /// The button's pictures (sprite names) for sound on and off.
  std::string soundOn = "SoundOn";
  std::string SoundOf = "SoundOff";
  /// The button whose image shows them.
  ks::Ref<ks::Button> soundButton;

  /// Paused: resume, store 1, show soundOn. Playing: store 0, pause, show SoundOf.
  void SoundOnOffSprite();

 protected:
  void on_awake() override;
  void on_start() override;

 private:
  void show(const std::string& sprite);
};

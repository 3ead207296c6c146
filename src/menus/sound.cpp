/*
 * Toggles the global listener and keeps the button's picture in step with it. The listener's own
 * paused state, not the stored key, decides what a press does, so a press reverses what is
 * actually playing.
 */
#include "src/menus/sound.h"

#include "engine/audio/listener.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "src/gameplay/save_keys.h"

// Without a button or an image on it only the picture is skipped; callers still switch the sound.
void Sound::show(const std::string& sprite) {
  if (!soundButton) return;
  if (auto* image = soundButton->object().get_component<ks::Image>()) image->sprite = sprite;
}

void Sound::on_awake() {
  const bool off = ks::get(engine().store(), keys::SoundOnOrOff, 0) != 0;
  engine().audio_listener().set_paused(off);
  show(off ? SoundOf : soundOn);
}

void Sound::on_start() {
  engine().audio_listener().set_paused(false);
  show(soundOn);
}

void Sound::SoundOnOffSprite() {
  ks::AudioListener& listener = engine().audio_listener();
  if (listener.paused()) {
    listener.set_paused(false);
    ks::set(engine().store(), keys::SoundOnOrOff, 1);
    show(soundOn);
  } else {
    ks::set(engine().store(), keys::SoundOnOrOff, 0);
    listener.set_paused(true);
    show(SoundOf);
  }
}

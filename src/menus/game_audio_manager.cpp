#include "src/menus/game_audio_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"
#include "src/menus/sound_manager.h"

Game_AudioManager* Game_AudioManager::Instance() { return ks::SingleInstance<Game_AudioManager>::get(); }

void Game_AudioManager::on_start() {
  ks::SingleInstance<Game_AudioManager>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  auto& store = engine().store();
  float music = SoundManager::kMusicDefault;
  float effects = SoundManager::kEffectsDefault;
  if (ks::get(store, keys::FirstRun) == 0) {
    // The menu's first-run defaults, stored here too when a level is played first: a "FirstRun" without
    // them would read both volumes as 0, and every later run would be silent.
    SoundManager::store_first_run_defaults(store);
  } else {
    // A damaged or missing volume plays at its default rather than silently.
    music = SoundManager::stored_volume(store, keys::SVolume, SoundManager::kMusicDefault);
    effects = SoundManager::stored_volume(store, keys::FXVolume, SoundManager::kEffectsDefault);
  }
  if (fxAudio) fxAudio->set_volume(effects);
  if (ks::AudioSource* source = soundsAudio.get()) {
    source->set_volume(music);
    source->set_clip(gameMusic);
    source->set_loop(true);
    source->play();
  }
}

void Game_AudioManager::play_effect(const ks::AudioClipPtr& clip) {
  ks::AudioSource* source = fxAudio.get();
  if (!source) return;
  source->set_clip(clip);
  source->set_loop(false);
  source->play();
}

void Game_AudioManager::FailSoundEffects() { play_effect(failSound); }
void Game_AudioManager::WinSoundEffects() { play_effect(victorySound); }
void Game_AudioManager::ButtonPressSoundEffects() { play_effect(buttonClick); }

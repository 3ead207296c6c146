#include "src/menus/game_audio_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/single_instance.h"
#include "src/gameplay/save_keys.h"

Game_AudioManager* Game_AudioManager::Instance() { return ks::SingleInstance<Game_AudioManager>::get(); }

void Game_AudioManager::on_start() {
  ks::SingleInstance<Game_AudioManager>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  auto& store = engine().store();
  float music = ks::get(store, keys::SVolume);
  float effects = ks::get(store, keys::FXVolume);
  if (ks::get(store, keys::FirstRun) == 0) {
    music = 0.5f;
    effects = 1.0f;
    ks::Store::Batch batch(store);
    // The menu's first-run defaults, stored here too when a level is played first: a "FirstRun" without
    // them would read both volumes as 0, and every later run would be silent.
    ks::set(store, keys::SVolume, music);
    ks::set(store, keys::FXVolume, effects);
    ks::set(store, keys::GVolume, 1.0f);
    ks::set(store, keys::FirstRun, 1);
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

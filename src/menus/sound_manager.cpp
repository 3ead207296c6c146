/*
 * Connects the volume sliders, the stored volumes and the two audio sources. At start the
 * first-run defaults are stored if needed; then, in the menu scene only, the sliders are filled
 * from the store, their values are copied to the sources and the change handlers are attached.
 * From then on a slider change goes to its source and back to the store. The music starts in
 * whichever scene this component starts in.
 */
#include "src/menus/sound_manager.h"

#include <cmath>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/slider.h"
#include "src/gameplay/save_keys.h"

namespace {
constexpr int kMenuScene = 1;  // the sliders live only in the menu scene
}  // namespace

SoundManager* SoundManager::Instance() { return ks::SingleInstance<SoundManager>::get(); }

float SoundManager::stored_volume(ks::Store& store, const ks::FloatKey& key, float fallback) {
  // NaN stands for an absent key, because 0 is a real volume. The isnan test is needed since NaN <
  // 0 is false. A stored -0.2 gives the fallback, 1.7 gives 1.
  const float v = store.get_float(key.text, std::numeric_limits<float>::quiet_NaN());
  if (std::isnan(v) || v < 0.0f) {
    ks::set(store, key, fallback);
    return fallback;
  }
  if (v > 1.0f) {
    ks::set(store, key, 1.0f);
    return 1.0f;
  }
  return v;
}

void SoundManager::store_first_run_defaults(ks::Store& store) {
  const ks::Store::Batch batch(store);  // a kill never leaves "FirstRun" without the volumes
  ks::set(store, keys::SVolume, kMusicDefault);
  ks::set(store, keys::FXVolume, kEffectsDefault);
  ks::set(store, keys::GVolume, 1.0f);
  ks::set(store, keys::FirstRun, 1);
}

void SoundManager::on_start() {
  ks::SingleInstance<SoundManager>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  auto& store = engine().store();
  // Must come before the sliders read their volumes below.
  if (ks::get(store, keys::FirstRun) == 0) store_first_run_defaults(store);
  if (engine().scenes().active_build_index() == kMenuScene) {
    if (soundVolume) soundVolume->set_value(stored_volume(store, keys::SVolume, kMusicDefault));
    if (fxVolume) fxVolume->set_value(stored_volume(store, keys::FXVolume, kEffectsDefault));
    // The handlers are not attached yet, so the sources get their volumes here; attaching them
    // later also keeps the filling of the sliders from being written back as a change.
    if (soundsAudio && soundVolume) soundsAudio->set_volume(soundVolume->value());
    if (fxAudio && fxVolume) fxAudio->set_volume(fxVolume->value());
    if (soundVolume)
      soundVolume->on_value_changed.subscribe(this, [this](float) { SoundsVolumeValueCheck(); });
    if (fxVolume) fxVolume->on_value_changed.subscribe(this, [this](float) { FXVolumeValueCheck(); });
  }
  if (ks::AudioSource* music = soundsAudio.get()) {
    music->set_clip(musicClip);
    music->set_loop(true);
    music->play();
  }
}

void SoundManager::SoundsVolumeValueCheck() {
  if (!soundVolume) return;
  const float v = soundVolume->value();
  if (soundsAudio) soundsAudio->set_volume(v);
  ks::set(engine().store(), keys::SVolume, v);
}

void SoundManager::FXVolumeValueCheck() {
  if (!fxVolume) return;
  const float v = fxVolume->value();
  if (fxAudio) fxAudio->set_volume(v);
  ks::set(engine().store(), keys::FXVolume, v);
}

void SoundManager::GMusicVolumeValueCheck() {
  if (fxVolume) ks::set(engine().store(), keys::GVolume, fxVolume->value());
}

void SoundManager::SoundButtonPress() {
  ks::AudioSource* source = fxAudio.get();
  // A click on a missing or inactive source is dropped.
  if (!source || !source->is_active_and_enabled()) return;
  source->set_clip(buttonClickSound);
  source->set_loop(false);
  source->play();
}

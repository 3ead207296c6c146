/*
 * Plays effects through the audio sources set on the live instance. Each request reads the stored
 * SOUND afresh, so a change counts from the next request and does not by itself stop a sound
 * already playing.
 */
#include "src/gameplay/sound_manger.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/single_instance.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"

namespace {
// An unset source is skipped, so a scene may leave out some effects.
void play(const ks::Ref<ks::AudioSource>& source) {
  if (source) source->play();
}
void stop(const ks::Ref<ks::AudioSource>& source) {
  if (source) source->stop();
}
}  // namespace

SoundManger* SoundManger::instance() { return ks::SingleInstance<SoundManger>::get(); }

void SoundManger::on_start() {
  ks::SingleInstance<SoundManger>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

bool SoundManger::sound_on() const {
  const std::string sound = ks::get(engine().store(), keys::SOUND);
  // The match is exact and case-sensitive: "on" would silence the effects just as "OFF" does.
  return sound.empty() || sound == "ON";
}

void SoundManger::EngineSound() {
  if (sound_on()) play(engineSound);
}

void SoundManger::GameOverSound() {
  if (!sound_on()) return;
  play(crackSound);
  play(crowdSound);
  play(hitSound);
  stop(engineSound);
}

void SoundManger::CoinSound() {
  if (sound_on()) play(coinSound);
}

void SoundManger::StarSound() {
  if (!sound_on()) return;
  play(starsSound);
  stop(engineSound);
}

void SoundManger::PlayCheckPointSound() {
  if (sound_on()) play(checkPointSound);
}

void SoundManger::PlayTireLandSound() {
  if (sound_on()) play(tireLandSound);
}

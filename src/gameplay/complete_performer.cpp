/*
 * Claims the single-instance slot on waking, so the static accessor returns the newest performer,
 * and on request starts the effects and sounds found under the listed objects. Empty entries are
 * skipped.
 */
#include "src/gameplay/complete_performer.h"

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/core/single_instance.h"
#include "engine/render/particle_system.h"

CompletePerformer* CompletePerformer::actionPerformer() {
  return ks::SingleInstance<CompletePerformer>::get();
}

void CompletePerformer::on_awake() {
  ks::SingleInstance<CompletePerformer>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
}

void CompletePerformer::ActivateFireWorks() {
  for (const auto& system : finishSystems) {
    if (!system) continue;
    // The object goes active before anything under it is told to play.
    system->set_active(true);
    std::vector<ks::ParticleSystem*> effects;
    system->get_components_in_children(effects);
    // The effects run at the speed they were made with: the particle system has no speed-up setting.
    for (ks::ParticleSystem* effect : effects) effect->play();
    // Like the effects, the sounds get a fresh list for each entry, so none from an earlier entry
    // is started again.
    std::vector<ks::AudioSource*> sounds;
    system->get_components_in_children(sounds);
    for (ks::AudioSource* sound : sounds) {
      sound->set_volume(0.5f);
      sound->play();
    }
  }
}

/*
 * Keeps the respawn state in statics shared by the checkpoints: start picks the bike template, a
 * trigger contact records the point and the score, and Reset builds a new rig from them. The rig
 * reaches Reset through two hooks filled in during static initialization.
 */
#include "src/gameplay/checkpoint.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/motorcycle_controller.h"
#include "src/gameplay/save_keys.h"

KS_STATIC_RESET({
  Checkpoint::lastPoint = {};
  Checkpoint::moto = {};
  Checkpoint::scoreAtLastPoint = 0;
});

namespace {
// The rig respawns at the last checkpoint reached.
[[maybe_unused]] const bool kRespawn = [] {
  Motorcycle_Controller::respawn = {
      .available = [] { return static_cast<bool>(Checkpoint::lastPoint); },
      .at_last_point = [](ks::Engine& engine) { Checkpoint::Reset(engine); },
  };
  return true;
}();
}  // namespace

void Checkpoint::on_start() {
  audioSource = object().get_component<ks::AudioSource>();
  const int bike = ks::get(engine().store(), keys::Bike);
  // A stored bike this scene has no template for rides the first one rather than none.
  if (!motorcyclePrefab.empty()) {
    // The lower bound is tested before the cast, which would turn -1 into a huge index. With 3
    // templates, 2 picks the last, while 3 or -1 picks the first.
    const bool known = bike >= 0 && bike < static_cast<int>(motorcyclePrefab.size());
    moto = motorcyclePrefab[known ? static_cast<std::size_t>(bike) : 0];
  }
}

void Checkpoint::on_trigger_enter(ks::Collider& other) {
  // Repeated contacts with the current point do nothing, but riding back to an earlier point
  // records it again, with the score of that moment.
  if (other.object().tag() != tagToCheck || lastPoint.get() == &object()) return;
  lastPoint = &object();
  for (ks::MeshRenderer* r : {objectToChangeColor.get(), objectToChangeColor2.get()})
    if (r && r->material()) r->material()->color = activatedColor;
  if (audioSource) audioSource->play();
  scoreAtLastPoint = Motorcycle_Controller::score;
}

void Checkpoint::Reset(ks::Engine& engine) {
  ks::SceneObject* point = lastPoint.get();
  if (!point || !moto) return;
  const glm::vec3 at = point->transform().position();
  // With no parent the local position is the world one, and it is set before the template builds
  // on the rig.
  engine.instantiate("Motorcycle", nullptr, [&](ks::SceneObject& rig) {
    rig.transform().local_position = at;
    moto(rig);
  });
  Motorcycle_Controller::score = scoreAtLastPoint;
}

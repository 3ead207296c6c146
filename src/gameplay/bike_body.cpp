/*
 * Freezes and restores a physics body as a pair, with the caller holding the saved state in
 * between.
 */
#include "src/gameplay/bike_body.h"

#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"

BodyState freeze_body(ks::SceneObject& object) {
  auto* body = object.get_component<ks::Rigidbody>();
  if (!body) return {};
  // Must be read before the setters below. A second freeze would return the frozen state, so
  // restore from the first one.
  BodyState was{true, body->is_kinematic(), body->constraints()};
  body->set_kinematic(true);
  body->set_constraints(ks::kFreezeAll);
  return was;
}

void restore_body(ks::SceneObject& object, const BodyState& state) {
  auto* body = object.get_component<ks::Rigidbody>();
  if (!body || !state.valid) return;
  body->set_kinematic(state.kinematic);
  body->set_constraints(state.constraints);
}

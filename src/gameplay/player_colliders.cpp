/*
 * Passes each contact or trigger to a handler that takes the other object, whose tag decides what
 * happens: a hit obstacle is recoloured, and a finish line stops the bike.
 */
#include "src/gameplay/player_colliders.h"

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "src/gameplay/save_keys.h"

void Player_Colliders::on_collision_enter(const ks::Collision& collision) {
  if (collision.collider) OnCollisionEnter(static_cast<ks::Component*>(collision.collider)->object());
}

void Player_Colliders::on_trigger_enter(ks::Collider& other) {
  OnTriggerEnter(static_cast<ks::Component&>(other).object());
}

void Player_Colliders::OnCollisionEnter(ks::SceneObject& other) {
  // Level 6 and below leave obstacles unchanged.
  if (other.tag() != "Fuck" || ks::get(engine().store(), keys::Level) < 7) return;
  // Its own copy of the material, so only the obstacle that was hit turns red.
  if (auto* look = other.get_component<ks::MeshRenderer>()) {
    if (ks::Material* material = look->material()) material->color = {kRed[0], kRed[1], kRed[2], kRed[3]};
  }
}

void Player_Colliders::OnTriggerEnter(ks::SceneObject& other) {
  if (other.tag() != "Finish") return;
  // Looks for the body up the hierarchy; nothing in this class releases it again. The finish
  // object is switched off even when no body is found.
  if (auto* body = object().get_component_in_parent<ks::Rigidbody>()) body->set_kinematic(true);
  other.set_active(false);
}

#include "src/gameplay/dropable_plank.h"

#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"

void DropablePlank::on_start() { rb = object().get_component<ks::Rigidbody>(); }

void DropablePlank::on_collision_enter(const ks::Collision& /*collision*/) { OnCollisionEnter(); }

void DropablePlank::OnCollisionEnter() {
  // A contact during the wait finds the drop pending and does not restart the delay. One after the
  // fall schedules Drop again, which only sets the same two values.
  if (!is_invoking("Drop")) invoke("Drop", kDelay, [this] { Drop(); });
}

void DropablePlank::Drop() {
  if (!rb) return;
  rb->set_use_gravity(true);
  rb->set_kinematic(false);
}

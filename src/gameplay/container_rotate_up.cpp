/*
 * The contact is felt on this object but the animator is looked up on the referenced one; an empty
 * reference or missing animator is skipped.
 */
#include "src/gameplay/container_rotate_up.h"

#include "engine/core/scene_object.h"
#include "src/gameplay/prop_animator.h"

void ContainerRotateUp::on_collision_enter(const ks::Collision& /*collision*/) { OnContact(); }

void ContainerRotateUp::OnContact() {
  if (!ContainerToRotate) return;
  if (auto* animator = ContainerToRotate->get_component<PropAnimator>()) animator->set_bool("IsUp", true);
}

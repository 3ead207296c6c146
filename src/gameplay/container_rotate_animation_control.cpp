/*
 * Any collision raises the flag on this object's own animator, and it stays raised; without an
 * animator the contact does nothing.
 */
#include "src/gameplay/container_rotate_animation_control.h"

#include "engine/core/scene_object.h"
#include "src/gameplay/prop_animator.h"

void ContainerRotateAnimationControl::on_collision_enter(const ks::Collision& /*collision*/) { OnContact(); }

void ContainerRotateAnimationControl::OnContact() {
  if (auto* animator = object().get_component<PropAnimator>()) animator->set_bool("IsRotate", true);
}

/*
 * Ignores what hit it and how hard: any collision sets the flag, and nothing here clears it.
 */
#include "src/gameplay/container_animation.h"

#include "engine/core/scene_object.h"
#include "src/gameplay/prop_animator.h"

void ContainerAnimation::on_collision_enter(const ks::Collision& /*collision*/) { OnContact(); }

void ContainerAnimation::OnContact() {
  if (auto* animator = object().get_component<PropAnimator>()) animator->set_bool("IsDown", true);
}

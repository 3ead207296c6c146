/*
 * Treats trigger and solid contacts alike; the first one uses up the only chance to play, even if
 * no ramp or animator is found then.
 */
#include "src/gameplay/ramp_down_animator_control.h"

#include "engine/core/scene_object.h"
#include "src/gameplay/prop_animator.h"

void RampDownAnimatorControl::on_trigger_enter(ks::Collider& /*other*/) { OnContact(); }

void RampDownAnimatorControl::on_collision_enter(const ks::Collision& /*collision*/) { OnContact(); }

void RampDownAnimatorControl::OnContact() {
  if (count == 0 && rampDown) {
    if (auto* animator = rampDown->get_component<PropAnimator>()) animator->play();
  }
  ++count;
}

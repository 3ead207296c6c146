/*
 * Passes each trigger entry to the animator as a trigger parameter, not a bool, so nothing needs
 * resetting between passes.
 */
#include "src/gameplay/ramp_rotate_reset.h"

#include "engine/core/scene_object.h"
#include "src/gameplay/prop_animator.h"

void RampRotateReset::on_start() {
  if (!Anim) Anim = object().get_component_in_children<PropAnimator>(true);
}

void RampRotateReset::on_trigger_enter(ks::Collider& /*other*/) { OnContact(); }

void RampRotateReset::OnContact() {
  if (Anim) Anim->set_trigger("Start");
}

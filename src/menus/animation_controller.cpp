/*
 * Turns the menu's navigation calls into named moves on the camera rig's animator. It keeps no
 * record of the current view, so nothing here checks that a move starts from the view on show.
 */
#include "src/menus/animation_controller.h"

#include "engine/core/single_instance.h"
#include "src/menus/camera_move_animator.h"

AnimationController* AnimationController::Instance() {
  return ks::SingleInstance<AnimationController>::get();
}

void AnimationController::on_awake() {
  ks::SingleInstance<AnimationController>::claim(*this, ks::InstancePolicy::ReplaceWithNew);
  // Clears all four flags at wake; with no animator set, this and the later moves do nothing.
  if (CameraMoveAnimator* a = garageAnimator.get())
    for (const char* flag : {"main", "grg", "level", "lvlgrg"}) a->set_bool(flag, false);
}

void AnimationController::play(const char* move) {
  if (CameraMoveAnimator* a = garageAnimator.get()) a->play(move, kSpeed);
}

void AnimationController::GoToGarage() { play("MainToGarage"); }
void AnimationController::BackToMain() { play("GarageToMain"); }
void AnimationController::GoToLevels() { play("GarageToLevels"); }
void AnimationController::BackToGarage() { play("LevelsToGarage"); }

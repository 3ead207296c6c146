#pragma once
// The menu camera's moves between the main view, the garage and the level grid, played at half speed.
#include "engine/core/component.h"
#include "engine/core/handle.h"

class CameraMoveAnimator;

class AnimationController : public ks::Component {
 public:
  KS_COMPONENT(AnimationController)

  static constexpr float kSpeed = 0.5f;

  /// The controller of the current menu, or null.
  static AnimationController* Instance();

  /// The camera rig's animator, set in the scene.
  ks::Ref<CameraMoveAnimator> garageAnimator;

  void GoToGarage();    // "MainToGarage"
  void BackToMain();    // "GarageToMain"
  void GoToLevels();    // "GarageToLevels"
  void BackToGarage();  // "LevelsToGarage"

 protected:
  void on_awake() override;

 private:
  void play(const char* move);
};

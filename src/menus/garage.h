#pragma once
// The garage camera's orbit: every frame it turns its object 0.5 degrees about the vertical axis through
// the turntable (a step per frame, so the orbit follows the frame rate).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
class SceneObject;
}

class Garage : public ks::Component {
 public:
  KS_COMPONENT(Garage)

  static constexpr float kDegreesPerFrame = 0.5f;

  /// The point orbited; when not set, the object tagged "Player" at start.
  ks::Ref<ks::SceneObject> playerCar;
  /// Where the orbit stands when the garage opens (degrees about the vertical, 0 = behind the bike): a
  /// three-quarter view of the bike's side and front.
  float openingYaw = 125.0f;

  /// Turns the orbit to openingYaw at once, so the garage never opens on the bike's back.
  void ShowFromTheSide();

 protected:
  void on_start() override;
  void on_update() override;
};

#pragma once
// On the bike's body (the object with its physics body, so it hears the frame's and the wheels' contacts,
// each once): obstacles tagged "Fuck" turn red when hit, from level 7 on; a "Finish" trigger holds the bike
// and is switched off.
#include "engine/core/component.h"

class Player_Colliders : public ks::Component {
 public:
  KS_COMPONENT(Player_Colliders)

  /// The obstacle colour after a hit.
  static constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

  void OnCollisionEnter(ks::SceneObject& other);
  void OnTriggerEnter(ks::SceneObject& other);

 protected:
  void on_collision_enter(const ks::Collision& collision) override;
  void on_trigger_enter(ks::Collider& other) override;
};

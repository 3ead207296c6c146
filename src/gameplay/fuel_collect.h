#pragma once
// A fuel can: spins about the world's up axis and vanishes when the player takes it. The refill itself is
// the bike's (PlayerController).
#include "engine/core/component.h"

class FuelCollect : public ks::Component {
 public:
  KS_COMPONENT(FuelCollect)

  float speed = 500.0f;  // degrees per second
  int ktnaFuel = 1;      // not read

  void OnTriggerEnter(ks::SceneObject& other);

 protected:
  void on_update() override;
  void on_trigger_enter(ks::Collider& other) override;
};

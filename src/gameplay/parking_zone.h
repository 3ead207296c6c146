#pragma once
// A parking zone of a level: while the bike is inside, its ParkingDetector fills the parking bar; when
// the bike has wholly left, the detector's exit rule applies. A zone that `wins` ends the level in a win
// when the bar is full.
#include "engine/core/component.h"
#include "engine/core/handle.h"

class ParkingDetector;

class ParkingZone : public ks::Component {
 public:
  KS_COMPONENT(ParkingZone)

  /// On a child without a collider, so that only this zone decides when the bike is in.
  ks::Ref<ParkingDetector> detector;
  bool wins = false;

  void OnTriggerEnter(ks::SceneObject& other);
  void OnTriggerExit(ks::SceneObject& other);

 protected:
  void on_trigger_enter(ks::Collider& other) override;
  void on_trigger_exit(ks::Collider& other) override;
  void on_update() override;

 private:
  int inside_ = 0;  // the bike's colliders in the zone: each one enters and leaves on its own
  bool won_ = false;
};

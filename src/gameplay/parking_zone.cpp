/*
 * Counts the player's colliders in the zone to switch the detector on and off, and polls its
 * progress for the win.
 */
#include "src/gameplay/parking_zone.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "src/gameplay/game_manager2.h"
#include "src/gameplay/parking_detector.h"

void ParkingZone::on_trigger_enter(ks::Collider& other) {
  OnTriggerEnter(static_cast<ks::Component&>(other).object());
}

void ParkingZone::on_trigger_exit(ks::Collider& other) {
  OnTriggerExit(static_cast<ks::Component&>(other).object());
}

void ParkingZone::OnTriggerEnter(ks::SceneObject& other) {
  if (other.tag() != "Player") return;
  // With two colliders, the count goes 0, 1, 2 and back; only the first entry and last exit act.
  if (inside_++ == 0 && detector) detector->set_enabled(true);
}

void ParkingZone::OnTriggerExit(ks::SceneObject& other) {
  if (other.tag() != "Player" || inside_ == 0) return;
  if (--inside_ > 0 || !detector) return;
  // The exit rule hides the bar before updates stop.
  detector->OnTriggerExit(other);
  detector->set_enabled(false);
}

void ParkingZone::on_update() {
  if (!wins || won_ || !detector || !detector->enabled() || detector->progress() < 1.0f) return;
  won_ = true;
  if (GameManager2* run = GameManager2::Instance()) run->FireWorks();
}

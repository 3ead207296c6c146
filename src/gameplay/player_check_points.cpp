/*
 * Gathers the checkpoint objects into a list and walks it with the index i, which moves forward
 * one place per touch. LevelOn must run first: with an empty list, touches are ignored.
 */
#include "src/gameplay/player_check_points.h"

#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"

void PlayerCheckPoints::LevelOn() { GetAllCheckpoints(); }

void PlayerCheckPoints::GetAllCheckpoints() {
  CPs = engine().find_object("CheckPoints");
  TotalCheckPoints = CPs ? static_cast<int>(CPs->child_count()) : 0;
  CheckPoints.assign(static_cast<std::size_t>(TotalCheckPoints), {});
  GetCheckPointsAdded();
}

void PlayerCheckPoints::GetCheckPointsAdded() {
  if (!CPs) return;
  for (std::size_t k = 0; k < CheckPoints.size() && k < CPs->child_count(); ++k)
    CheckPoints[k] = CPs->child(k);
}

// Rewinds the chain but leaves counter as it is.
void PlayerCheckPoints::ResetCheckPoints() {
  for (auto& point : CheckPoints)
    if (point) point->set_active(false);
  if (!CheckPoints.empty() && CheckPoints.front()) CheckPoints.front()->set_active(true);
  i = 0;
}

void PlayerCheckPoints::on_trigger_enter(ks::Collider& other) {
  OnTriggerEnter(static_cast<ks::Component&>(other).object());
}

void PlayerCheckPoints::OnTriggerEnter(ks::SceneObject& other) {
  // A point already switched off is ignored, so a second collider touching it can't take it twice.
  if (other.tag() != "point" || !other.active_in_hierarchy()) return;
  if (i >= static_cast<int>(CheckPoints.size())) return;  // the whole chain is taken
  other.set_active(false);
  counter += 1.0f;
  if (auto& current = CheckPoints[static_cast<std::size_t>(i)]) current->set_active(false);
  ++i;
  // With three points, the third touch makes i 3: nothing more is shown, and later touches stop at
  // the size check until ResetCheckPoints.
  if (i < TotalCheckPoints && CheckPoints[static_cast<std::size_t>(i)])
    CheckPoints[static_cast<std::size_t>(i)]->set_active(true);
  onCheckPoint.invoke();
}

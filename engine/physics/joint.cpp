/*
 * Joint settings live on the component, while the Bullet constraint belongs to the world and is
 * looked up on demand. Enabling hands the joint to the engine's world; disabling or destroying it
 * takes it out. A non-null world_ marks membership, so setters called outside the world only store
 * values for the next time the joint is added.
 */
#include "engine/physics/joint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "engine/physics/world_impl.h"

namespace ks {

Joint::~Joint() {
  if (world_) world_->impl().remove_joint(*this);
}

void Joint::on_enable() {
  // A broken joint waiting for destruction must not get a new constraint if it is enabled again.
  if (!broken_) PhysicsWorld::of(engine()).impl().add_joint(*this);
}

void Joint::on_disable() {
  if (world_) world_->impl().remove_joint(*this);
}

Rigidbody* Joint::connected_body() const { return connected_.get(); }

void Joint::set_connected_body(Rigidbody* body) {
  connected_ = body;
  frames_changed();
}

void Joint::set_anchor(const glm::vec3& local) {
  anchor_ = local;
  frames_changed();
}

void Joint::set_axis(const glm::vec3& local) {
  axis_ = local;
  frames_changed();
}

void Joint::set_auto_configure_connected_anchor(bool automatic) {
  auto_connected_ = automatic;
  frames_changed();
}

void Joint::set_connected_anchor(const glm::vec3& anchor) {
  connected_anchor_ = anchor;
  auto_connected_ = false;
  frames_changed();
}

void Joint::set_break_force(float force) { break_force_ = force; }
void Joint::set_break_torque(float torque) { break_torque_ = torque; }

void Joint::set_enable_collision(bool enable) {
  enable_collision_ = enable;
  frames_changed();
}

bool Joint::is_built() const { return constraint() != nullptr; }

// The result need only avoid being parallel to the axis. Axis (0, 2, 0) normalises to y = 1 and
// gives X, while (0.6, 0.8, 0) still gives Y. An axis of almost no length counts as X, which
// avoids dividing by zero.
glm::vec3 Joint::secondary_axis() const {
  // Any direction across the axis will do for joints that do not care.
  const glm::vec3 a = glm::length(axis_) > 1e-6f ? glm::normalize(axis_) : glm::vec3(1, 0, 0);
  return std::abs(a.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
}

void Joint::settings_changed() {
  if (world_) world_->impl().joint_settings_changed(*this);
}

// Outside the world there is no constraint to rebuild, so the captured frame is dropped and cannot
// outlive the settings it was taken from.
void Joint::frames_changed() {
  if (world_)
    world_->impl().joint_frames_changed(*this);
  else
    frame_captured_ = false;
}

btGeneric6DofSpring2Constraint* Joint::constraint() const {
  return world_ ? world_->impl().joint_constraint(*this) : nullptr;
}

}  // namespace ks

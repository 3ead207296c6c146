/*
 * Leaves one angular axis of Bullet's six-axis constraint to turn and locks the other five. The
 * setters store a value and call settings_changed(); configure() writes limits, motor and spring
 * to the constraint, converting degrees to radians. angle() reads the turn back with the same sign
 * flip.
 */
#include "engine/physics/hinge_joint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <glm/gtc/constants.hpp>

namespace ks {

namespace {
// Angular X is the hinge axis. Bullet measures the connected body's turn relative to ours, so every angle
// and speed crosses over with its sign flipped.
constexpr int kTurn = 3;
}  // namespace

void HingeJoint::set_use_limits(bool use) {
  use_limits_ = use;
  settings_changed();
}
void HingeJoint::set_limits(const JointLimits& limits) {
  limits_ = limits;
  settings_changed();
}
void HingeJoint::set_use_motor(bool use) {
  use_motor_ = use;
  settings_changed();
}
void HingeJoint::set_motor(const JointMotor& motor) {
  motor_ = motor;
  settings_changed();
}
void HingeJoint::set_use_spring(bool use) {
  use_spring_ = use;
  settings_changed();
}
void HingeJoint::set_spring(const JointSpring& spring) {
  spring_ = spring;
  settings_changed();
}

float HingeJoint::angle() const {
  btGeneric6DofSpring2Constraint* c = constraint();
  if (!c) return 0.0f;
  // The constraint caches its angles, so they are recomputed from the bodies' current poses before
  // reading. getAngle() counts angular axes from 0, unlike kTurn.
  c->calculateTransforms();
  return -glm::degrees(static_cast<float>(c->getAngle(0)));
}

void HingeJoint::configure(btGeneric6DofSpring2Constraint& c) const {
  for (int i = 0; i < 3; ++i) c.setLimit(i, 0, 0);
  c.setLimit(4, 0, 0);
  c.setLimit(5, 0, 0);
  if (use_limits_) {
    const float lo = glm::radians(std::min(limits_.min, limits_.max));
    const float hi = glm::radians(std::max(limits_.min, limits_.max));
    // The reversed setter negates and swaps the ends: limits of -10 to 90 degrees reach Bullet as
    // -90 to 10.
    c.setLimitReversed(kTurn, lo, hi);
  } else {
    c.setLimit(kTurn, 1, -1);  // lower above upper: free
  }
  // Called even when the motor is off, so that switching it off clears the flag on an existing
  // constraint.
  c.enableMotor(kTurn, use_motor_);
  if (use_motor_) {
    // A target of 90 degrees per second becomes about -1.57 radians per second.
    c.setTargetVelocity(kTurn, -glm::radians(motor_.target_velocity));
    c.setMaxMotorForce(kTurn, motor_.force);
  }
  c.enableSpring(kTurn, use_spring_);
  if (use_spring_) {
    c.setStiffness(kTurn, spring_.spring);
    c.setDamping(kTurn, spring_.damper);
    c.setEquilibriumPoint(kTurn, -glm::radians(spring_.target_position));
  }
}

}  // namespace ks

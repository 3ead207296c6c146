/*
 * Maps per-axis settings onto Bullet's six-axis constraint, where indices 0 to 2 are linear and 3
 * to 5 angular. configure() writes the limits, and the setters behind them call
 * settings_changed(). Drives take another path: before_step() reads them and the target on each
 * call and turns them into forces on the two bodies.
 */
#include "engine/physics/configurable_joint.h"

#include <algorithm>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/assert.h"
#include "engine/physics/world_impl.h"

namespace ks {

namespace {
void check_axis(int axis) { KS_ASSERT(axis >= 0 && axis < 3, "joint axis is 0, 1 or 2"); }
}  // namespace

void ConfigurableJoint::set_secondary_axis(const glm::vec3& local) {
  secondary_axis_ = local;
  frames_changed();
}

void ConfigurableJoint::set_linear_motion(int axis, JointMotion motion) {
  check_axis(axis);
  linear_[axis] = motion;
  settings_changed();
}

void ConfigurableJoint::set_angular_motion(int axis, JointMotion motion) {
  check_axis(axis);
  angular_[axis] = motion;
  settings_changed();
}

void ConfigurableJoint::set_linear_limit(float distance) {
  linear_limit_ = std::max(distance, 0.0f);
  settings_changed();
}

void ConfigurableJoint::set_angular_limit(int axis, const JointLimits& limits) {
  check_axis(axis);
  angular_limit_[axis] = limits;
  settings_changed();
}

// Needs no settings_changed(): before_step() picks up the new drive on its next call, and
// configure() does not use it.
void ConfigurableJoint::set_drive(int axis, const JointDrive& drive) {
  check_axis(axis);
  drive_[axis] = drive;
}

void ConfigurableJoint::set_target_position(const glm::vec3& target) { target_position_ = target; }

void ConfigurableJoint::configure(btGeneric6DofSpring2Constraint& c) const {
  for (int i = 0; i < 3; ++i) {
    switch (linear_[i]) {
      case JointMotion::Locked:
        c.setLimit(i, 0, 0);
        break;
      case JointMotion::Limited:
        // Each axis is limited on its own, so two axes limited to 1 still allow a corner about
        // 1.41 away.
        c.setLimit(i, -linear_limit_, linear_limit_);
        break;
      case JointMotion::Free:
        // Bullet takes a lower limit above the upper one as no limit.
        c.setLimit(i, 1, -1);
        break;
    }
    // Angular Y is the middle of the Euler decomposition: it cannot pass +-90 degrees.
    const float reach = i == 1 ? glm::half_pi<float>() - 0.01f : glm::pi<float>();
    switch (angular_[i]) {
      case JointMotion::Locked:
        c.setLimit(3 + i, 0, 0);
        break;
      case JointMotion::Limited: {
        // Sorted, so min and max may come in either order. The clamp to reach then cuts a Y limit
        // of 120 degrees to about 89.4.
        const float lo = glm::radians(std::min(angular_limit_[i].min, angular_limit_[i].max));
        const float hi = glm::radians(std::max(angular_limit_[i].min, angular_limit_[i].max));
        // Bullet measures the connected body's turn relative to ours: the reversed setter flips it back.
        c.setLimitReversed(3 + i, std::max(lo, -reach), std::min(hi, reach));
        break;
      }
      case JointMotion::Free:
        if (i == 1)
          c.setLimit(3 + i, -reach, reach);
        else
          c.setLimit(3 + i, 1, -1);
        break;
    }
  }
}

void ConfigurableJoint::before_step(btGeneric6DofSpring2Constraint& c, float dt) {
  // The drive is a clamped spring-damper on the anchor's offset in the connected frame, applied as forces
  // on both bodies; Bullet's springs have no force cap.
  bool any = false;
  for (int i = 0; i < 3; ++i)
    any |= linear_[i] != JointMotion::Locked && (drive_[i].spring > 0 || drive_[i].damper > 0);
  if (!any) return;
  btRigidBody& a = c.getRigidBodyA();
  btRigidBody& b = c.getRigidBodyB();
  const btTransform frame_a = a.getCenterOfMassTransform() * c.getFrameOffsetA();
  const btVector3 anchor_b = b.getCenterOfMassTransform() * c.getFrameOffsetB().getOrigin();
  const btMatrix3x3& basis = frame_a.getBasis();
  // A rotation's transpose is its inverse, so this turns the world offset into the joint frame,
  // whose axes index linear_ and drive_.
  const btVector3 offset = basis.transpose() * (anchor_b - frame_a.getOrigin());
  // Both velocities are taken at the same world point, so the bodies' spin counts as well as their
  // travel.
  const btVector3 rel_velocity =
      basis.transpose() * (b.getVelocityInLocalPoint(anchor_b - b.getCenterOfMassPosition()) -
                           a.getVelocityInLocalPoint(anchor_b - a.getCenterOfMassPosition()));
  btVector3 local(0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    if (linear_[i] == JointMotion::Locked) continue;
    const JointDrive& d = drive_[i];
    // With spring 100, damper 10, target 0, offset 0.2 and speed 1 this gives -20 - 10 = -30; a
    // maximum force of 20 cuts it to -20.
    const float f = d.spring * (target_position_[i] - static_cast<float>(offset[i])) -
                    d.damper * static_cast<float>(rel_velocity[i]);
    local[i] = std::clamp(f, -d.maximum_force, d.maximum_force);
  }
  // Leaving before the activate() calls means a joint resting on its target does not keep its
  // bodies awake.
  if (local.fuzzyZero()) return;
  const btVector3 force = basis * local;
  physics_detail::apply_force_at(b, force, anchor_b - b.getCenterOfMassPosition(), dt);
  if (!a.isStaticOrKinematicObject())
    physics_detail::apply_force_at(a, -force, anchor_b - a.getCenterOfMassPosition(), dt);
  // A sleeping body would not respond to the force, so both are woken.
  b.activate(true);
  a.activate(true);
}

}  // namespace ks

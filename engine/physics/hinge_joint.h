#pragma once
// Turns about one axis through the anchor: optional angle limits, a motor and a spring toward a target
// angle. The angle is this body's rotation about the axis relative to the connected body (right-handed), in
// degrees, zero where the joint was made.
#include "engine/physics/joint.h"

namespace ks {

class HingeJoint final : public Joint {
 public:
  KS_COMPONENT(HingeJoint)

  [[nodiscard]] bool use_limits() const { return use_limits_; }
  void set_use_limits(bool use);
  [[nodiscard]] const JointLimits& limits() const { return limits_; }
  void set_limits(const JointLimits& limits);
  [[nodiscard]] bool use_motor() const { return use_motor_; }
  void set_use_motor(bool use);
  [[nodiscard]] const JointMotor& motor() const { return motor_; }
  void set_motor(const JointMotor& motor);
  [[nodiscard]] bool use_spring() const { return use_spring_; }
  void set_use_spring(bool use);
  [[nodiscard]] const JointSpring& spring() const { return spring_; }
  void set_spring(const JointSpring& spring);

  /// The current angle in degrees (0 when not built).
  [[nodiscard]] float angle() const;

  void configure(btGeneric6DofSpring2Constraint& constraint) const override;

 private:
  JointLimits limits_;
  JointMotor motor_;
  JointSpring spring_;
  bool use_limits_ = false;
  bool use_motor_ = false;
  bool use_spring_ = false;
};

}  // namespace ks

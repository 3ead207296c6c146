#pragma once
// A joint with each of its six axes locked, limited or free (all free to begin with). The axes are the
// joint's frame: X along axis(), Y along secondary_axis(), Z their cross product. A target-position drive
// pulls the anchor toward target_position (an offset from the connected anchor, in the joint frame) on every
// linear axis that is not locked, with a spring, a damper and a force cap.
#include "engine/physics/joint.h"

namespace ks {

enum class JointMotion : std::uint8_t { Locked, Limited, Free };

struct JointDrive {
  float spring = 0.0f;  // newtons per metre from the target
  float damper = 0.0f;  // newtons per metre per second
  float maximum_force = std::numeric_limits<float>::infinity();
};

class ConfigurableJoint final : public Joint {
 public:
  KS_COMPONENT(ConfigurableJoint)

  enum Axis : std::uint8_t { kX = 0, kY = 1, kZ = 2 };

  [[nodiscard]] glm::vec3 secondary_axis() const override { return secondary_axis_; }
  void set_secondary_axis(const glm::vec3& local);

  [[nodiscard]] JointMotion linear_motion(int axis) const { return linear_[axis]; }
  void set_linear_motion(int axis, JointMotion motion);
  [[nodiscard]] JointMotion angular_motion(int axis) const { return angular_[axis]; }
  /// Angular Y cannot turn past +-90 degrees even when free.
  void set_angular_motion(int axis, JointMotion motion);
  /// How far limited linear axes may move from the connected anchor (metres).
  [[nodiscard]] float linear_limit() const { return linear_limit_; }
  void set_linear_limit(float distance);
  /// Limits of the limited angular axes, in degrees.
  [[nodiscard]] const JointLimits& angular_limit(int axis) const { return angular_limit_[axis]; }
  void set_angular_limit(int axis, const JointLimits& limits);

  [[nodiscard]] const JointDrive& drive(int axis) const { return drive_[axis]; }
  void set_drive(int axis, const JointDrive& drive);
  [[nodiscard]] const glm::vec3& target_position() const { return target_position_; }
  void set_target_position(const glm::vec3& target);

  void configure(btGeneric6DofSpring2Constraint& constraint) const override;
  void before_step(btGeneric6DofSpring2Constraint& constraint, float dt) override;

 private:
  glm::vec3 secondary_axis_{0.0f, 1.0f, 0.0f};
  JointMotion linear_[3] = {JointMotion::Free, JointMotion::Free, JointMotion::Free};
  JointMotion angular_[3] = {JointMotion::Free, JointMotion::Free, JointMotion::Free};
  float linear_limit_ = 0.0f;
  JointLimits angular_limit_[3];
  JointDrive drive_[3];
  glm::vec3 target_position_{0.0f};
};

}  // namespace ks

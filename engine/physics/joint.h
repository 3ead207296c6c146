#pragma once
// The base of the joints: ties the Rigidbody on this object to a connected body (or to the world when there
// is none) at an anchor. The constraint exists while the joint is enabled and both bodies are in the world;
// disabling or destroying the joint, or removing either body, removes it at once.
//
// A joint whose constraint force exceeds break_force (or torque about the anchor exceeds break_torque)
// breaks: the constraint goes, on_joint_break fires with the force, and the joint is destroyed at the end of
// the frame.
#include <cstdint>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"

class btGeneric6DofSpring2Constraint;

namespace ks {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
class WorldImpl;
}

class Joint : public Component {
 public:
  ~Joint() override;

  [[nodiscard]] Rigidbody* connected_body() const;
  /// Null ties the body to the world.
  void set_connected_body(Rigidbody* body);
  /// Where the joint sits, in this object's local space.
  [[nodiscard]] const glm::vec3& anchor() const { return anchor_; }
  void set_anchor(const glm::vec3& local);
  /// The joint's main axis, in this object's local space (a hinge turns about it).
  [[nodiscard]] const glm::vec3& axis() const { return axis_; }
  void set_axis(const glm::vec3& local);
  /// When set (the default) the connected anchor is taken where the anchor is when the joint is first made,
  /// so the bodies keep their relative pose.
  [[nodiscard]] bool auto_configure_connected_anchor() const { return auto_connected_; }
  void set_auto_configure_connected_anchor(bool automatic);
  /// In the connected body's object space (world space without a connected body).
  [[nodiscard]] const glm::vec3& connected_anchor() const { return connected_anchor_; }
  void set_connected_anchor(const glm::vec3& anchor);
  [[nodiscard]] float break_force() const { return break_force_; }
  void set_break_force(float force);
  [[nodiscard]] float break_torque() const { return break_torque_; }
  void set_break_torque(float torque);
  /// Whether the two jointed bodies collide with each other (off by default).
  [[nodiscard]] bool enable_collision() const { return enable_collision_; }
  void set_enable_collision(bool enable);

  /// The force and torque (about the anchor) the joint applied to this body in the last step.
  [[nodiscard]] glm::vec3 current_force() const { return current_force_; }
  [[nodiscard]] glm::vec3 current_torque() const { return current_torque_; }
  [[nodiscard]] bool is_broken() const { return broken_; }
  /// True while the Bullet constraint exists.
  [[nodiscard]] bool is_built() const;

  /// Fires once, with the force magnitude, when the joint breaks.
  Event<float> on_joint_break;

  // --- used by the world ---
  /// Sets limits, motors and springs on the constraint. The constraint's frames have the joint's axis as X
  /// and secondary_axis() as Y; index 0..2 are linear, 3..5 angular.
  virtual void configure(btGeneric6DofSpring2Constraint& constraint) const = 0;
  /// Called before each step while built; drives that Bullet does not provide apply their forces here.
  virtual void before_step(btGeneric6DofSpring2Constraint& /*constraint*/, float /*dt*/) {}
  /// The joint frame's second axis in this object's space; made perpendicular to axis().
  [[nodiscard]] virtual glm::vec3 secondary_axis() const;

 protected:
  void on_enable() override;
  void on_disable() override;
  /// Derived classes call these: limits or motors changed (applied at once), or the frames changed (the
  /// constraint is rebuilt before the next step).
  void settings_changed();
  void frames_changed();
  /// The live constraint, or null.
  [[nodiscard]] btGeneric6DofSpring2Constraint* constraint() const;

 private:
  friend class physics_detail::WorldImpl;

  Ref<Rigidbody> connected_;
  glm::vec3 anchor_{0.0f};
  glm::vec3 axis_{1.0f, 0.0f, 0.0f};
  glm::vec3 connected_anchor_{0.0f};
  float break_force_ = std::numeric_limits<float>::infinity();
  float break_torque_ = std::numeric_limits<float>::infinity();
  bool auto_connected_ = true;
  bool enable_collision_ = false;
  bool broken_ = false;

  // The connected side's frame, captured when the joint is first made, relative to the connected object
  // (to the world without one); kept across rebuilds so the joint never jumps.
  bool frame_captured_ = false;
  glm::vec3 captured_position_{0.0f};
  glm::quat captured_rotation_{1.0f, 0.0f, 0.0f, 0.0f};

  glm::vec3 current_force_{0.0f};
  glm::vec3 current_torque_{0.0f};

  PhysicsWorld* world_ = nullptr;
  std::uint32_t slot_ = UINT32_MAX;
};

/// Angles in degrees.
struct JointLimits {
  float min = 0.0f;
  float max = 0.0f;
};

struct JointMotor {
  float target_velocity = 0.0f;  // degrees per second
  float force = 0.0f;            // the most torque the motor may use
};

struct JointSpring {
  float spring = 0.0f;           // torque per radian away from the target
  float damper = 0.0f;           // torque per radian per second
  float target_position = 0.0f;  // degrees
};

}  // namespace ks

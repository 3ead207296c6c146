#pragma once
// A body Bullet moves: built from the colliders on its object and its children (down to any child with a
// Rigidbody of its own). It joins the world when enabled on an active object and leaves it when disabled or
// destroyed; its colliders then become static or belong to the next body up the hierarchy.
//
// Settings may be changed at any time; they are kept while the body is out of the world. Forces added while
// it is out of the world are dropped. Positions are world space; angular quantities are in radians.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

class btRigidBody;

namespace ks {

class PhysicsWorld;
namespace physics_detail {
class WorldImpl;
}

enum class ForceMode : std::uint8_t {
  Force,           // newtons, applied over the next step (mass matters)
  Acceleration,    // m/s^2 over the next step (mass does not matter)
  Impulse,         // N*s, at once (mass matters)
  VelocityChange,  // m/s, at once (mass does not matter)
};

/// Freeze flags: a frozen axis keeps its world position or rotation whatever acts on the body.
enum RigidbodyConstraints : std::uint8_t {
  kFreezeNone = 0,
  kFreezePositionX = 1,
  kFreezePositionY = 2,
  kFreezePositionZ = 4,
  kFreezeRotationX = 8,
  kFreezeRotationY = 16,
  kFreezeRotationZ = 32,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public Component {
 public:
  KS_COMPONENT(Rigidbody)
  Rigidbody() = default;
  ~Rigidbody() override;

  [[nodiscard]] float mass() const { return mass_; }
  /// Masses at or below zero are a programmer's mistake.
  void set_mass(float mass);
  [[nodiscard]] bool is_kinematic() const { return kinematic_; }
  /// A kinematic body is moved only by code (move_position, or its transform) and pushes dynamic bodies.
  void set_kinematic(bool kinematic);
  [[nodiscard]] bool use_gravity() const { return use_gravity_; }
  void set_use_gravity(bool use);
  /// Linear drag: each step velocity is divided by (1 + drag * dt).
  [[nodiscard]] float drag() const { return drag_; }
  void set_drag(float drag);
  [[nodiscard]] float angular_drag() const { return angular_drag_; }
  void set_angular_drag(float drag);
  [[nodiscard]] std::uint8_t constraints() const { return constraints_; }
  /// Freezing an axis also stops its current motion.
  void set_constraints(std::uint8_t flags);
  /// Each step the angular speed is clamped to this (radians per second).
  [[nodiscard]] float max_angular_velocity() const { return max_angular_velocity_; }
  void set_max_angular_velocity(float radians_per_second);

  [[nodiscard]] glm::vec3 velocity() const;
  void set_velocity(const glm::vec3& velocity);
  [[nodiscard]] glm::vec3 angular_velocity() const;
  void set_angular_velocity(const glm::vec3& velocity);
  /// Velocity of the body at a world point.
  [[nodiscard]] glm::vec3 point_velocity(const glm::vec3& world_point) const;

  void add_force(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void add_torque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  /// A force at a world point: adds the torque about the centre of mass too.
  void add_force_at_position(const glm::vec3& force, const glm::vec3& position,
                             ForceMode mode = ForceMode::Force);

  /// Centre of mass in the object's local frame (unscaled). By default the volume-weighted centre of the
  /// solid colliders; setting it fixes it until reset.
  [[nodiscard]] glm::vec3 center_of_mass() const { return center_of_mass_; }
  void set_center_of_mass(const glm::vec3& local);
  void reset_center_of_mass();
  [[nodiscard]] glm::vec3 world_center_of_mass() const;

  /// The body's pose as the last step left it (the object's pose when out of the world).
  [[nodiscard]] glm::vec3 position() const;
  [[nodiscard]] glm::quat rotation() const;
  /// Kinematic bodies travel to the target during the next step (dynamic bodies they push feel the speed);
  /// dynamic bodies are placed there before the next step.
  void move_position(const glm::vec3& position);
  void move_rotation(const glm::quat& rotation);

  [[nodiscard]] bool is_sleeping() const;
  void sleep();
  void wake_up();

  /// True while the body is in a world.
  [[nodiscard]] bool in_world() const { return body_ != nullptr; }

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  friend class physics_detail::WorldImpl;

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angular_drag_ = 0.05f;
  float max_angular_velocity_ = 7.0f;
  glm::vec3 velocity_{0.0f};  // kept while out of the world
  glm::vec3 angular_velocity_{0.0f};
  glm::vec3 center_of_mass_{0.0f};
  bool center_of_mass_set_ = false;
  bool kinematic_ = false;
  bool use_gravity_ = true;
  std::uint8_t constraints_ = kFreezeNone;

  PhysicsWorld* world_ = nullptr;
  btRigidBody* body_ = nullptr;
  std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace ks

#pragma once
// The physics world: a Bullet dynamics world run as the engine's physics stage and owned as an engine
// service. Each fixed step it pushes bodies moved by code into Bullet, steps once, writes the dynamic bodies
// back to their scene objects and then delivers trigger and collision enter/exit events.
//
// Bodies, colliders and joints are components (Rigidbody, BoxCollider, ..., HingeJoint); they join the world
// when they become enabled on an active object and leave it when disabled or destroyed. The world owns every
// Bullet object; components reach theirs through slot numbers the world checks.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/physics/collision.h"

class btDiscreteDynamicsWorld;

namespace ks {

class Collider;
class Rigidbody;

namespace physics_detail {
class WorldImpl;
}

inline constexpr int kLayerCount = 32;
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  /// Valid until the collider's object is destroyed; keep a Ref to hold on.
  Collider* collider = nullptr;
  /// The collider's attached body; null for a static collider.
  Rigidbody* body = nullptr;
};

class PhysicsWorld final : public FrameStage {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The engine's world, installed on first use.
  static PhysicsWorld& of(Engine& engine);

  /// One fixed step of `dt` seconds, then the step's contact and joint-break events. Handlers may create,
  /// destroy, enable or disable anything; changes they make to the world take effect for the next step.
  void run(float dt) override;

  [[nodiscard]] glm::vec3 gravity() const;
  void set_gravity(const glm::vec3& gravity);

  /// Whether colliders on layers `a` and `b` (0..31) touch and trigger each other. All pairs do by default.
  void set_layer_collision(int a, int b, bool collide);
  [[nodiscard]] bool layers_collide(int a, int b) const;
  /// Stops (or restores) contacts and trigger events between two colliders, for as long as both exist.
  void ignore_collision(Collider& a, Collider& b, bool ignore = true);
  [[nodiscard]] bool is_collision_ignored(const Collider& a, const Collider& b) const;

  /// The nearest collider hit by the ray from `origin` along `direction` within `max_distance`, on a layer in
  /// `layer_mask`. Triggers are skipped unless `include_triggers`. The world is seen as the last step left
  /// it, plus anything added since. A zero direction hits nothing; a ray starting inside a collider does not
  /// hit that collider. Boxes, spheres and capsules are intersected exactly, whatever their size.
  [[nodiscard]] std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                  float max_distance = std::numeric_limits<float>::infinity(),
                                                  std::uint32_t layer_mask = kAllLayers,
                                                  bool include_triggers = false);
  /// Every hit along the ray, nearest first.
  [[nodiscard]] std::vector<RaycastHit> raycast_all(
      const glm::vec3& origin, const glm::vec3& direction,
      float max_distance = std::numeric_limits<float>::infinity(), std::uint32_t layer_mask = kAllLayers,
      bool include_triggers = false);

  [[nodiscard]] std::size_t body_count() const;
  [[nodiscard]] std::size_t collider_count() const;
  [[nodiscard]] std::size_t joint_count() const;
  /// Steps run so far.
  [[nodiscard]] std::uint64_t step_count() const;

  [[nodiscard]] physics_detail::WorldImpl& impl() { return *impl_; }
  [[nodiscard]] const physics_detail::WorldImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

/// Adds the physics world to `engine` as a service and as its physics stage. Calling it again returns the
/// world already installed.
PhysicsWorld& install_physics(Engine& engine);

}  // namespace ks

#pragma once
// The base of every collider. A collider under a Rigidbody (on its object or a child) is part of that body;
// one without is static and moves only when code moves its object. A trigger reports overlaps and never
// pushes. A collider's layer is its object's layer.
//
// Shapes are built at the object's world scale when the collider joins the world or its shape settings
// change; call refresh() after rescaling an object, or after moving a collider relative to its body.
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"

class btCollisionShape;
class btStridingMeshInterface;

namespace ks {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
class WorldImpl;
}

/// A collision shape and what it needs kept alive (a mesh's triangles).
struct ShapeBuild {
  ShapeBuild();
  ShapeBuild(ShapeBuild&&) noexcept;
  ShapeBuild& operator=(ShapeBuild&&) noexcept;
  ~ShapeBuild();
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btStridingMeshInterface> mesh;
  float volume = 0.0f;
};

class Collider : public Component {
 public:
  ~Collider() override;

  [[nodiscard]] bool is_trigger() const { return trigger_; }
  /// Switching trigger on or off ends the collider's current contacts (exit events) and starts afresh.
  void set_trigger(bool trigger);
  /// Offset of the shape from the object's origin, in the object's local space.
  [[nodiscard]] const glm::vec3& center() const { return center_; }
  void set_center(const glm::vec3& center);
  /// Two touching colliders use the geometric mean of their frictions (zero on either side slides freely)
  /// and the larger of their bouncinesses.
  [[nodiscard]] float friction() const { return friction_; }
  void set_friction(float friction);
  [[nodiscard]] float bounciness() const { return bounciness_; }
  void set_bounciness(float bounciness);

  /// The body this collider belongs to: the nearest enabled Rigidbody on its object or above; null if static.
  [[nodiscard]] Rigidbody* attached_rigidbody() const;
  [[nodiscard]] int layer() const;
  /// True while the collider is in a world.
  [[nodiscard]] bool in_world() const { return world_ != nullptr; }

  /// Rebuilds the shape from the current settings and scale.
  void refresh();

  /// Builds this collider's shape at world `scale` (center not applied). `concave_ok` allows a triangle mesh
  /// (static colliders); otherwise the shape must be convex. Used by the world.
  [[nodiscard]] virtual ShapeBuild build_shape(const glm::vec3& scale, bool concave_ok) const = 0;

 protected:
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  /// Derived classes call this when a shape setting changes.
  void shape_changed();

 private:
  friend class physics_detail::WorldImpl;

  glm::vec3 center_{0.0f};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  bool trigger_ = false;

  PhysicsWorld* world_ = nullptr;
  std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace ks

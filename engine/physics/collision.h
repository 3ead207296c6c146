#pragma once
// What a collision handler is told: the other collider and body, where they touch, how hard they met.
#include <array>
#include <cstdint>
#include <span>

#include <glm/glm.hpp>

namespace ks {

class Collider;
class Rigidbody;
class SceneObject;

struct ContactPoint {
  glm::vec3 point{0.0f};
  /// Points from the other collider toward this one.
  glm::vec3 normal{0.0f};
  /// Negative while the shapes overlap.
  float separation = 0.0f;
};

/// Handed to collision enter/exit hooks. The pointers are valid for the duration of the call; keep a Ref to
/// hold on to the other side.
struct Collision {
  static constexpr std::size_t kMaxContacts = 8;

  /// The other collider, and its body (null when the other collider is static).
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  /// The receiving side's own collider (an object with several colliders can tell them apart).
  Collider* this_collider = nullptr;
  std::array<ContactPoint, kMaxContacts> points{};
  std::uint32_t contact_count = 0;
  /// The other side's velocity minus this side's, taken before the step in which they met.
  glm::vec3 relative_velocity{0.0f};
  /// The impulse the solver applied to this side in that step (zero on exit).
  glm::vec3 impulse{0.0f};

  [[nodiscard]] std::span<const ContactPoint> contacts() const { return {points.data(), contact_count}; }
  [[nodiscard]] SceneObject& object() const;
};

}  // namespace ks

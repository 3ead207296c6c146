#pragma once
// A capsule along one local axis: `height` end to end (caps included), `radius` round. A height below two
// radii gives a sphere.
#include "engine/physics/collider.h"

namespace ks {

enum class CapsuleDirection : std::uint8_t { X = 0, Y = 1, Z = 2 };

class CapsuleCollider final : public Collider {
 public:
  KS_COMPONENT(CapsuleCollider)
  [[nodiscard]] float radius() const { return radius_; }
  void set_radius(float radius);
  [[nodiscard]] float height() const { return height_; }
  void set_height(float height);
  [[nodiscard]] CapsuleDirection direction() const { return direction_; }
  void set_direction(CapsuleDirection direction);
  [[nodiscard]] ShapeBuild build_shape(const glm::vec3& scale, bool concave_ok) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

}  // namespace ks

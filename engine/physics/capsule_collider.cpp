/*
 * Builds a Bullet capsule from a radius, an end-to-end height and an axis. The setters report each
 * change through shape_changed(), and build_shape() works the dimensions out afresh at the scale
 * it is given.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <numbers>

#include "engine/physics/world_impl.h"

namespace ks {

void CapsuleCollider::set_radius(float radius) {
  KS_ASSERT(radius >= 0.0f, "capsule radius must not be negative");
  radius_ = radius;
  shape_changed();
}

void CapsuleCollider::set_height(float height) {
  KS_ASSERT(height >= 0.0f, "capsule height must not be negative");
  height_ = height;
  shape_changed();
}

void CapsuleCollider::set_direction(CapsuleDirection direction) {
  direction_ = direction;
  shape_changed();
}

ShapeBuild CapsuleCollider::build_shape(const glm::vec3& scale, bool /*concave_ok*/) const {
  const glm::vec3 s = glm::abs(scale);
  const int axis = static_cast<int>(direction_);
  // A capsule stays round, so the larger of the two cross scales sets the radius.
  const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  const float r = radius_ * across;
  // Bullet's height leaves out the caps: height 2 and radius 0.5 at scale 1 give 1. The clamp
  // makes shorter settings a sphere.
  const float cylinder = std::max(0.0f, height_ * s[axis] - 2.0f * r);
  ShapeBuild out;
  switch (direction_) {
    case CapsuleDirection::X:
      out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      break;
    case CapsuleDirection::Y:
      out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      break;
    case CapsuleDirection::Z:
      out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
  }
  out.volume = std::numbers::pi_v<float> * r * r * (cylinder + 4.0f / 3.0f * r);
  return out;
}

}  // namespace ks

/*
 * Turns a radius and its object's scale into a Bullet sphere and the volume that weights it in a
 * body's mass.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <numbers>

#include "engine/physics/world_impl.h"

namespace ks {

void SphereCollider::set_radius(float radius) {
  KS_ASSERT(radius >= 0.0f, "sphere radius must not be negative");
  radius_ = radius;
  shape_changed();
}

ShapeBuild SphereCollider::build_shape(const glm::vec3& scale, bool /*concave_ok*/) const {
  const glm::vec3 s = glm::abs(scale);
  // A mirrored axis counts by its size: radius 0.5 under (1, -3, 2) gives 1.5.
  const float r = radius_ * std::max({s.x, s.y, s.z});
  ShapeBuild out;
  out.shape = std::make_unique<btSphereShape>(r);
  out.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
  return out;
}

}  // namespace ks

#include "engine/physics/box_collider.h"

#include <algorithm>

#include "engine/physics/world_impl.h"

namespace ks {

void BoxCollider::set_size(const glm::vec3& size) {
  KS_ASSERT(size.x >= 0.0f && size.y >= 0.0f && size.z >= 0.0f, "box size must not be negative");
  size_ = size;
  shape_changed();
}

ShapeBuild BoxCollider::build_shape(const glm::vec3& scale, bool /*concave_ok*/) const {
  const glm::vec3 half = glm::abs(size_ * scale) * 0.5f;
  ShapeBuild out;
  auto box = std::make_unique<btBoxShape>(physics_detail::to_bt(half));
  // Bullet keeps the margin inside a box; a thin box needs a thinner one.
  const float smallest = std::min({half.x, half.y, half.z});
  box->setMargin(std::min(0.04f, 0.2f * smallest));
  out.shape = std::move(box);
  out.volume = 8.0f * half.x * half.y * half.z;
  return out;
}

}  // namespace ks

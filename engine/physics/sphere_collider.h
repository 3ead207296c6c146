#pragma once
// A sphere of `radius`; under a non-uniform scale it takes the largest axis.
#include "engine/physics/collider.h"

namespace ks {

class SphereCollider final : public Collider {
 public:
  KS_COMPONENT(SphereCollider)
  [[nodiscard]] float radius() const { return radius_; }
  void set_radius(float radius);
  [[nodiscard]] ShapeBuild build_shape(const glm::vec3& scale, bool concave_ok) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace ks

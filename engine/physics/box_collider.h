#pragma once
// A box, `size` across, centred on the collider's center.
#include "engine/physics/collider.h"

namespace ks {

class BoxCollider final : public Collider {
 public:
  KS_COMPONENT(BoxCollider)
  [[nodiscard]] const glm::vec3& size() const { return size_; }
  /// Negative sizes are a programmer's mistake.
  void set_size(const glm::vec3& size);
  [[nodiscard]] ShapeBuild build_shape(const glm::vec3& scale, bool concave_ok) const override;

 private:
  glm::vec3 size_{1.0f};
};

}  // namespace ks

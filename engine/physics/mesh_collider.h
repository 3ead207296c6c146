#pragma once
// A triangle mesh from a vertex and index list (three indices a triangle, in the object's local space).
// Static mesh colliders collide with the triangles themselves; on a Rigidbody, or when `convex` is set, the
// mesh's convex hull is used. Bad mesh data (from a level file) is logged and gives an empty collider.
#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace ks {

class MeshCollider final : public Collider {
 public:
  KS_COMPONENT(MeshCollider)
  void set_mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
  [[nodiscard]] const std::vector<glm::vec3>& vertices() const { return vertices_; }
  [[nodiscard]] const std::vector<std::uint32_t>& indices() const { return indices_; }
  [[nodiscard]] bool convex() const { return convex_; }
  void set_convex(bool convex);
  [[nodiscard]] ShapeBuild build_shape(const glm::vec3& scale, bool concave_ok) const override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<std::uint32_t> indices_;
  bool convex_ = false;
};

}  // namespace ks

/*
 * Checks and stores a triangle list, then turns it into a Bullet shape when asked: a triangle tree
 * if the caller accepts concave shapes and convex_ is off, otherwise a convex hull. build_shape
 * indexes vertices_ without checks, so it relies on set_mesh having emptied any list with an index
 * out of range. Both setters store first and then report the change.
 */
#include "engine/physics/mesh_collider.h"

#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/physics/world_impl.h"

namespace ks {

void MeshCollider::set_mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  // Meshes come from level files: bad ones are reported and left empty, never trusted.
  std::string problem;
  if (indices.size() % 3 != 0) problem = "index count is not a multiple of three";
  // Only the first problem is kept. With 3 vertices the highest valid index is 2.
  for (const std::uint32_t i : indices)
    if (problem.empty() && i >= vertices.size())
      problem = "index " + std::to_string(i) + " is past the vertices";
  if (!problem.empty()) {
    engine().log().error("MeshCollider on " + object().path() + ": " + problem + "; the collider is empty");
    vertices.clear();
    indices.clear();
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shape_changed();
}

void MeshCollider::set_convex(bool convex) {
  convex_ = convex;
  shape_changed();
}

ShapeBuild MeshCollider::build_shape(const glm::vec3& scale, bool concave_ok) const {
  ShapeBuild out;
  // Without indices the bounds below would stay inverted and the volume would be meaningless.
  if (indices_.empty()) return out;
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const std::uint32_t i : indices_) {
    lo = glm::min(lo, vertices_[i] * scale);
    hi = glm::max(hi, vertices_[i] * scale);
  }
  const glm::vec3 extent = hi - lo;
  // This is the volume of the scaled bounding box, not of the mesh: extents 2, 1 and 3 give 6, and
  // a flat mesh gives 0. Vertices that no triangle uses do not count.
  out.volume = extent.x * extent.y * extent.z;
  if (concave_ok && !convex_) {
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    for (std::size_t t = 0; t + 2 < indices_.size(); t += 3)
      mesh->addTriangle(physics_detail::to_bt(vertices_[indices_[t]] * scale),
                        physics_detail::to_bt(vertices_[indices_[t + 1]] * scale),
                        physics_detail::to_bt(vertices_[indices_[t + 2]] * scale), false);
    // Bullet's shape keeps a plain pointer to the triangle data, so the mesh is returned with it
    // and must live at least as long.
    out.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    out.mesh = std::move(mesh);
    return out;
  }
  auto hull = std::make_unique<btConvexHullShape>();
  // Passing false puts off the bounds update, which recalcLocalAabb then does once for all points.
  for (const std::uint32_t i : indices_) hull->addPoint(physics_detail::to_bt(vertices_[i] * scale), false);
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(0.01f);  // the margin sits outside a hull; keep resting bodies close to the surface
  out.shape = std::move(hull);
  return out;
}

}  // namespace ks

#pragma once
// Triangle meshes: the primitives scenes are built from and whatever the level data describes. A mesh is
// shared (std::shared_ptr) by the renderers that draw it; the renderer uploads it at its first draw and
// again after changed().
//
// Winding: a triangle's front is the side its normal cross(b - a, c - a) points to, in world space. The
// generators make outward-facing solids (the curved ramp faces its centre, where the rider is).
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace ks {

/// An axis-aligned box.
struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  [[nodiscard]] glm::vec3 center() const { return (min + max) * 0.5f; }
  [[nodiscard]] glm::vec3 extents() const { return (max - min) * 0.5f; }
  /// The box around this one after `m` (a world matrix).
  [[nodiscard]] Bounds transformed(const glm::mat4& m) const;
};

/// A range of the index list drawn with one material.
struct Submesh {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

class Mesh {
 public:
  Mesh();
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // One entry per vertex. normals, uvs and colors may be left empty: normals are then computed from the
  // triangles, uvs read as 0 and colors as white.
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colors;
  /// Three per triangle.
  std::vector<std::uint32_t> indices;
  /// Ranges of `indices`; empty means one submesh holding all of them.
  std::vector<Submesh> submeshes;
  /// The arrays above are let go once the GPU holds them (a drawn model or scenery that nothing reads
  /// back); the counts, bounds, submeshes and whether it had colours stay. Filling the arrays again and
  /// calling changed() makes it a whole mesh again. The null back-end keeps them.
  bool release_after_upload = false;

  /// Call after editing the arrays: fills missing normals, recomputes the bounds and has the GPU copy
  /// refreshed. Indices past the vertex count are a programmer's mistake.
  void changed();
  /// Smooth normals from the triangles (area weighted).
  void recalculate_normals();

  [[nodiscard]] const Bounds& bounds() const { return bounds_; }
  [[nodiscard]] std::size_t vertex_count() const { return released_ ? released_vertices_ : positions.size(); }
  [[nodiscard]] std::size_t triangle_count() const { return index_count() / 3; }
  [[nodiscard]] std::size_t index_count() const { return released_ ? released_indices_ : indices.size(); }
  [[nodiscard]] bool has_colors() const { return released_ ? released_colors_ : !colors.empty(); }
  /// For the GPU back-end, once it holds the mesh (release_after_upload).
  void release_arrays();
  [[nodiscard]] bool arrays_released() const { return released_; }
  [[nodiscard]] std::size_t submesh_count() const { return submeshes.empty() ? 1 : submeshes.size(); }
  [[nodiscard]] Submesh submesh(std::size_t i) const;
  [[nodiscard]] std::uint64_t id() const { return id_; }
  [[nodiscard]] std::uint32_t revision() const { return revision_; }

  /// Appends `other` moved by `m` (normals turned with it), as one more submesh.
  void append(const Mesh& other, const glm::mat4& m);

  // --- generated primitives, centred on the origin, Y up ---
  /// A box of `size`.
  [[nodiscard]] static std::shared_ptr<Mesh> box(glm::vec3 size = glm::vec3(1.0f));
  /// A flat rectangle in the XZ plane facing +Y, split into `subdivisions` squared cells.
  [[nodiscard]] static std::shared_ptr<Mesh> plane(glm::vec2 size = glm::vec2(10.0f), int subdivisions = 1);
  /// A vertical quad in the XY plane facing -Z (toward a camera that looks along +Z).
  [[nodiscard]] static std::shared_ptr<Mesh> quad(glm::vec2 size = glm::vec2(1.0f));
  [[nodiscard]] static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  /// Along Y, capped.
  [[nodiscard]] static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2.0f,
                                                      int segments = 24);
  /// Along Y; `height` includes the two half-sphere ends.
  [[nodiscard]] static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f,
                                                     int segments = 24);
  /// A ramp of `size` rising along +Z: the slope runs from the bottom front edge (-Z) to the top back
  /// edge (+Z), the back face is vertical.
  [[nodiscard]] static std::shared_ptr<Mesh> wedge(glm::vec3 size = glm::vec3(1.0f));
  /// A curved ramp: a slab `thickness` thick and `width` wide (along Z) bent round the Z axis at `radius`.
  /// Angles are in degrees from straight down (-Y) turning toward +X: 0..90 is a quarter pipe rising to
  /// the right with its centre at the origin, 0..360 a full loop. The riding surface faces the centre.
  [[nodiscard]] static std::shared_ptr<Mesh> curved_ramp(float radius = 5.0f, float width = 2.0f,
                                                         float start_degrees = 0.0f,
                                                         float end_degrees = 90.0f, int segments = 24,
                                                         float thickness = 0.25f);

 private:
  Bounds bounds_;
  std::size_t released_vertices_ = 0, released_indices_ = 0;
  bool released_ = false, released_colors_ = false;
  std::uint64_t id_;
  std::uint32_t revision_ = 1;
};

}  // namespace ks

#pragma once
// Geometry and patterns for what a level shows: its pieces and scenery as triangle meshes with vertex
// colours and texture coordinates in metres, and the patterns (textures the game paints in code) that
// they wear. The level builder makes each track piece's mesh here; the level's scenery merges its decor
// and terrain into a few meshes.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "src/gameplay/level_data.h"

namespace ks {
class Mesh;
class Texture;
}  // namespace ks

/// Whether pieces and terrain can wear a pattern called `name`:
///   grain        speckled earth, sand or stone          strata   layered rock (bands follow the height)
///   planks       boards                                 bricks   brick courses, on upright faces
///   windows      a facade by day, on upright faces      lit_windows  the same by night, for glowing decor
///   lane         a road's dashed centre line and kerb lines, across the top face
///   ribs         a container's corrugated sides         stripes  hazard stripes
///   waves        ripples on water                       snow     soft drifts with a sparkle
[[nodiscard]] bool is_pattern(std::string_view name);

/// The texture of pattern `name`, painted at the first call and shared while anything holds it; null
/// for a name that is no pattern.
[[nodiscard]] std::shared_ptr<ks::Texture> pattern_texture(std::string_view name);

/// Triangles with vertex colours and texture coordinates, gathered from shapes and height fields and
/// made into one mesh.
class SceneryGeometry {
 public:
  /// Track darkens a piece's sides toward its bottom, as a cut through the ground looks; Decor darkens
  /// the lowest metre of a shape a little, where it meets the ground.
  enum class Shading { Track, Decor };

  /// Adds `shape` of `size` (the piece sizes of level_loader.h; cylinders, spheres, cones and rocks may
  /// be oval: x and z are their widths) centred on the origin of frame `m`, in `color`, with texture
  /// coordinates for `pattern` (empty: none). Flat faces measure their pattern in `pattern_frame` (null:
  /// `m`), so a piece built in its own frame still lines its pattern up with its neighbours in the world.
  /// `seed` picks a rock's lumps.
  void add_shape(PieceShape shape, glm::vec3 size, const glm::mat4& m, glm::vec4 color,
                 std::string_view pattern, Shading shading, std::uint32_t seed = 0,
                 const glm::mat4* pattern_frame = nullptr);
  /// Adds the columns `first` to `last` (inclusive, clamped to the patch) of `patch`, coloured by its
  /// rules; normals at the ends of the range look past it, so neighbouring ranges join without a seam.
  void add_terrain(const TerrainPatch& patch, int first, int last);

  [[nodiscard]] bool empty() const { return indices_.empty(); }
  [[nodiscard]] std::size_t vertex_count() const { return positions_.size(); }
  /// The mesh of everything added, as one submesh; leaves this geometry empty.
  [[nodiscard]] std::shared_ptr<ks::Mesh> take();

 private:
  std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv, glm::vec4 c);
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

  std::vector<glm::vec3> positions_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<glm::vec4> colors_;
  std::vector<std::uint32_t> indices_;
};

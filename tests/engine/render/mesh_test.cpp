// The generated primitives: sizes, and fronts that face outward (culling relies on the winding).
#include "engine/render/mesh.h"

#include <functional>
#include <memory>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace ks {
namespace {

// Builds each generated primitive from a table of cases and checks its size and which way its
// triangles face; two further tests look at the ride of a curved ramp and at joining meshes. A
// case holds a function instead of a mesh, so the shape is made inside the test that uses it. The
// winding is first compared with the stored normals, then, for closed shapes, with the sign of the
// volume, since a mesh with both winding and normals turned inward would pass the first check.
struct ShapeCase {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  glm::vec3 size;
  bool solid = true;
};

class MeshShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapeTest, HasItsSizeAndItsFrontsFaceOutward) {
  const auto mesh = GetParam().make();
  ASSERT_GT(mesh->triangle_count(), 0u);
  ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
  ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
  const glm::vec3 size = mesh->bounds().max - mesh->bounds().min;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(size[i], GetParam().size[i], 1e-3f) << "axis " << i;
  // Counted instead of failing on the spot, so a failure tells how many triangles are turned.
  int wrong = 0;
  for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
    const std::uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
    // Must stop the test here, as the lines below index the positions and normals with these
    // values.
    ASSERT_LT(std::max({a, b, c}), mesh->positions.size());
    const glm::vec3 face =
        glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
    // A triangle with no area has no direction; its dot product would be zero and count as wrong.
    if (glm::length(face) < 1e-9f) continue;  // the poles of a sphere
    // The sum is not normalized because the sign of the dot product is enough.
    const glm::vec3 normals = mesh->normals[a] + mesh->normals[b] + mesh->normals[c];
    if (glm::dot(face, normals) <= 0.0f) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  if (!GetParam().solid) return;
  // The signed volume of a closed mesh whose fronts face outward is positive.
  float volume = 0.0f;
  for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
    const glm::vec3 a = mesh->positions[mesh->indices[t]], b = mesh->positions[mesh->indices[t + 1]],
                    c = mesh->positions[mesh->indices[t + 2]];
    // Signed volume of the tetrahedron from the origin to this triangle. Corners (1,0,0), (0,1,0),
    // (0,0,1) give 1/6, and swapping two of them gives -1/6. Over a closed mesh the parts outside
    // the shape cancel out.
    volume += glm::dot(a, glm::cross(b, c)) / 6.0f;
  }
  EXPECT_GT(volume, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshShapeTest,
    ::testing::Values(
        ShapeCase{"box",
                  [] {
                    // Three different sizes, so that swapped axes show up.
                    return Mesh::box({2, 3, 4});
                  },
                  {2, 3, 4}},
        ShapeCase{"plane",
                  [] {
                    // Lies flat, so its second size runs along Z and its height is 0.
                    return Mesh::plane({6, 8}, 4);
                  },
                  {6, 0, 8},
                  false},
        ShapeCase{"quad",
                  [] {
                    return Mesh::quad({2, 1});
                  },
                  {2, 1, 0},
                  false},
        ShapeCase{"sphere", [] { return Mesh::sphere(1.5f); }, {3, 3, 3}},
        ShapeCase{"cylinder", [] { return Mesh::cylinder(0.5f, 3.0f); }, {1, 3, 1}},
        ShapeCase{"capsule", [] { return Mesh::capsule(0.5f, 3.0f); }, {1, 3, 1}},
        ShapeCase{"wedge",
                  [] {
                    return Mesh::wedge({2, 1, 4});
                  },
                  {2, 1, 4}},
        // Radius 5, 0.25 thick, from straight down to straight right: x 0..5.25, y -5.25..0.
        ShapeCase{
            "quarter_pipe", [] { return Mesh::curved_ramp(5.0f, 2.0f, 0.0f, 90.0f); }, {5.25f, 5.25f, 2}},
        ShapeCase{"loop", [] { return Mesh::curved_ramp(4.0f, 3.0f, 0.0f, 360.0f, 48); }, {8.5f, 8.5f, 3}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(MeshTest, QuarterPipeRidingSurfaceFacesItsCentre) {
  const auto mesh = Mesh::curved_ramp(5.0f, 2.0f, 0.0f, 90.0f, 16, 0.25f);
  // The vertex at the bottom of the ride (straight down, on the inner radius) has its normal pointing up.
  bool found = false;
  for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
    const glm::vec3 p = mesh->positions[i];
    // Position and normal must match on the same vertex: the arc's centre is the origin, so from
    // (0, -5) the way to it is straight up.
    if (std::abs(p.x) < 1e-4f && std::abs(p.y + 5.0f) < 1e-4f && std::abs(mesh->normals[i].y - 1.0f) < 1e-4f)
      found = true;
  }
  EXPECT_TRUE(found);
}

TEST(MeshTest, AppendKeepsEachPartAsASubmesh) {
  Mesh bike;
  bike.append(*Mesh::box(), glm::mat4(1.0f));
  bike.append(*Mesh::sphere(0.5f), glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
  ASSERT_EQ(bike.submesh_count(), 2u);
  EXPECT_EQ(bike.submesh(0).count, Mesh::box()->indices.size());
  // Ranges count indices, so the second part starts where the first one ends.
  EXPECT_EQ(bike.submesh(1).first, bike.submesh(0).count);
  // The sphere's top is at 0.5 and its matrix lifts it by 2, so 2.5 shows that the matrix reached
  // the positions and the bounds.
  EXPECT_NEAR(bike.bounds().max.y, 2.5f, 1e-4f);
  EXPECT_EQ(bike.submesh(7).first, bike.submesh(1).first) << "past the end reads as the last";
}

}  // namespace
}  // namespace ks

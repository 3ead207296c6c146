// A level's scenery: decor and terrain are only seen (no colliders), merged into a few meshes made when
// the level is first shown, with every face outside; the level's sky, fog and sun hold while it is shown
// and what was there before comes back after.
#include "src/gameplay/level_scenery.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "src/gameplay/level_builder.h"
#include "src/gameplay/scenery_geometry.h"
#include "tests/support/engine_fixture.h"

namespace {

using nlohmann::json;

// A road with a finish, forty trees of one model along it, rocks, a building, a glowing lamp and a strip of
// land; the atmosphere of a dusk.
json small_level() {
  json doc = json::parse(R"({
    "models": {"tree": [
      {"shape": "cylinder", "position": [0, 1, 0], "size": [0.3, 2, 0.3], "color": [0.4, 0.3, 0.2]},
      {"shape": "cone", "position": [0, 3, 0], "size": [2, 3, 2], "color": [0.2, 0.5, 0.2]}]},
    "pieces": [
      {"name": "Road", "position": [0, -1, 0], "size": [200, 2, 4], "texture": "grain"},
      {"name": "Finish", "position": [90, 1.5, 0], "size": [1, 3, 4], "tag": "levelComplete", "trigger": true},
      {"decor": true, "shape": "rock", "position": [10, 0.3, -5], "size": [1, 0.6, 1.2]},
      {"decor": true, "position": [30, 5, 15], "size": [8, 10, 6], "texture": "windows", "color": [1, 1, 1]},
      {"decor": true, "shape": "sphere", "position": [40, 4, 6], "size": [0.4, 0.4, 0.4], "glow": true}],
    "terrain": [{"x": [-100, 2], "z": [-12, -2.5, 2.5, 20], "texture": "grain",
                 "color": [0.3, 0.5, 0.2], "cliff": [0.5, 0.4, 0.3]}],
    "atmosphere": {"sky": {"top": [0.1, 0.1, 0.3], "horizon": [0.9, 0.5, 0.3], "clouds": 0.2},
                   "ambient": [0.3, 0.25, 0.3], "fog": {"color": [0.8, 0.5, 0.4], "start": 30, "end": 200},
                   "sun": {"color": [1, 0.6, 0.4], "intensity": 0.8, "rotation": [10, -40, 0]},
                   "fill": {"color": [0.3, 0.3, 0.6], "intensity": 0.4, "rotation": [30, 20, 0]}}
  })");
  for (int k = 0; k < 40; ++k)
    doc["pieces"].push_back({{"model", "tree"},
                             {"position", {-90 + 4.5 * k, 0, 6 + k % 3}},
                             {"rotation", {0, 20 * k, 0}},
                             {"size", {1, 1 + 0.05 * (k % 4), 1}}});
  json heights = json::array();
  for (int r = 0; r < 4; ++r) {
    json row = json::array();
    for (int c = 0; c < 101; ++c) row.push_back(r == 3 ? 2.0 + (c % 7) * 0.5 : -0.3);
    heights.push_back(row);
  }
  doc["terrain"][0]["heights"] = heights;
  return doc;
}

class LevelSceneryTest : public ks::test::EngineTest {
 protected:
  void SetUp() override {
    ks::install_physics(engine());
    ks::install_renderer(engine(), ks::RenderOptions{.headless = true});
    std::vector<std::string> problems;
    data = parse_level(small_level(), problems);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    sun = &engine().create_object("Sun").add_component<ks::Light>();
    root = &engine().create_object("Level");
    root->set_active(false);
    build_level(*root, data, {});
  }
  ks::RenderSettings& settings() { return *engine().service<ks::RenderSettings>(); }
  std::vector<ks::MeshRenderer*> batches() const {
    std::vector<ks::MeshRenderer*> out;
    root->find_child("Scenery")->get_components_in_children<ks::MeshRenderer>(out, true);
    return out;
  }

  LevelData data;
  ks::Light* sun = nullptr;
  ks::SceneObject* root = nullptr;
};

TEST_F(LevelSceneryTest, DecorIsMergedWithoutCollidersAndMadeWhenFirstShown) {
  std::vector<ks::Collider*> colliders;
  root->get_components_in_children<ks::Collider>(colliders, true);
  EXPECT_EQ(colliders.size(), 2u) << "the road and the finish only";
  ASSERT_NE(root->find_child("Road"), nullptr);
  EXPECT_EQ(root->find_child("Road")->get_component<ks::MeshRenderer>()->shared_material()->main_texture,
            pattern_texture("grain"));

  const auto renderers = batches();
  // 200 m of road is four stretches; trees, land, the building and the lamp are four materials.
  EXPECT_GE(renderers.size(), 4u);
  EXPECT_LE(renderers.size(), 16u) << "43 decor pieces and a strip of land, merged";
  for (const ks::MeshRenderer* r : renderers) EXPECT_EQ(r->mesh, nullptr) << "no geometry before it is shown";
  const ks::MeshRenderer* road = root->find_child("Road")->get_component<ks::MeshRenderer>();
  EXPECT_EQ(road->mesh, nullptr) << "track pieces too are made when first shown";

  root->set_active(true);
  engine().frame(1.0 / 60.0);
  ASSERT_NE(road->mesh, nullptr) << "a shown track piece must be drawn";
  EXPECT_GT(road->mesh->triangle_count(), 0u);
  ks::Bounds all{glm::vec3(1e9f), glm::vec3(-1e9f)};
  int glowing = 0;
  const ks::MeshRenderer* building = nullptr;
  for (const ks::MeshRenderer* r : renderers) {
    ASSERT_NE(r->mesh, nullptr);
    EXPECT_GT(r->mesh->triangle_count(), 0u);
    EXPECT_EQ(r->mesh->submesh_count(), 1u);
    all.min = glm::min(all.min, r->mesh->bounds().min);
    all.max = glm::max(all.max, r->mesh->bounds().max);
    // Everything is drawn unlit: the lamp at its own colour, the rest with the level's light baked in.
    EXPECT_EQ(r->shared_material()->shader, ks::ShaderKind::Unlit);
    glowing += r->shared_material()->color == glm::vec4(1.0f);
    if (r->shared_material()->main_texture == pattern_texture("windows")) building = r;
  }
  EXPECT_EQ(glowing, 1) << "the lamp";
  ASSERT_NE(building, nullptr);
  // The building's face toward the sun (low in the south-west, behind the camera) is lit brighter than the
  // one facing away, which has the ambient light only.
  const ks::Mesh& walls = *building->mesh;
  float toward_sun = 0.0f, away = 0.0f;  // at the top of each face, above the darkened foot
  for (std::size_t i = 0; i < walls.normals.size(); ++i) {
    if (walls.normals[i].z < -0.99f) toward_sun = std::max(toward_sun, walls.colors[i].r);
    if (walls.normals[i].z > 0.99f) away = std::max(away, walls.colors[i].r);
  }
  EXPECT_GT(toward_sun, away * 1.5f);
  EXPECT_NEAR(away, 1.0f * 0.3f * 0.5f, 0.02f) << "white walls in a 0.3 ambient, stored at half strength";
  EXPECT_NEAR(all.min.x, -100.0f, 0.01f) << "the land's first column";
  EXPECT_NEAR(all.max.x, 100.0f, 0.01f);
  EXPECT_NEAR(all.min.z, -12.0f, 0.01f);

  // Shown again, the same meshes stay.
  const std::shared_ptr<ks::Mesh> first = renderers[0]->mesh;
  root->set_active(false);
  root->set_active(true);
  EXPECT_EQ(renderers[0]->mesh, first);
}

TEST_F(LevelSceneryTest, TheAtmosphereHoldsWhileTheLevelIsShown) {
  const auto before_sky = settings().skybox;
  const glm::vec3 before_ambient = settings().ambient_color;
  const glm::quat before_turn = sun->object().transform().local_rotation;
  const glm::vec3 before_sun = sun->color;

  root->set_active(true);
  EXPECT_NE(settings().skybox, before_sky);
  ASSERT_NE(settings().skybox, nullptr);
  EXPECT_EQ(settings().skybox->shader, ks::ShaderKind::Sky);
  EXPECT_EQ(settings().skybox->get_color("_HorizonColor"), glm::vec4(0.9f, 0.5f, 0.3f, 1.0f));
  EXPECT_FLOAT_EQ(settings().skybox->get_float("_CloudCover"), 0.2f);
  EXPECT_EQ(settings().ambient_color, glm::vec3(0.3f, 0.25f, 0.3f));
  EXPECT_TRUE(settings().fog);
  EXPECT_FLOAT_EQ(settings().fog_end, 200.0f);
  EXPECT_EQ(sun->color, glm::vec3(1.0f, 0.6f, 0.4f));
  EXPECT_FLOAT_EQ(sun->intensity, 0.8f);
  EXPECT_NEAR(sun->object().transform().local_euler_angles().y, 320.0f, 0.01f);
  ASSERT_EQ(ks::Light::all().size(), 2u) << "the sun and the level's fill light";
  const ks::Light* fill = ks::Light::all()[1];
  EXPECT_EQ(fill->color, glm::vec3(0.3f, 0.3f, 0.6f));
  EXPECT_FLOAT_EQ(fill->intensity, 0.4f);

  root->set_active(false);
  EXPECT_EQ(ks::Light::all().size(), 1u) << "the fill light goes with the level";
  EXPECT_EQ(settings().skybox, before_sky);
  EXPECT_EQ(settings().ambient_color, before_ambient);
  EXPECT_FALSE(settings().fog);
  EXPECT_EQ(sun->color, before_sun);
  EXPECT_EQ(sun->object().transform().local_rotation, before_turn);
}

TEST_F(LevelSceneryTest, ALevelWithoutSceneryHasNoSceneryObject) {
  std::vector<std::string> problems;
  const LevelData bare =
      parse_level(json::parse(R"({"pieces": [{"position": [0, -1, 0], "size": [20, 2, 4]}]})"), problems);
  ks::SceneObject& other = engine().create_object("Bare");
  build_level(other, bare, {});
  EXPECT_EQ(other.find_child("Scenery"), nullptr);
  EXPECT_EQ(plan_scenery(bare), nullptr);
}

// Every triangle of every shape faces out of it, however the shape is turned or mirrored: a face turned
// inward is culled away and leaves a hole.
TEST(SceneryGeometryTest, ShapesFaceOutward) {
  const struct {
    PieceShape shape;
    glm::vec3 size;
  } shapes[] = {{PieceShape::Box, {2, 1, 3}},      {PieceShape::Wedge, {4, 1, 5}},
                {PieceShape::Cylinder, {1, 3, 2}}, {PieceShape::Cone, {2, 3, 2}},
                {PieceShape::Sphere, {2, 1, 3}},   {PieceShape::Rock, {1.5f, 1, 1.2f}}};
  const glm::mat4 frames[] = {
      glm::mat4(1.0f), glm::rotate(glm::translate(glm::mat4(1.0f), {5, 1, 7}), 0.7f, glm::vec3(0, 1, 0.3f)),
      glm::scale(glm::mat4(1.0f), {-1, 1, 1})};
  for (const auto& s : shapes) {
    for (const glm::mat4& m : frames) {
      SceneryGeometry g;
      g.add_shape(s.shape, s.size, m, glm::vec4(1.0f), "grain", SceneryGeometry::Shading::Decor, 9);
      const auto mesh = g.take();
      SCOPED_TRACE("shape " + std::to_string(static_cast<int>(s.shape)));
      ASSERT_GT(mesh->triangle_count(), 3u);
      // Inside every shape: its centroid (a wedge's and a cone's sit low, a wedge's toward its back).
      const glm::vec3 inside = s.shape == PieceShape::Wedge  ? glm::vec3(0, -s.size.y / 6, s.size.z / 6)
                               : s.shape == PieceShape::Cone ? glm::vec3(0, -s.size.y / 4, 0)
                                                             : glm::vec3(0);
      const glm::vec3 centre(m * glm::vec4(inside, 1));
      int inward = 0;
      for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const glm::vec3 a = mesh->positions[mesh->indices[t]], b = mesh->positions[mesh->indices[t + 1]],
                        c = mesh->positions[mesh->indices[t + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) ++inward;
        // The stored normal agrees with the winding.
        if (glm::dot(n, mesh->normals[mesh->indices[t]]) < 0.0f) ++inward;
      }
      EXPECT_EQ(inward, 0);
    }
  }
}

TEST(SceneryGeometryTest, TerrainFacesUpAndNeighbouringStretchesMeet) {
  TerrainPatch t;
  t.x0 = 0.0f;
  t.step = 2.0f;
  t.z = {0.0f, 3.0f, 10.0f};
  for (float base : {0.0f, 1.0f, 20.0f}) {
    std::vector<float>& row = t.heights.emplace_back();
    for (int c = 0; c < 11; ++c) row.push_back(base + static_cast<float>(c % 3));
  }
  t.color = {0.2f, 0.6f, 0.2f, 1.0f};
  t.cliff = {0.6f, 0.3f, 0.2f, 1.0f};
  SceneryGeometry left, right;
  left.add_terrain(t, 0, 5);
  right.add_terrain(t, 5, 10);
  EXPECT_EQ(left.vertex_count(), 18u);
  const auto a = left.take(), b = right.take();
  for (const auto& mesh : {a, b})
    for (std::size_t k = 0; k < mesh->indices.size(); k += 3) {
      const glm::vec3 p = mesh->positions[mesh->indices[k]], q = mesh->positions[mesh->indices[k + 1]],
                      r = mesh->positions[mesh->indices[k + 2]];
      EXPECT_GT(glm::cross(q - p, r - p).y, 0.0f);
    }
  // Column 5 ends the one and starts the other, with the same normal, so light shows no seam.
  for (int row = 0; row < 3; ++row) {
    const std::size_t ia = static_cast<std::size_t>(row * 6 + 5), ib = static_cast<std::size_t>(row * 6);
    EXPECT_EQ(a->positions[ia], b->positions[ib]);
    EXPECT_LT(glm::distance(a->normals[ia], b->normals[ib]), 1e-5f);
  }
  // The steep back rows take the cliff's colour, the flat front the land's.
  EXPECT_GT(a->colors[0].g, a->colors[0].r);
  EXPECT_GT(a->colors[7].r, a->colors[7].g);
}

TEST(SceneryGeometryTest, PatternsAreSharedAndTile) {
  for (const char* name : {"grain", "strata", "planks", "bricks", "windows", "lit_windows", "lane", "ribs",
                           "stripes", "waves", "snow"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_pattern(name));
    const auto t = pattern_texture(name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pattern_texture(name), t) << "shared while held";
    EXPECT_EQ(t->wrap, ks::TextureWrap::Repeat);
    const ks::Bitmap& px = t->pixels();
    bool varied = false;
    for (int y = 0; y < px.height && !varied; ++y)
      for (int x = 0; x < px.width; ++x) varied |= px.at(x, y) != px.at(0, 0);
    EXPECT_TRUE(varied) << "a pattern, not a flat colour";
    // Repeated, its edges meet no worse than its own neighbouring rows and columns do (a painted line
    // between boards or storeys included): no seam every tile.
    auto step = [&](int x0, int y0, int x1, int y1) {
      return std::abs(static_cast<int>(px.at(x0, y0).g) - static_cast<int>(px.at(x1, y1).g));
    };
    auto across = [&](int a, int b, bool columns) {
      int sum = 0;
      for (int k = 0; k < px.width; ++k) sum += columns ? step(a, k, b, k) : step(k, a, k, b);
      return sum;
    };
    int worst_column = 0, worst_row = 0;
    for (int j = 0; j + 1 < px.width; ++j) {
      worst_column = std::max(worst_column, across(j, j + 1, true));
      worst_row = std::max(worst_row, across(j, j + 1, false));
    }
    EXPECT_LE(across(px.width - 1, 0, true), worst_column + 2 * px.width);
    EXPECT_LE(across(px.height - 1, 0, false), worst_row + 2 * px.width);
  }
  EXPECT_FALSE(is_pattern("plaid"));
  EXPECT_EQ(pattern_texture("plaid"), nullptr);
}

}  // namespace

// Collider shapes: each one rests where its geometry says, at its object's scale; meshes are triangles
// when static and hulls on bodies; bad mesh data is reported, not trusted.
#include <functional>

#include <gtest/gtest.h>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "tests/engine/physics/physics_fixture.h"

namespace ks {
namespace {

using test::PhysicsTest;
using ColliderTest = PhysicsTest;

// A unit cube centred on the origin, as triangles.
void cube_mesh(std::vector<glm::vec3>& v, std::vector<std::uint32_t>& idx) {
  v.clear();
  for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
}

TEST_F(ColliderTest, EachShapeRestsOnItsGeometry) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> add;
    float rest_y;  // of the object's origin, on ground whose top is y = 0
  };
  const Case cases[] = {
      {"box",
       [](SceneObject& o) {
         o.add_component<BoxCollider>().set_size({1, 0.4f, 1});
       },
       0.2f},
      {"scaled box",
       [](SceneObject& o) {
         o.transform().local_scale = {1, 3, 1};
         o.add_component<BoxCollider>().set_size({1, 0.4f, 1});
       },
       0.6f},
      {"offset sphere",
       [](SceneObject& o) {
         auto& s = o.add_component<SphereCollider>();
         s.set_radius(0.3f);
         s.set_center({0, -1, 0});
       },
       1.3f},
      {"upright capsule",
       [](SceneObject& o) {
         auto& c = o.add_component<CapsuleCollider>();
         c.set_radius(0.25f);
         c.set_height(2.0f);
       },
       1.0f},
      {"lying capsule",
       [](SceneObject& o) {
         auto& c = o.add_component<CapsuleCollider>();
         c.set_radius(0.25f);
         c.set_height(2.0f);
         c.set_direction(CapsuleDirection::X);
       },
       0.25f},
      {"mesh hull on a body",
       [](SceneObject& o) {
         std::vector<glm::vec3> v;
         std::vector<std::uint32_t> idx;
         cube_mesh(v, idx);
         o.add_component<MeshCollider>().set_mesh(v, idx);
       },
       0.51f},  // the hull keeps a 1 cm margin
  };
  float x = -20.0f;
  make_static_box("Ground", {0, -0.5f, 0}, {60, 1, 10});
  std::vector<std::pair<const Case*, Rigidbody*>> bodies;
  for (const Case& c : cases) {
    SceneObject& o = engine().create_object(c.name);
    o.transform().local_position = {x += 6.0f, 3, 0};
    c.add(o);
    auto& rb = o.add_component<Rigidbody>();
    rb.set_constraints(kFreezeRotation);  // rest on the shape, not roll off it
    bodies.emplace_back(&c, &rb);
  }
  steps(150);
  for (const auto& [c, rb] : bodies) {
    SCOPED_TRACE(c->name);
    EXPECT_NEAR(rb->object().transform().position().y, c->rest_y, 0.02f);
  }
}

TEST_F(ColliderTest, StaticMeshIsCollidedAsTrianglesAndBadMeshesAreReported) {
  // A ramp of two triangles, and a concave V-shaped trough that a hull would fill in.
  SceneObject& trough = engine().create_object("Trough");
  auto& mesh = trough.add_component<MeshCollider>();
  mesh.set_mesh({{-4, 2, -2}, {0, 0, -2}, {4, 2, -2}, {-4, 2, 2}, {0, 0, 2}, {4, 2, 2}},
                {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5});
  Rigidbody& ball = make_box("Ball", {1.5f, 5, 0}, glm::vec3(0.4f));
  ball.object().get_component<BoxCollider>()->set_enabled(false);
  ball.object().add_component<SphereCollider>().set_radius(0.2f);
  steps(250);
  // Rolled down into the bottom of the V.
  EXPECT_NEAR(ball.object().transform().position().x, 0.0f, 0.1f);
  EXPECT_LT(ball.object().transform().position().y, 0.5f);
  EXPECT_GT(ball.object().transform().position().y, 0.1f);

  SceneObject& broken = engine().create_object("Broken");
  broken.transform().local_position = {20, 0, 0};
  broken.add_component<MeshCollider>().set_mesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
  EXPECT_TRUE(
      engine().log().has_line("MeshCollider on Broken: index 2 is past the vertices; the collider is empty"));
  Rigidbody& faller = make_box("Faller", {20, 2, 0}, glm::vec3(0.5f));
  steps(60);
  EXPECT_LT(faller.object().transform().position().y, -1.0f);  // nothing there to land on
}

TEST_F(ColliderTest, FrictionAndBouncinessMixAcrossTheTwoColliders) {
  struct Slide {
    float box, ground;
    float speed;  // after half a second, from 5 m/s: 5 - sqrt(box * ground) * g * 0.5
  };
  const Slide slides[] = {
      {0.0f, 0.6f, 5.0f}, {0.6f, 0.6f, 5.0f - 0.6f * 9.81f * 0.5f}, {0.2f, 0.8f, 5.0f - 0.4f * 9.81f * 0.5f}};
  float z = 0.0f;
  for (const Slide& c : slides) {
    SCOPED_TRACE(testing::Message() << c.box << " on " << c.ground);
    z += 10.0f;
    make_static_box("Ground", {0, -0.5f, z}, {100, 1, 4}).get_component<Collider>()->set_friction(c.ground);
    Rigidbody& box = make_box("Box", {0, 0.5f, z});
    box.object().get_component<Collider>()->set_friction(c.box);
    box.set_constraints(kFreezeRotation);
    steps(5);
    box.set_velocity({5, 0, 0});
    steps(25);
    EXPECT_NEAR(box.velocity().x, c.speed, 0.15f);
  }

  // A lively ball on a dead floor still bounces: dropped from 2 m at 0.8, it comes back to about 0.8^2 * 2.
  make_static_box("Floor", {0, -0.5f, -20}, {4, 1, 4});
  Rigidbody& ball = make_box("Ball", {0, 2.25f, -20}, glm::vec3(0.5f));
  ball.object().get_component<BoxCollider>()->set_enabled(false);
  auto& sphere = ball.object().add_component<SphereCollider>();
  sphere.set_radius(0.25f);
  sphere.set_bounciness(0.8f);
  ball.set_constraints(kFreezeRotation);
  float peak = 0.0f;
  bool bounced = false;
  for (int i = 0; i < 150; ++i) {
    steps(1);
    if (ball.velocity().y > 0.5f) bounced = true;
    if (bounced) peak = std::max(peak, ball.object().transform().position().y - 0.25f);
  }
  EXPECT_NEAR(peak, 0.64f * 2.0f, 0.15f);
}

}  // namespace
}  // namespace ks

// Camera maths and the scene-side contracts that need no GPU: oblique near planes, the main camera,
// screen points, material instances.
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {
namespace {

// Checks camera results that can be worked out by hand, with no renderer installed. This helper
// takes a camera-space point through a projection and divides by w, which gives the depth that the
// two oblique tests compare with -1 at the near plane and 1 at the far one. The remaining tests
// build cameras or renderers as components in the fixture's engine, then read back which camera is
// the main one, where a point lands on screen and which material a renderer holds.
glm::vec3 ndc(const glm::mat4& p, glm::vec3 point) {
  const glm::vec4 c = p * glm::vec4(point, 1.0f);
  return glm::vec3(c) / c.w;
}

class CameraTest : public EngineTest {
 protected:
  Camera& make(const char* name, const char* tag = "Untagged") {
    SceneObject& o = engine().create_object(name);
    o.set_tag(tag);
    return o.add_component<Camera>();
  }
};

// The plane (0, 0, -1, -2) gives -z - 2, which is zero at z = -2 and positive beyond it, so
// positive marks the kept side.
TEST_F(CameraTest, ObliqueMatrixMatchesWorkedNumbers) {
  Camera& cam = make("Cam");
  // 90 degrees, square, near 1, far 10: the third row is (0, 0, -11/9, -20/9).
  cam.set_projection_matrix(glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f));
  // Keep z <= -2 in camera space: the near plane moves out to 2 m.
  const glm::mat4 m = cam.calculate_oblique_matrix({0.0f, 0.0f, -1.0f, -2.0f});
  const glm::mat4 p = cam.projection_matrix();
  // glm indexes by column first, so m[col][2] is the third row. The other three must stay as they
  // were: they give x, y and w, and a change there would shift the picture as well as the depth.
  for (int col = 0; col < 4; ++col) {
    EXPECT_FLOAT_EQ(m[col][0], p[col][0]);
    EXPECT_FLOAT_EQ(m[col][1], p[col][1]);
    EXPECT_FLOAT_EQ(m[col][3], p[col][3]);
  }
  EXPECT_NEAR(m[0][2], 0.0f, 1e-6f);
  EXPECT_NEAR(m[1][2], 0.0f, 1e-6f);
  EXPECT_NEAR(m[2][2], -1.5f, 1e-5f);
  EXPECT_NEAR(m[3][2], -5.0f, 1e-5f);
  // By hand: at z = -2 the third row gives 3 - 5 = -2 over w = 2, so -1. At z = -10 it gives 15 -
  // 5 = 10 over w = 10, so 1.
  EXPECT_NEAR(ndc(m, {0, 0, -2}).z, -1.0f, 1e-5f);
  EXPECT_NEAR(ndc(m, {0, 0, -10}).z, 1.0f, 1e-5f);
}

TEST_F(CameraTest, ObliquePlaneTiltedPutsThePlaneAtTheNearDepth) {
  engine().app().set_screen_size(400, 300);
  Camera& cam = make("Cam");
  cam.near_clip = 0.3f;
  cam.far_clip = 100.0f;
  // A plane through (0, -1, -4) tilted back: normal (0, 0.6, -0.8), kept side away from the eye.
  const glm::vec3 n(0.0f, 0.6f, -0.8f), on(0.0f, -1.0f, -4.0f);
  // The fourth number is -dot(n, on) = -(-0.6 + 3.2) = -2.6. That is also the plane's value at the
  // eye, which sits at the origin, so the eye is on the clipped side.
  const glm::mat4 m = cam.calculate_oblique_matrix(glm::vec4(n, -glm::dot(n, on)));
  // This is (0, -0.8, -0.6), at right angles to n. As n has no x part, the sideways shift in the
  // loop stays in the plane too.
  const glm::vec3 along = glm::normalize(glm::cross(n, glm::vec3(1, 0, 0)));
  for (float t : {-1.0f, 0.0f, 1.5f}) {
    const glm::vec3 point = on + along * t + glm::vec3(0.5f * t, 0, 0);
    EXPECT_NEAR(ndc(m, point).z, -1.0f, 1e-3f) << "t " << t;
  }
  const float kept = ndc(m, on + n * 0.5f).z;
  EXPECT_GT(kept, -1.0f);
  EXPECT_LT(kept, 1.0f);
  EXPECT_LT(ndc(m, on - n * 0.5f).z, -1.0f) << "the eye's side of the plane is clipped";
}

TEST_F(CameraTest, MainIsTheFirstLiveCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  make("Side");
  Camera& first = make("First", "MainCamera");
  Camera& second = make("Second", "MainCamera");
  EXPECT_EQ(Camera::main(), &first);
  // A disabled component and an inactive object are two separate ways to drop out, so one camera
  // is taken out by each.
  first.set_enabled(false);
  EXPECT_EQ(Camera::main(), &second);
  second.object().set_active(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::current(), nullptr) << "only set while rendering";
}

TEST_F(CameraTest, ScreenPointsAndRaysAgree) {
  engine().app().set_screen_size(640, 360);
  Camera& cam = make("Cam");
  cam.object().transform().local_position = {2, 1, -5};
  cam.object().transform().set_euler_angles({10, 30, 0});
  const glm::vec3 world(3.0f, 2.0f, 4.0f);
  const glm::vec3 screen = cam.world_to_screen_point(world);
  EXPECT_GT(screen.z, 0.0f) << "in front";
  const Camera::Ray ray = cam.screen_point_to_ray({screen.x, screen.y});
  // The point on the ray nearest to the world point. The formula needs a direction of unit length,
  // and gives the world point back just when the ray passes through it.
  const glm::vec3 back = ray.origin + ray.direction * glm::dot(world - ray.origin, ray.direction);
  EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
  const glm::vec3 centre = cam.screen_point_to_ray({320, 180}).direction;
  EXPECT_NEAR(glm::dot(centre, cam.object().transform().forward()), 1.0f, 1e-5f);
  // Y runs down on screen, as input reports it.
  EXPECT_LT(
      cam.world_to_screen_point(cam.object().transform().position() +
                                cam.object().transform().forward() * 5.0f + cam.object().transform().up())
          .y,
      180.0f);
}

TEST_F(CameraTest, MaterialIsTheRenderersOwnInstance) {
  auto shared = std::make_shared<Material>("Body");
  auto& a = engine().create_object("A").add_component<MeshRenderer>(Mesh::box(), shared);
  auto& b = engine().create_object("B").add_component<MeshRenderer>(Mesh::box(), shared);
  // The first call gives this renderer a copy to write to. From then on its shared_material()
  // returns that copy too, while the other renderer keeps the original.
  Material* own = a.material();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->name, "Body (Instance)");
  EXPECT_EQ(a.material(), own) << "made once";
  own->color = {1, 0, 0, 1};
  own->set_float("_Rotation", 45.0f);
  EXPECT_EQ(shared->color, glm::vec4(1.0f));
  EXPECT_FALSE(shared->has_float("_Rotation"));
  EXPECT_EQ(b.shared_material(), shared.get());
  EXPECT_EQ(a.shared_material(), own);
}

}  // namespace
}  // namespace ks::test

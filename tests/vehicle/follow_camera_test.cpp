// The follow camera keeps up with the bike, leads it, and holds still while the run is paused.
#include "vehicle/follow_camera.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace ks {
namespace {

// The camera is placed once by snap() and from then on eases towards its target frame by frame in
// game time, so the tests move the target and compare positions before and after.
class FollowCameraTest : public test::EngineTest {};

TEST_F(FollowCameraTest, EasesAfterTheTargetAndHoldsWhilePaused) {
  SceneObject& bike = engine().create_object("Bike");
  auto& cam = engine().create_object("Camera").add_component<FollowCamera>();
  cam.target = bike;
  // Without this the first frame would also contain the way from the camera's own starting place.
  cam.snap();
  const glm::vec3 start = cam.object().transform().position();
  EXPECT_NEAR(start.z, -10.0f, 1e-4f);
  EXPECT_GT(cam.object().transform().forward().z, 0.9f) << "it looks at the bike's plane";

  bike.transform().local_position = {20.0f, 0.0f, 0.0f};
  engine().frame();
  const float first_step = cam.object().transform().position().x - start.x;
  EXPECT_GT(first_step, 0.0f);
  EXPECT_LT(first_step, 5.0f) << "it eases, it does not jump";
  step(3.0);
  EXPECT_NEAR(cam.object().transform().position().x, 20.0f, 0.5f);

  // Two real seconds are 0.00002 game seconds at this scale, so the camera may creep a little
  // towards a target 40 m away; hence a tolerance and not equality.
  engine().time().set_time_scale(0.00001f);
  bike.transform().local_position = {60.0f, 0.0f, 0.0f};
  const glm::vec3 paused = cam.object().transform().position();
  step(2.0);
  EXPECT_NEAR(cam.object().transform().position().x, paused.x, 0.01f);
}

}  // namespace
}  // namespace ks

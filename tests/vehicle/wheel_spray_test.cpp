// Dirt flies behind the rear wheel only while it is on the ground and driven.
#include "vehicle/wheel_spray.h"

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/particle_system.h"
#include "tests/support/engine_fixture.h"
#include "vehicle/bike_controller.h"
#include "vehicle/bike_rig.h"

namespace ks {
namespace {

// Puts bikes with a spray at the rear wheel over a flat ground and drives them through one shared
// throttle. Tests read the rate the spray asks for, which follows the bike at once, and the
// particle count, which lags behind because dirt already thrown lives on for a while.
class WheelSprayTest : public test::EngineTest {
 protected:
  WheelSprayTest() {
    install_physics(engine());
    SceneObject& ground = engine().create_object("Ground");
    ground.transform().local_position = {0.0f, -0.5f, 0.0f};
    ground.add_component<BoxCollider>().set_size({2000.0f, 1.0f, 10.0f});
  }
  WheelSpray& spray_on_bike_at(glm::vec3 at) {
    SceneObject& root = engine().create_object("Bike");
    root.transform().local_position = at;
    BikeRig rig = build_bike_rig(root);
    return add_wheel_spray(root, *rig.controller, rig.rear_wheel->transform().local_position, 0.36f);
  }
  void throttle(float v) { engine().input().feed_axis("Vertical", "test", v); }
};

TEST_F(WheelSprayTest, SpraysOnlyWhileTheRearWheelIsDrivenOnTheGround) {
  WheelSpray& ground = spray_on_bike_at({0.0f, 0.02f, 0.0f});
  // Shares the throttle with the other bike, so only contact with the ground differs. In the 2.5 s
  // up to its checks it falls about 31 m of its 40 and is still in the air.
  WheelSpray& air = spray_on_bike_at({0.0f, 40.0f, 5.0f});
  step(0.5);
  EXPECT_EQ(ground.spray->particle_count(), 0u) << "standing still, off the throttle";

  throttle(0.4f);
  step(0.5);
  const float gentle = ground.wanted_rate();
  throttle(1.0f);
  step(1.5);
  EXPECT_GT(ground.wanted_rate(), gentle) << "harder on the throttle and faster";
  EXPECT_GT(gentle, 0.0f);
  EXPECT_GT(ground.spray->particle_count(), 10u);
  EXPECT_EQ(air.wanted_rate(), 0.0f) << "a wheel in the air throws nothing";
  EXPECT_EQ(air.spray->particle_count(), 0u);

  // The throttle stays fully open, so it is the switch alone that stops the spray.
  ground.bike->on = false;
  step(0.1);
  EXPECT_EQ(ground.wanted_rate(), 0.0f) << "a bike switched off throws nothing";
  // No new dirt is added by now; this wait lets the last particles die.
  step(1.5);
  EXPECT_EQ(ground.spray->particle_count(), 0u) << "the dirt settles";
}

}  // namespace
}  // namespace ks

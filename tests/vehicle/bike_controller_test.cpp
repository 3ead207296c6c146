// The bike on real physics: it pulls up to its top speed, brakes, stands on slopes, rears up no further than
// its wheelie limit and turns in the air; upgrades must be felt. The rider holds on through landings near
// the ground's angle and not too hard, and a wheel spun against a wall reads on the speedometer.
#include "vehicle/bike_controller.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"
#include "vehicle/bike_rig.h"

namespace ks {
namespace {

// Each test builds its bike with build_bike_rig on a long flat ground, feeds the two input axes
// and runs frames, then reads the controller. An axis keeps its value until it is fed again, so a
// test that changes phase has to feed it anew. Tests that run several bikes destroy each one and
// run a frame before the next takes its place.
class BikeTest : public test::EngineTest {
 protected:
  BikeTest() {
    install_physics(engine());
    SceneObject& ground = engine().create_object("Ground");
    // With a box 1 m high, a centre at -0.5 puts the surface at height 0, so a bike's starting
    // height is also its height above the ground.
    ground.transform().local_position = {0.0f, -0.5f, 0.0f};
    ground.add_component<BoxCollider>().set_size({2000.0f, 1.0f, 10.0f});
  }
  // The settings are put in after the rig is built but before any frame runs, so the first physics
  // step already uses them. Fields a caller does not name keep their defaults.
  BikeController& bike(BikeController::Settings settings = {}, glm::vec3 at = {0.0f, 0.02f, 0.0f}) {
    SceneObject& root = engine().create_object("Bike");
    root.transform().local_position = at;
    BikeRig rig = build_bike_rig(root);
    rig.controller->settings = settings;
    return *rig.controller;
  }
  // Vertical is the throttle above zero and the brake below it; a negative Horizontal leans the
  // bike back.
  void axes(float vertical, float horizontal) {
    engine().input().feed_axis("Vertical", "test", vertical);
    engine().input().feed_axis("Horizontal", "test", horizontal);
  }
  float speed_after(BikeController::Settings s, double seconds) {
    BikeController& b = bike(s);
    axes(1.0f, 0.0f);
    step(seconds);
    // Read before the bike is destroyed, as b is a reference into that object.
    const float v = b.current_speed();
    engine().destroy(b.object());
    // Each run starts at the same spot, so the old bike has to be gone before the next one is
    // built there.
    engine().frame();
    axes(0.0f, 0.0f);
    return v;
  }
};

TEST_F(BikeTest, PullsUpToItsTopSpeedAndUpgradesAreFelt) {
  const float starter = speed_after({}, 6.0);
  EXPECT_NEAR(starter, 30.0f, 2.5f) << "a starting bike tops out near 30";
  // One second is too short for either bike to reach its top speed, so this compares pull and not
  // the higher limit.
  const float quick_start = speed_after({}, 1.0);
  const float tuned = speed_after({.top_speed = 70.0f, .drive_power = 2.0f}, 1.0);
  EXPECT_GT(tuned, quick_start * 1.5f) << "ten acceleration upgrades pull clearly harder";
  EXPECT_GT(speed_after({.top_speed = 70.0f, .drive_power = 2.0f}, 8.0), 60.0f);
}

TEST_F(BikeTest, BrakesToAStopAndStaysOff) {
  BikeController& b = bike();
  axes(1.0f, 0.0f);
  step(3.0);
  // Guards the braking check: from a low speed, stopping within a second would prove little.
  ASSERT_GT(b.current_speed(), 20.0f);
  axes(-1.0f, 0.0f);
  // The lowest speed is kept, not the last, because the brake stays held after the bike has
  // stopped and may still move it.
  float slowest = b.current_speed();
  for (int i = 0; i < 60; ++i) {
    engine().frame();
    slowest = std::min(slowest, b.current_speed());
  }
  EXPECT_LT(slowest, 3.0f) << "stopped within a second";
  axes(0.0f, 0.0f);
  step(1.0);
  // Switched off only after the brake is released and the bike has settled, so the throttle alone
  // could raise the speed read next.
  b.on = false;
  const float before = b.current_speed();
  axes(1.0f, 0.0f);
  step(1.0);
  EXPECT_LE(b.current_speed(), before + 0.5f) << "a switched-off bike ignores the throttle";
}

// The highest pitch must lie between 18 and 45 degrees for a limit of 30, and between 42 and 85
// for 70, so the limit has to have a real effect for both to pass.
TEST_F(BikeTest, RearsUpNoFurtherThanItsWheelieLimit) {
  for (float limit : {30.0f, 70.0f}) {
    BikeController& b = bike({.wheelie_limit = limit});
    axes(0.6f, -1.0f);
    float highest = 0.0f;
    for (int i = 0; i < 150; ++i) {
      engine().frame();
      highest = std::max(highest, b.pitch_to_ground());
    }
    EXPECT_GT(highest, limit * 0.6f) << "leaning back lifts the front, limit " << limit;
    EXPECT_LT(highest, limit + 15.0f) << "but not past the limit, limit " << limit;
    engine().destroy(b.object());
    engine().frame();
  }
}

TEST_F(BikeTest, TurnsInTheAirFasterWithMoreAirRotation) {
  auto turned = [&](float air) {
    // The air rotation is carried by the brake_power setting. In half a second the bike falls only
    // about 1.2 m of its 40, so it cannot touch down during the turn.
    BikeController& b = bike({.brake_power = air}, {0.0f, 40.0f, 0.0f});
    axes(0.0f, -1.0f);
    const float before = b.object().transform().euler_angles().z;
    step(0.5);
    EXPECT_FALSE(b.grounded());
    float after = b.object().transform().euler_angles().z;
    engine().destroy(b.object());
    engine().frame();
    // The angle jumps at 360 degrees: from 350 to 20 the difference is -330, and adding 360 gives
    // the true 30. This holds only for turns of less than a full circle.
    return std::fmod(after - before + 360.0f, 360.0f);
  };
  const float slow = turned(15.0f);
  const float fast = turned(30.0f);
  EXPECT_GT(slow, 20.0f) << "leaning back flips the bike backwards";
  EXPECT_GT(fast, slow * 1.4f);
}

TEST_F(BikeTest, StandsStillOnASlope) {
  SceneObject& slope = engine().create_object("Slope");
  slope.transform().local_position = {200.0f, 2.0f, 0.0f};
  slope.transform().set_euler_angles({0.0f, 0.0f, 15.0f});
  slope.add_component<BoxCollider>().set_size({40.0f, 1.0f, 10.0f});
  BikeController& b = bike({}, {200.0f, 3.2f, 0.0f});
  // Tipped like the slope, so both wheels meet it together and the bike does not pitch as it
  // lands.
  b.object().transform().set_euler_angles({0.0f, 0.0f, 15.0f});
  // The first second takes up the small drop and the settling; only movement after it counts as
  // sliding.
  step(1.0);
  const glm::vec3 rested = b.object().transform().position();
  step(2.0);
  EXPECT_LT(glm::length(b.object().transform().position() - rested), 0.3f);
}

TEST_F(BikeTest, ThrowsTheRiderOffLandingsTooFarOffTheGroundsAngleOrTooHard) {
  struct Case {
    const char* name;
    float height;  // of the drop onto the flat ground
    float pitch;   // the bike's nose above the horizon as it falls, degrees
    bool thrown;
  };
  for (const Case c :
       {Case{"level from 1.5 m", 1.5f, 0.0f, false}, Case{"nose up 25 from 1 m", 1.0f, 25.0f, false},
        Case{"nose down 25 from 1 m", 1.0f, -25.0f, false}, Case{"nose down 55 from 1 m", 1.0f, -55.0f, true},
        Case{"nose up 55 from 1 m", 1.0f, 55.0f, true}, Case{"level from 5 m", 5.0f, 0.0f, true}}) {
    SCOPED_TRACE(c.name);
    BikeController& b = bike({}, {0.0f, c.height, 0.0f});
    b.object().transform().set_euler_angles({0.0f, 0.0f, c.pitch});
    // Stops at the first landing, so a bounce cannot add a second or replace the one being
    // checked. The frame limit ends the wait if the bike never lands.
    for (int i = 0; i < 150 && b.landings() == 0; ++i) engine().frame();
    ASSERT_EQ(b.landings(), 1) << "one landing";
    const BikeController::Landing l = b.last_landing();
    EXPECT_EQ(l.thrown, c.thrown) << "pitch " << l.pitch << ", impact " << l.impact;
    EXPECT_EQ(b.rider_thrown(), c.thrown);
    EXPECT_NEAR(l.pitch, c.pitch, 12.0f) << "measured against the flat ground";
    // A level bike falls its whole height; a steep one meets the ground sooner with its lower wheel.
    if (c.pitch == 0.0f) {
      // From rest, a fall of h metres ends at the square root of 2gh: about 5.4 m/s from 1.5 m,
      // which the rider survives, and 9.9 from 5 m, which throws him off.
      EXPECT_NEAR(l.impact, std::sqrt(2.0f * 9.81f * c.height), 1.0f) << "as fast as the fall";
    }
    engine().destroy(b.object());
    engine().frame();
  }
}

TEST_F(BikeTest, HeldAgainstAWallWithTheThrottleOpenItsRearWheelSpinsOn) {
  SceneObject& wall = engine().create_object("Wall");
  // The wall's near face is at x = 2.5, so the bike meets it after a short run.
  wall.transform().local_position = {3.0f, 1.5f, 0.0f};
  wall.add_component<BoxCollider>().set_size({1.0f, 3.0f, 10.0f});
  BikeController& b = bike();
  axes(1.0f, 0.0f);
  step(4.0);
  // Two different speeds are read: forward_speed() is the bike's own movement, current_speed()
  // follows the wheel.
  EXPECT_LT(std::abs(b.forward_speed()), 0.5f) << "the wall holds the bike";
  EXPECT_GT(b.current_speed(), 8.0f) << "the speedometer reads the spinning wheel";
  axes(0.0f, 0.0f);
  step(4.0);
  EXPECT_LT(b.current_speed(), 2.0f) << "let go, the wheel comes to rest";
}

}  // namespace
}  // namespace ks

// The fuel gauge on a real run: what drains the tank, how fast, and the empty tank.
#include "src/gameplay/fule_dec.h"

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/ui/image.h"
#include "tests/gameplay/gameplay_fixture.h"
#include "vehicle/bike_controller.h"

namespace {

using gameplay_test::LevelRun;
using gameplay_test::RunOptions;
using gameplay_test::ui;

// Rides level 1 with the throttle open for `seconds` after the bike has settled; returns what it burnt.
float burnt_riding(int stored_fails, double seconds) {
  LevelRun r;
  ks::set(r.h.store(), keys::Fails, stored_fails);
  r.h.restart();  // "Fails" is read when the gauge starts
  ks::set(r.h.store(), keys::Level, 1);
  r.h.load(scenes::kGamePlay);
  r.h.frames(1);
  r.release();
  r.h.step(1.0);
  const float before = r.gauge().fill();
  r.h.engine().input().feed_axis("Vertical", "test", 1.0f);
  r.h.step(seconds);
  EXPECT_GT(r.bike().get_component<ks::BikeController>()->current_speed(), 2.0f) << "the bike is riding";
  return before - r.gauge().fill();
}

TEST(FuleDecTest, AtRestTheTankKeepsItsFuel) {
  LevelRun r;
  r.release();
  r.h.step(1.0);  // the bike settles on its wheels
  const float before = r.gauge().fill();
  r.h.step(20.0);
  EXPECT_LE(r.bike().get_component<ks::BikeController>()->current_speed(), 2.0f);
  EXPECT_FLOAT_EQ(r.gauge().fill(), before);
}

TEST(FuleDecTest, RidingDrainsAndThreeStoredFailsDivideTheDrainByThree) {
  const double seconds = 4.0;
  const float normal = burnt_riding(0, seconds);
  // At most the full rate for the whole ride; the first moments below crawling speed cost nothing.
  EXPECT_LE(normal, FuleDec::kDrain * seconds + 1e-4f);
  EXPECT_GT(normal, FuleDec::kDrain * (seconds - 1.0));
  EXPECT_NEAR(burnt_riding(3, seconds), normal / 3.0f, 1e-5f) << "the same ride with 3 stored Fails";
  EXPECT_NEAR(burnt_riding(2, seconds), normal, 1e-5f);
}

TEST(FuleDecTest, StuckAgainstAWallWithTheThrottleOpenTheEngineBurnsOnSoTheRunEnds) {
  LevelRun r;
  r.release();
  r.h.step(1.0);
  ks::SceneObject& wall = r.place_at_bike("Grass", false);
  wall.transform().set_position(r.bike().transform().position() + glm::vec3(2.5f, 1.5f, 0.0f));
  wall.get_component<ks::BoxCollider>()->set_size({1.0f, 3.0f, 6.0f});
  r.h.engine().input().feed_axis("Vertical", "test", 1.0f);
  r.h.step(3.0);
  const float before = r.gauge().fill();
  const float x = r.bike().transform().position().x;
  r.h.step(10.0);
  EXPECT_NEAR(r.bike().transform().position().x, x, 0.2f) << "the wall holds the bike";
  EXPECT_NEAR(before - r.gauge().fill(), FuleDec::kDrain * 10.0f, 1e-3f) << "the spinning wheel burns fuel";
  r.gauge().Health_bar->set_fill_amount(0.01f);
  r.h.step(5.0);
  EXPECT_TRUE(r.run().run_ended()) << "and the tank runs dry";
}

TEST(FuleDecTest, AnEmptyTankFailsTheRunInThatFrame) {
  LevelRun r;
  r.release();
  r.gauge().Health_bar->set_fill_amount(0.0f);
  r.h.frames(1);
  EXPECT_TRUE(r.run().run_ended());
  EXPECT_FALSE(GameManager2::levelRunning);
  EXPECT_FLOAT_EQ(r.h.engine().audio_listener().volume(), 0.0f) << "the camera's listener is off";
  r.h.step(2.1);
  EXPECT_TRUE(r.h.active(ui("FailPanel")));
  EXPECT_EQ(ks::get(r.h.store(), keys::FailCounter(1)), 1);
}

TEST(FuleDecTest, NothingDrainsOutsideARun) {
  LevelRun r({.level = 1, .tutorial_seen = false});  // waiting for the help panel: no run yet
  r.h.engine().input().feed_axis("Vertical", "test", 1.0f);
  r.gauge().Health_bar->set_fill_amount(0.0f);
  r.h.step(1.0);
  EXPECT_FALSE(r.run().run_ended()) << "an empty bar fails only a running level";
}

}  // namespace

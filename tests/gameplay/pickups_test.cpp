// Pickups, checkpoints and hazards on a real run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "src/gameplay/coin_collect.h"
#include "src/gameplay/container_rotate_animation_control.h"
#include "src/gameplay/container_rotate_up.h"
#include "src/gameplay/fuel_collect.h"
#include "src/gameplay/level_builder.h"
#include "src/gameplay/parking_detector.h"
#include "src/gameplay/parking_zone.h"
#include "src/gameplay/player_check_points.h"
#include "src/gameplay/prop_animator.h"
#include "src/gameplay/ramp_down_animator_control.h"
#include "src/gameplay/ramp_rotate_reset.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace {

using gameplay_test::LevelRun;
using gameplay_test::RunOptions;
using gameplay_test::ui;

// Both members refer to components owned by objects in the run's scene, so a Parking must not be
// used after the LevelRun it was made from is gone.
struct Parking {
  ParkingDetector& detector;
  ParkingZone& zone;
};

// A parking zone made by hand on a running level, its detector filling the HUD's parking bar: the zone
// hears the bike's parts come and go, the detector (off, so it moves only when the zone says) counts.
Parking parking_zone(LevelRun& r) {
  ks::SceneObject& zone = r.h.engine().create_object("Zone");
  auto& detector = r.h.engine().create_object("Detector", &zone).add_component<ParkingDetector>();
  detector.parkingSlider = r.h.object(ui("PlayPanel/ParkingBar"));
  detector.set_enabled(false);
  auto& parking = zone.add_component<ParkingZone>();
  parking.detector = detector;
  return {detector, parking};
}

TEST(PickupsTest, ACoinIsTakenOnceByAllTheBikesColliders) {
  LevelRun r({.level = 1});
  r.release();
  ks::SceneObject& coin = *r.h.object("Levels/Level1/Coins/Coin1");
  // The checks follow with no frames call between, so they rely on put_bike itself letting physics
  // report the contact.
  r.put_bike(coin.transform().position() - glm::vec3(0.0f, 0.4f, 0.0f));  // body and both wheels on it
  EXPECT_FALSE(coin.active_self());
  // The run, the collector, the controller and the HUD each hold a coin count, and all four must
  // agree. A count of 3 here would mean that the body and both wheels had each taken the coin.
  EXPECT_EQ(r.run().coinsInNumber, 1);
  EXPECT_EQ(r.bike().get_component<CoinCollect>()->coinNum, 1);
  EXPECT_EQ(r.controller().CoinCounter, 1);
  EXPECT_EQ(r.h.text(ui("PlayPanel/CoinsText")), "1");
  // Takes the bike off the coin's spot first, so that the second placement is a new arrival and
  // not a contact still going on.
  r.put_bike({30.0f, 0.3f, 0.0f});
  r.put_bike(coin.transform().position() - glm::vec3(0.0f, 0.4f, 0.0f));
  EXPECT_EQ(r.run().coinsInNumber, 1) << "a switched-off coin cannot be taken again";
}

TEST(PickupsTest, FuelCansSpinAndGoWhenTaken) {
  LevelRun r({.level = 1});
  r.release();
  ks::SceneObject& can = *r.h.object("Levels/Level1/FuelCan1");
  const glm::vec3 before = can.transform().forward();
  // The step is kept short because acos only gives angles from 0 to 180 degrees. A tenth of a
  // second turns the can 50 degrees, well inside that range.
  r.h.step(0.1);
  // The angle comes from the dot product of the two forward vectors. Rounding can push that
  // product just past 1, where acos returns NaN, hence the clamp.
  const float turned =
      glm::degrees(std::acos(glm::clamp(glm::dot(before, can.transform().forward()), -1.0f, 1.0f)));
  // The 9 degrees of slack cover about one frame more or less: at 60 frames a second, one frame
  // turns the can 500 / 60 = 8.3 degrees.
  EXPECT_NEAR(turned, 50.0f, 9.0f) << "500 degrees a second about the up axis";
  EXPECT_NEAR(can.transform().up().y, 1.0f, 1e-4f);
  // A taken can is destroyed, while a coin is only switched off. The Ref turns false when its
  // object goes; the plain reference can must not be touched after that.
  ks::Ref<ks::SceneObject> ref(can);
  r.put_bike(can.transform().position() - glm::vec3(0.0f, 0.5f, 0.0f));
  r.h.frames(1);
  EXPECT_FALSE(ref);
}

TEST(PickupsTest, CheckpointsShowOneAtATimeInOrder) {
  LevelRun r({.level = 2});
  r.release();
  auto& chain = *r.bike().get_component<PlayerCheckPoints>();
  ASSERT_EQ(chain.TotalCheckPoints, 3);
  // Writes the chain as one digit per point, 1 for a point that is showing, so "010" means that
  // only Point2 can be seen.
  auto shown = [&] {
    std::string s;
    for (int k = 1; k <= 3; ++k)
      s += r.h.object("Levels/Level2/CheckPoints/Point" + std::to_string(k))->active_self() ? "1" : "0";
    return s;
  };
  EXPECT_EQ(shown(), "100");
  // Each pass rides to the one point showing and names the state expected next: from "100", taking
  // Point1 gives "010", then "001", and the last point leaves "000".
  for (const char* after : {"010", "001", "000"}) {
    ks::SceneObject* target = nullptr;
    for (int k = 1; k <= 3 && !target; ++k) {
      ks::SceneObject* p = r.h.object("Levels/Level2/CheckPoints/Point" + std::to_string(k));
      if (p->active_self()) target = p;
    }
    ASSERT_NE(target, nullptr);
    r.put_bike(target->transform().position() - glm::vec3(0.0f, 0.6f, 0.0f));
    EXPECT_EQ(shown(), after);
  }
  EXPECT_EQ(chain.i, 3);
  EXPECT_FLOAT_EQ(chain.counter, 3.0f);
  ks::SceneObject& extra = r.place_at_bike("point");
  r.h.frames(1);
  EXPECT_TRUE(extra.active_self()) << "once the chain is taken, points are ignored";
  EXPECT_FLOAT_EQ(chain.counter, 3.0f);
}

TEST(PickupsTest, ParkingBarFillsWhileInsideAndKeepsOnlyAFullBar) {
  struct Case {
    int frames;
    float after_leaving;
  };
  // 60 frames leave the bar part full, so leaving empties it; 130 frames are enough to fill it,
  // and a full bar stays at 1.
  for (const Case c : {Case{60, 0.0f}, Case{130, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames inside");
    LevelRun r({.level = 1});
    r.release();
    auto [detector, parking] = parking_zone(r);
    ks::SceneObject& wheel = *r.h.object("Bikes/Bike0/RearWheel");
    ks::SceneObject& frame = *r.h.object("Bikes/Bike0/Frame");
    // The handlers are called directly, without physics, so the number of frames spent inside is
    // exact. Two parts go in, and the zone counts as left only when both have come out.
    parking.OnTriggerEnter(wheel);
    parking.OnTriggerEnter(frame);
    r.h.frames(c.frames);
    // The expected fill is worked out from the detector's own step and capped at 1, the bar's
    // upper limit.
    EXPECT_NEAR(detector.progress(), std::min(1.0f, c.frames * ParkingDetector::kStep), 1e-4f);
    EXPECT_TRUE(detector.parkingSlider->active_self());
    parking.OnTriggerExit(wheel);
    r.h.frames(1);
    EXPECT_GT(detector.progress(), 0.0f) << "half the bike is still in";
    parking.OnTriggerExit(frame);
    // Read with no frame in between: the exit of the last part settles the bar at once.
    EXPECT_FLOAT_EQ(detector.progress(), c.after_leaving);
    EXPECT_FALSE(detector.parkingSlider->active_self());
    r.h.frames(5);
    EXPECT_FLOAT_EQ(detector.progress(), c.after_leaving) << "nothing fills once the bike is out";
    // An explicit reset clears even the full bar that leaving had kept.
    detector.ResetParkingDectector();
    EXPECT_FLOAT_EQ(detector.progress(), 0.0f);
  }
}

TEST(PickupsTest, AWinningParkingZoneEndsTheLevelWhenFull) {
  LevelRun r({.level = 1});
  r.release();
  // The Parking is a temporary, but its zone member refers to a component in the scene, so the
  // reference outlives it.
  ParkingZone& parking = parking_zone(r).zone;
  parking.wins = true;
  parking.OnTriggerEnter(r.bike());
  // The bar is not yet full after 120 frames and is full by 130, so the win falls somewhere in
  // those last ten.
  r.h.frames(120);
  EXPECT_FALSE(r.run().run_ended());
  r.h.frames(10);
  EXPECT_TRUE(r.run().run_ended());
}

TEST(PickupsTest, ObstaclesTurnRedFromLevelSeven) {
  for (const auto& [level, red] : {std::pair{6, false}, std::pair{7, true}}) {
    SCOPED_TRACE("level " + std::to_string(level));
    LevelRun r({.level = level});
    r.release();
    ks::SceneObject& obstacle = r.place_at_bike("Fuck", false);
    auto shared = std::make_shared<ks::Material>("Obstacle");
    shared->color = {0, 0, 1, 1};
    auto& look = obstacle.add_component<ks::MeshRenderer>(ks::Mesh::box(glm::vec3(1.0f)), shared);
    r.h.frames(2);
    // Turning red has to give this renderer a material of its own. The test therefore reads the
    // colour through the renderer here, and through the first material in the next check.
    EXPECT_EQ(look.shared_material()->color == glm::vec4(1, 0, 0, 1), red);
    EXPECT_EQ(shared->color, glm::vec4(0, 0, 1, 1))
        << "other obstacles sharing the material keep their colour";
  }
}

TEST(PickupsTest, APlankFallsAFifthOfASecondAfterItIsTouched) {
  LevelRun r({.level = 2});
  r.release();
  ks::SceneObject& plank = *r.h.object("Levels/Level2/Plank1");
  auto* body = plank.get_component<ks::Rigidbody>();
  ASSERT_TRUE(body->is_kinematic());
  const float y = plank.transform().position().y;
  r.put_bike(plank.transform().position() + glm::vec3(0.0f, 0.3f, 0.0f));
  r.h.step(0.1);  // the bike lands on it within a few steps
  EXPECT_TRUE(body->is_kinematic()) << "held for 0.2 s after the contact";
  // This makes 0.4 s since the bike was put there, enough for the landing and the 0.2 s hold
  // together.
  r.h.step(0.3);
  EXPECT_FALSE(body->is_kinematic());
  EXPECT_TRUE(body->use_gravity());
  // Half a second of free fall at normal gravity is about 1.2 m, so the half metre asked for below
  // leaves room for a slow start.
  r.h.step(0.5);
  EXPECT_LT(plank.transform().position().y, y - 0.5f) << "it falls";
}

TEST(PickupsTest, ContainersAndRampsMoveWhenTheBikeReachesThem) {
  LevelRun r({.level = 2});
  r.release();
  ks::SceneObject& crate = *r.h.object("Levels/Level2/Crate");
  r.put_bike(crate.transform().position() + glm::vec3(0.0f, 0.55f, 0.0f));
  r.h.step(1.3);
  EXPECT_NEAR(crate.transform().position().y, -0.5f, 1e-3f) << "the container went down under the bike";

  ks::SceneObject& boom = *r.h.object("Levels/Level2/Boom");
  auto& control = *r.h.object("Levels/Level2/BoomSwitch")->get_component<RampDownAnimatorControl>();
  r.put_bike({96.0f, 0.3f, 0.0f});
  r.h.step(0.4);
  EXPECT_LT(boom.transform().position().y, 2.0f);
  r.h.step(0.6);
  EXPECT_NEAR(boom.transform().position().y, -2.5f, 1e-3f) << "the switch dropped the boom";
  // Several of the bike's colliders may touch the switch, so the count is taken as a starting
  // value and not expected to be a fixed number.
  const int contacts = control.count;
  EXPECT_GE(contacts, 1);
  // A later contact is still counted, but it must not start the animation again. By now the boom
  // has come to rest, so is_playing would show a second run.
  control.OnContact();
  EXPECT_EQ(control.count, contacts + 1);
  EXPECT_FALSE(boom.get_component<PropAnimator>()->is_playing()) << "only the first contact plays it";
}

TEST(PickupsTest, EachKindOfPropAnimation) {
  LevelRun r({.level = 1});
  std::vector<std::string> problems;
  // Lever and Gate name a target that is listed after them, so build_level has to cope with a
  // target that comes later in the list. Spinner names none and turns itself.
  const char* props = R"({"pieces": [
      {"name": "Spinner", "position": [0, 10, 0],
       "animation": {"kind": "container_rotate", "turn": [0, 0, 90]}},
      {"name": "Lever", "position": [5, 10, 0],
       "animation": {"kind": "container_up", "target": "Lid", "move": [0, 2, 0]}},
      {"name": "Lid", "position": [6, 10, 0]},
      {"name": "Gate", "trigger": true, "position": [10, 10, 0],
       "animation": {"kind": "ramp_reset", "target": "Swing", "turn": [0, 0, -30], "seconds": 2}},
      {"name": "Swing", "position": [12, 10, 0]}]})";
  const LevelData data = parse_level(nlohmann::json::parse(props), problems);
  // GoogleTest evaluates the streamed message only on failure, so front() is never called on an
  // empty list.
  ASSERT_TRUE(problems.empty()) << problems.front();
  ks::SceneObject& root = r.h.engine().create_object("TestProps");
  build_level(root, data, {});
  r.h.frames(1);
  auto piece = [&](const char* name) -> ks::SceneObject& { return *root.find_child(name); };
  // Euler angles can come back as 0 to 360, so a swing of -30 may read as 330; taking off 360
  // gives -30 again.
  auto roll = [&](const char* name) {  // degrees about Z, in -180..180
    const float z = piece(name).transform().local_euler_angles().z;
    return z > 180.0f ? z - 360.0f : z;
  };

  piece("Spinner").get_component<ContainerRotateAnimationControl>()->OnContact();
  piece("Lever").get_component<ContainerRotateUp>()->OnContact();
  piece("Gate").get_component<RampRotateReset>()->OnContact();
  // One second ends the Spinner's turn and the Lid's rise from 10 to 12, but is only half of the
  // Gate's two seconds, when Swing is furthest out.
  r.h.step(1.0);
  EXPECT_NEAR(roll("Spinner"), 90.0f, 0.5f);
  EXPECT_NEAR(piece("Lid").transform().local_position.y, 12.0f, 1e-3f) << "the lever lifts another piece";
  EXPECT_NEAR(roll("Swing"), -30.0f, 0.5f) << "halfway: swung out";
  // 2.1 s in all, just past the end of the Gate's two seconds.
  r.h.step(1.1);
  EXPECT_NEAR(roll("Swing"), 0.0f, 0.5f) << "and back";
  EXPECT_NEAR(roll("Spinner"), 90.0f, 0.5f) << "a container stays turned";
}

}  // namespace

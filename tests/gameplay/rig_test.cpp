// The jointed bike of the race scene, ridden through real physics: crashes into a ragdoll, respawns at the
// last checkpoint, finishes, and loses to the opponent.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/ui_layout.h"
#include "scenes/game.h"
#include "scenes/rig_scene.h"
#include "src/gameplay/body_trigger.h"
#include "src/gameplay/checkpoint.h"
#include "src/gameplay/motorcycle_controller.h"
#include "tests/support/harness.h"

namespace {

using MC = Motorcycle_Controller;

class Race {
 public:
  explicit Race(double dt = 1.0 / 60.0) : dt_(dt) {
    h.load(scenes::kRigRace);
    h.frames(2);
  }
  ks::test::Harness h;

  MC& rig() { return *MC::Instance(); }
  void throttle(float v) { h.engine().input().feed_axis("Vertical", "test", v); }
  void lean(float v) { h.engine().input().feed_axis("Horizontal", "test", v); }
  void step(double s) { h.step(s, dt_); }
  bool until(const std::function<bool()>& done, double timeout) {
    for (double t = 0.0; t < timeout; t += dt_) {
      if (done()) return true;
      h.step(dt_, dt_);
    }
    return done();
  }
  /// Swaps the rig for a fresh one at `where` (wheels' ground point), turned `degrees` about the screen axis.
  void respawn_at(glm::vec3 where, float degrees) {
    ks::SceneObject* old = h.object("Motorcycle");
    ASSERT_NE(old, nullptr);
    h.engine().destroy(*old);
    h.engine().instantiate("Motorcycle", nullptr, [&](ks::SceneObject& root) {
      root.transform().local_position = where;
      root.transform().set_local_euler_angles({0.0f, 0.0f, degrees});
      rig_scene::build_motorcycle_rig(root, 0, ks::Ref<ks::SceneObject>(h.object("Opponent/Body")));
    });
    h.frames(1);
  }
  /// Sets every part of the player's rig (bike and rider) moving at `velocity`.
  void launch(glm::vec3 velocity) {
    for (ks::Rigidbody* rb : h.engine().find_all<ks::Rigidbody>()) {
      const ks::SceneObject* root = &rb->object();
      while (root->parent()) root = root->parent();
      if (root->name() == "Motorcycle") rb->set_velocity(velocity);
    }
  }
  std::vector<ks::Rigidbody*> rider_parts() {
    std::vector<ks::Rigidbody*> parts;
    ks::SceneObject* rider = h.object("Motorcycle/Rider");
    for (std::size_t i = 0; rider && i < rider->child_count(); ++i)
      if (auto* rb = rider->child(i).get_component<ks::Rigidbody>()) parts.push_back(rb);
    return parts;
  }

 private:
  double dt_;
};

// Crashes at either frame rate: a nose-first landing from a few metres, a nose-first dive at speed and a
// loop over backwards at speed. The rider's head or chest meets the ground, he lets go on the next frame,
// and the ragdoll falls, tumbles and settles by the bike without a joint flying apart.
struct CrashCase {
  const char* name;
  double dt;
  glm::vec3 where;  // wheels' ground point of the rig when it is let go
  float degrees;    // about the screen axis
  glm::vec3 velocity;
};

class RigCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(RigCrash, TheRiderFallsAsARagdollAndStaysInOnePiece) {
  const CrashCase c = GetParam();
  Race race(c.dt);
  race.respawn_at(c.where, c.degrees);
  race.launch(c.velocity);
  MC& rig = race.rig();
  ASSERT_TRUE(race.until([] { return MC::crash; }, 3.0));
  ASSERT_TRUE(race.until([] { return MC::crashed; }, 0.2));
  EXPECT_FALSE(MC::isControllable);
  race.h.frames(1);
  EXPECT_FALSE(rig.leftHand || rig.rightHand || rig.leftFoot || rig.rightFoot || rig.hips)
      << "hands, feet and hips let go of the bike";
  EXPECT_FALSE(race.h.active("Motorcycle/Rider/Torso/BodyTrigger"));

  // The fall: the limbs stay on the body (the rider's own joints hold) and nothing is flung faster than
  // the bike was going plus what falling a few metres adds.
  const auto parts = race.rider_parts();
  ASSERT_EQ(parts.size(), 11u);  // hips, torso, head, two arms and two legs of two parts each
  float fastest = 0.0f, farthest = 0.0f;
  for (double t = 0.0; t < 4.0; t += c.dt) {
    race.step(c.dt);
    const glm::vec3 hips = race.h.object("Motorcycle/Rider/Hips")->get_component<ks::Rigidbody>()->position();
    for (auto* p : parts) {
      fastest = std::max(fastest, glm::length(p->velocity()));
      farthest = std::max(farthest, glm::distance(p->position(), hips));
    }
  }
  EXPECT_LT(fastest, glm::length(c.velocity) + 9.0f) << "a fall, not an explosion";
  EXPECT_LT(farthest, 1.3f) << "every part stayed on the body";
  const glm::vec3 hips = race.h.object("Motorcycle/Rider/Hips")->get_component<ks::Rigidbody>()->position();
  for (auto* p : parts) {
    const glm::vec3 at = p->position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
    EXPECT_GT(at.y, rig_scene::ground_height(at.x) - 0.05f) << p->object().name() << " lies on the ground";
  }
  // Seated, the hips ride a metre over the ground; fallen, they lie on it.
  EXPECT_LT(hips.y - rig_scene::ground_height(hips.x), 0.45f) << "the rider came off the bike";
}

constexpr double k60 = 1.0 / 60.0, k30 = 1.0 / 30.0;
INSTANTIATE_TEST_SUITE_P(
    Crashes, RigCrash,
    ::testing::Values(CrashCase{"NoseDropAt60Hz", k60, {20.0f, 3.5f, 0.0f}, -120.0f, {0.0f, 0.0f, 0.0f}},
                      CrashCase{"NoseDropAt30Hz", k30, {20.0f, 3.5f, 0.0f}, -120.0f, {0.0f, 0.0f, 0.0f}},
                      CrashCase{"DiveAtSpeedAt60Hz", k60, {20.0f, 2.0f, 0.0f}, -60.0f, {14.0f, -2.0f, 0.0f}},
                      CrashCase{"DiveAtSpeedAt30Hz", k30, {20.0f, 2.0f, 0.0f}, -60.0f, {14.0f, -2.0f, 0.0f}},
                      CrashCase{"LoopedOutAt60Hz", k60, {20.0f, 2.5f, 0.0f}, 150.0f, {12.0f, 0.0f, 0.0f}},
                      CrashCase{"LoopedOutAt30Hz", k30, {20.0f, 2.5f, 0.0f}, 150.0f, {12.0f, 0.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<CrashCase>& p) { return std::string(p.param.name); });

TEST(Rig, RespawnsAtTheLastCheckpointOnlyAfterACrash) {
  Race race;
  race.throttle(1.0f);
  ASSERT_TRUE(race.until([] { return Checkpoint::lastPoint.get() != nullptr; }, 12.0))
      << "rode to checkpoint 1";
  EXPECT_EQ(Checkpoint::lastPoint->parent()->name(), "Checkpoint1");
  race.throttle(0.0f);

  // Not crashed: C does nothing.
  race.h.press(ks::Key::C);
  EXPECT_EQ(race.h.engine().find_all<MC>().size(), 1u);
  EXPECT_TRUE(MC::isControllable);

  MC::score = 7;
  Checkpoint::scoreAtLastPoint = 3;
  race.respawn_at({rig_scene::kCheckpoint1X + 20.0f, 3.5f, 0.0f}, -120.0f);
  ASSERT_TRUE(race.until([] { return MC::crashed; }, 3.0));
  race.h.press(ks::Key::C);
  race.h.frames(2);
  ASSERT_EQ(race.h.engine().find_all<MC>().size(), 1u) << "the crashed rig is gone, a fresh one stands";
  MC& fresh = race.rig();
  EXPECT_FALSE(MC::crash || MC::crashed);
  EXPECT_TRUE(MC::isControllable);
  EXPECT_EQ(MC::score, 3);
  EXPECT_NEAR(fresh.body->position().x, rig_scene::kCheckpoint1X, 0.5f);
  EXPECT_TRUE(fresh.leftHand && fresh.hips) << "the new rider sits on the new bike";
  race.throttle(1.0f);
  race.step(2.0);
  EXPECT_GT(fresh.body->position().x, rig_scene::kCheckpoint1X + 10.0f) << "and rides on";
  EXPECT_FALSE(MC::crash);
}

TEST(Rig, RestartOnlyWhileCrashed) {
  Race race;
  race.h.press(ks::Key::R);
  race.h.frames(1);
  EXPECT_EQ(race.h.engine().find_all<MC>().size(), 1u);
  MC::score = 5;
  race.respawn_at({30.0f, 3.5f, 0.0f}, -120.0f);
  ASSERT_TRUE(race.until([] { return MC::crashed; }, 3.0));
  race.h.press(ks::Key::R);
  race.h.frames(2);
  EXPECT_EQ(MC::score, 0);
  EXPECT_FALSE(MC::crashed);
  EXPECT_NEAR(race.rig().body->position().x, rig_scene::kStartX, 0.5f) << "back at the start";
}

TEST(Rig, ACleanRideBeatsTheOpponent) {
  Race race;
  race.throttle(1.0f);
  ASSERT_TRUE(race.until([] { return BodyTrigger::finish; }, 30.0));
  EXPECT_FALSE(MC::isControllable);
  // A race, not a walkover: the rival is on the last stretch, near enough that a crash or two on the way
  // would have lost it.
  EXPECT_GT(race.h.object("Opponent/Body")->transform().position().x, rig_scene::kFinishX - 110.0f);
  EXPECT_TRUE(race.h.active("RaceCanvas/LevelCompletePanel"));
  // The player crossed the opponent's line too, which stops the opponent short of it.
  race.step(20.0);
  ks::SceneObject* opponent = race.h.object("Opponent/Body");
  EXPECT_LT(opponent->transform().position().x, rig_scene::kFinishX - 20.0f);
  EXPECT_FALSE(race.h.active("RaceCanvas/LevelFailPanel"));
}

TEST(Rig, WaitingLetsTheOpponentWin) {
  Race race;
  ASSERT_TRUE(race.until([&] { return race.h.active("RaceCanvas/LevelFailPanel"); }, 60.0));
  EXPECT_FALSE(MC::isControllable);
  EXPECT_FALSE(race.h.active("RaceCanvas/FinishLine/Finish")) << "the player's finish is switched off";
  // Riding to the line afterwards wins nothing.
  race.throttle(1.0f);
  race.step(3.0);
  EXPECT_LT(race.rig().body->position().x, 1.0f) << "the beaten bike is not controllable";
  EXPECT_FALSE(BodyTrigger::finish);
}

// The main bike's controls ride the rig too: keys, the gamepad (stick and triggers through "Vertical",
// and the old pads' X for gas and B for brake) and the on-screen pads.
TEST(Rig, RidesOnKeysGamepadAndTouchPads) {
  struct Way {
    const char* name;
    std::function<void(ks::Engine&, bool)> hold;
  };
  const Way ways[] = {
      {"up key", [](ks::Engine& e, bool on) { e.input().feed_key(ks::Key::Up, on); }},
      {"gamepad trigger",
       [](ks::Engine& e, bool on) { e.input().feed_axis("Vertical", "gamepad", on ? 1.0f : 0.0f); }},
      {"gamepad X", [](ks::Engine& e, bool on) { e.input().feed_gamepad_button(2, on); }},
      {"GAS pad",
       [](ks::Engine& e, bool on) {
         const ks::LayoutRect r = ks::screen_rect(*e.find_path("RaceCanvas/HudPanel/TouchPads/ThrottlePad"));
         e.input().feed_touch(0, r.position + r.size * 0.5f,
                              on ? ks::TouchPhase::Began : ks::TouchPhase::Ended);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Race race;
    ks::TouchControls::wanted = true;  // a touch screen (each new game process starts without one)
    race.h.frames(1);
    way.hold(race.h.engine(), true);
    race.step(2.0);
    EXPECT_TRUE(race.rig().accelerate);
    EXPECT_GT(race.rig().body->position().x, rig_scene::kStartX + 4.0f) << "it drives";
    way.hold(race.h.engine(), false);
    race.h.engine().input().feed_gamepad_button(1, true);  // B: the rear wheel locks
    race.step(0.2);
    EXPECT_TRUE(race.rig().brake);
    EXPECT_TRUE(race.rig().rearWheel->constraints() & ks::kFreezeRotationZ);
    race.h.engine().input().feed_gamepad_button(1, false);
    race.step(0.1);
    EXPECT_FALSE(race.rig().brake);
  }
}

TEST(Rig, MobileTiltStyleNeverDrives) {
  Race race;
  race.rig().forMobile = true;
  race.throttle(1.0f);
  race.step(2.0);
  EXPECT_FALSE(race.rig().accelerate);
  EXPECT_LT(std::abs(race.rig().body->position().x), 0.5f);
  // The engine note rests at its lowest pitch without throttle.
  EXPECT_FLOAT_EQ(race.rig().pitch, 0.5f);
}

}  // namespace

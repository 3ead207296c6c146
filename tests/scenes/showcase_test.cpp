// The showcase "Game" as a visitor meets it: the fly-by camera paused, resumed and rewound by the mouse,
// the mechanic's hands staying on his turning wheel, and the dummy held on the bobbing simulator with the
// rest of it hanging on its joints, at 60 and at 30 frames a second.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/path_animator.h"
#include "scenes/game.h"
#include "tests/support/harness.h"

namespace {

class Showcase : public ::testing::Test {
 protected:
  Showcase() {
    h.load(scenes::kGame);
    h.frames(2);
  }
  glm::vec3 at(std::string_view path) {
    ks::SceneObject* o = h.object(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->transform().position() : glm::vec3(0.0f);
  }
  void release(int button) {
    h.engine().input().feed_mouse_button(button, true);
    h.frames(1);
    h.engine().input().feed_mouse_button(button, false);
    h.frames(1);
  }
  ks::test::Harness h;
};

TEST_F(Showcase, TheFlyByPausesGoesOnAndStartsOverByTheMouse) {
  ASSERT_TRUE(h.click("ShowcaseCanvas/CameraButton"));
  h.frames(1);
  ASSERT_TRUE(h.active("FlyCamera"));
  EXPECT_FALSE(h.active("MainCamera")) << "one camera at a time";
  auto* path = h.object("FlyCamera")->get_component<ks::PathAnimator>();
  h.step(3.0);
  EXPECT_TRUE(path->is_playing());

  release(0);
  EXPECT_FALSE(path->is_playing()) << "a left click pauses";
  const glm::vec3 held = at("FlyCamera");
  h.step(1.0);
  EXPECT_EQ(at("FlyCamera"), held);
  release(0);
  EXPECT_TRUE(path->is_playing()) << "and another goes on";
  h.step(1.0);
  EXPECT_GT(glm::distance(at("FlyCamera"), held), 0.5f);

  release(0);  // paused: the right button rewinds and plays
  release(1);
  EXPECT_TRUE(path->is_playing());
  EXPECT_LT(path->time(), 0.05f);
  EXPECT_LT(glm::distance(at("FlyCamera"), path->position_at(path->time())), 1e-3f);
}

class ShowcaseFigures : public Showcase, public ::testing::WithParamInterface<double> {};

TEST_P(ShowcaseFigures, TheMechanicKeepsHoldOfHisWheelAndTheDummyStaysInOnePiece) {
  const double dt = GetParam();
  const char* kDummy = "TestLab/Dummy/";
  auto part = [&](const char* name) { return std::string(kDummy) + name; };
  float hands_off = 0.0f, lowest_hand = 10.0f, highest_hand = -10.0f;
  float sway = 0.0f, fastest = 0.0f, clamp_gap = 0.0f;
  const glm::vec3 torso_rest = at(part("Torso")) - at(part("Hips"));
  // The wheel turns a degree a displayed frame, so the count of frames (not the seconds) says how far.
  for (int frame = 0; frame < 240; ++frame) {
    h.step(dt, dt);
    // The solver bends the arms onto the handles in the frame the wheel turned them.
    hands_off = std::max({hands_off,
                          glm::distance(at("Workshop/Mechanic/Hips/LeftUpperArm/LeftForearm/LeftHand"),
                                        at("Workshop/ValveWheel/HandleA/Grip")),
                          glm::distance(at("Workshop/Mechanic/Hips/RightUpperArm/RightForearm/RightHand"),
                                        at("Workshop/ValveWheel/HandleB/Grip"))});
    const float y = at("Workshop/Mechanic/Hips/LeftUpperArm/LeftForearm/LeftHand").y;
    lowest_hand = std::min(lowest_hand, y);
    highest_hand = std::max(highest_hand, y);

    for (const char* held : {"Hips", "LeftHand", "RightHand", "LeftFoot", "RightFoot"}) {
      const std::string clamp =
          std::string("TestLab/Simulator/") +
          (std::string(held) == "Hips" ? std::string("HipsClamp") : std::string(held) + "Clamp");
      clamp_gap = std::max(clamp_gap, glm::distance(at(part(held)), at(clamp)));
    }
    for (const char* loose : {"Torso", "Head", "LeftUpperArm", "RightUpperArm", "LeftThigh", "RightThigh"})
      fastest =
          std::max(fastest, glm::length(h.object(part(loose))->get_component<ks::Rigidbody>()->velocity()));
    sway = std::max(sway, glm::distance(at(part("Torso")) - at(part("Hips")), torso_rest));
  }
  EXPECT_LT(hands_off, 0.002f) << "the hands stay on the handles";
  EXPECT_GT(highest_hand - lowest_hand, 0.3f) << "and go round with the wheel";
  EXPECT_LT(clamp_gap, 1e-3f) << "hips, hands and feet are where the clamps are";
  EXPECT_LT(fastest, 3.0f) << "a sway, not a fling";
  EXPECT_LT(sway, 0.15f) << "the torso stays on the hips";
  // The free parts stay joined to what holds them.
  EXPECT_LT(glm::distance(at(part("Head")), at(part("Torso"))), 0.6f);
  EXPECT_LT(glm::distance(at(part("LeftUpperArm")), at(part("LeftHand"))), 0.45f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, ShowcaseFigures, ::testing::Values(1.0 / 60.0, 1.0 / 30.0),
                         [](const ::testing::TestParamInfo<double>& p) {
                           return std::string(p.param < 0.02 ? "At60Hz" : "At30Hz");
                         });

}  // namespace

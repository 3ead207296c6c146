// The biped IK solver on a plain figure: a limb reaches a target it can reach, keeps its bone lengths and
// bends toward its hint; out of reach it straightens and pulls the body; without an effector it rests;
// solving again and again does not drift; and a component that sets effectors before it is reached in the
// same frame.
#include "engine/render/biped_ik.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {
namespace {

// Sets the left hand's effector from the late-frame hook, as a pose helper does.
class HandMover : public Component {
 public:
  KS_COMPONENT(HandMover)
  Ref<BipedIk> ik;
  glm::vec3 target{0.0f};

 protected:
  void on_late_update() override {
    if (ik) ik->set_effector_position(BipedIk::kLeftHand, target);
  }
};

class BipedIkTest : public EngineTest {
 protected:
  // A figure facing +X: hips at 1 m, arms of 0.3 + 0.3 hanging from shoulders 0.5 above, legs of
  // 0.45 + 0.45 straight down. `mover` set: a HandMover on the figure before the solver.
  BipedIk& make(bool mover = false) {
    SceneObject& figure = engine().create_object("Figure");
    if (mover) mover_ = &figure.add_component<HandMover>();
    SceneObject& hips = engine().create_object("Hips", &figure);
    hips.transform().local_position = {0, 1, 0};
    BipedIk& ik = figure.add_component<BipedIk>();
    ik.body = &hips;
    auto chain = [&](const char* name, glm::vec3 at, float upper, float lower, glm::vec3 hint) {
      SceneObject& u = engine().create_object(std::string(name) + "Upper", &hips);
      u.transform().local_position = at;
      SceneObject& l = engine().create_object(std::string(name) + "Lower", &u);
      l.transform().local_position = {0, -upper, 0};
      SceneObject& e = engine().create_object(std::string(name) + "End", &l);
      e.transform().local_position = {0, -lower, 0};
      return BipedIk::Chain{&u, &l, &e, hint};
    };
    ik.limbs[BipedIk::kLeftHand] = chain("LeftArm", {0, 0.5f, -0.2f}, 0.3f, 0.3f, {-1, 0, 0});
    ik.limbs[BipedIk::kRightHand] = chain("RightArm", {0, 0.5f, 0.2f}, 0.3f, 0.3f, {-1, 0, 0});
    ik.limbs[BipedIk::kLeftFoot] = chain("LeftLeg", {0, 0, -0.1f}, 0.45f, 0.45f, {1, 0, 0});
    ik.limbs[BipedIk::kRightFoot] = chain("RightLeg", {0, 0, 0.1f}, 0.45f, 0.45f, {1, 0, 0});
    if (mover_) mover_->ik = &ik;
    engine().frame(1.0 / 60.0);  // starts it: the rest pose is taken
    return ik;
  }
  static glm::vec3 at(const Ref<SceneObject>& o) { return o->transform().position(); }
  HandMover* mover_ = nullptr;
};

TEST_F(BipedIkTest, AReachableTargetIsReachedWithTheBonesKeptAndTheJointBentTowardTheHint) {
  BipedIk& ik = make();
  const BipedIk::Chain& arm = ik.limbs[BipedIk::kLeftHand];
  const glm::vec3 shoulder = at(arm.upper);
  const glm::vec3 target = shoulder + glm::vec3(0.35f, -0.2f, 0.1f);
  ik.set_effector_position(BipedIk::kLeftHand, target);
  engine().frame(1.0 / 60.0);
  EXPECT_LT(glm::distance(at(arm.end), target), 1e-3f);
  EXPECT_NEAR(glm::distance(at(arm.upper), at(arm.lower)), 0.3f, 1e-4f);
  EXPECT_NEAR(glm::distance(at(arm.lower), at(arm.end)), 0.3f, 1e-4f);
  EXPECT_LT(at(arm.lower).x, (shoulder.x + target.x) * 0.5f) << "the elbow bends back, as hinted";
  EXPECT_EQ(at(ik.body), glm::vec3(0, 1, 0)) << "a reached target pulls nothing";
  // The other arm has no effector: it still hangs straight down.
  const BipedIk::Chain& other = ik.limbs[BipedIk::kRightHand];
  EXPECT_NEAR(glm::distance(at(other.end), at(other.upper) - glm::vec3(0, 0.6f, 0)), 0.0f, 1e-4f);
}

TEST_F(BipedIkTest, OutOfReachTheLimbStraightensAndTheBodyFollowsItsShare) {
  BipedIk& ik = make();
  ik.body_pull = 0.0f;
  const BipedIk::Chain& arm = ik.limbs[BipedIk::kLeftHand];
  const glm::vec3 target = at(arm.upper) + glm::vec3(1.0f, 0, 0);  // 0.4 past the arm's 0.6
  ik.set_effector_position(BipedIk::kLeftHand, target);
  engine().frame(1.0 / 60.0);
  EXPECT_EQ(at(ik.body), glm::vec3(0, 1, 0)) << "no pull: the body stays";
  EXPECT_NEAR(glm::distance(at(arm.end), target), 0.4f, 1e-3f) << "as near as the arm goes";
  const glm::vec3 a = glm::normalize(at(arm.lower) - at(arm.upper));
  const glm::vec3 b = glm::normalize(at(arm.end) - at(arm.lower));
  EXPECT_GT(glm::dot(a, b), 0.995f) << "straightened toward it";

  // Full pull with one limb reaching: the body closes the gap to the arm's comfortable reach and the
  // hand gets there.
  ik.body_pull = 1.0f;
  engine().frame(1.0 / 60.0);
  EXPECT_NEAR(at(ik.body).x, 1.0f - 0.6f * 0.98f, 1e-3f);
  EXPECT_LT(glm::distance(at(arm.end), target), 1e-3f);

  // A foot planted where it stands takes its share of the pull: the body goes half as far.
  ik.set_effector_position(BipedIk::kLeftFoot, glm::vec3(0, 0.1f, -0.1f));
  engine().frame(1.0 / 60.0);
  EXPECT_NEAR(at(ik.body).x, (1.0f - 0.6f * 0.98f) * 0.5f, 1e-3f);
}

TEST_F(BipedIkTest, SolvingEveryFrameDoesNotDriftAndClearingGoesBackToRest) {
  BipedIk& ik = make();
  const BipedIk::Chain& leg = ik.limbs[BipedIk::kRightFoot];
  const glm::vec3 rest = at(leg.end);
  const glm::vec3 spot = at(leg.upper) + glm::vec3(0.3f, -0.6f, 0.05f);
  ik.set_effector_position(BipedIk::kRightFoot, spot);
  engine().frame(1.0 / 60.0);
  const glm::vec3 knee = at(leg.lower);
  EXPECT_GT(knee.x, at(leg.upper).x) << "the knee bends forward";
  step(2.0);
  EXPECT_LT(glm::distance(at(leg.lower), knee), 1e-4f);
  EXPECT_LT(glm::distance(at(leg.end), spot), 1e-3f);
  ik.clear_effector(BipedIk::kRightFoot);
  engine().frame(1.0 / 60.0);
  EXPECT_LT(glm::distance(at(leg.end), rest), 1e-4f);
}

TEST_F(BipedIkTest, AComponentBeforeTheSolverIsReachedInTheSameFrame) {
  BipedIk& ik = make(/*mover=*/true);
  const BipedIk::Chain& arm = ik.limbs[BipedIk::kLeftHand];
  for (const glm::vec3 offset : {glm::vec3(0.3f, 0.1f, 0), glm::vec3(0.2f, -0.3f, 0.1f)}) {
    mover_->target = at(arm.upper) + offset;
    engine().frame(1.0 / 60.0);
    EXPECT_LT(glm::distance(at(arm.end), mover_->target), 1e-3f);
  }
}

}  // namespace
}  // namespace ks::test

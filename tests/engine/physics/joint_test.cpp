// Joints: hinges hold their anchor and turn with motors, springs and limits; the configurable joint's drive
// pulls toward its target; joints break; joints and bodies can go at run time.
#include <limits>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/physics/configurable_joint.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "tests/engine/physics/physics_fixture.h"

namespace ks {
namespace {

using test::PhysicsTest;
using JointTest = PhysicsTest;

glm::vec3 world_point(const SceneObject& o, const glm::vec3& local) {
  return o.transform().transform_point(local);
}

TEST_F(JointTest, HingeKeepsTwoBodiesAtTheAnchorAndTurnsOnlyAboutItsAxis) {
  // A pendulum of two links: the upper one hinged to the world, the lower one to the upper.
  Rigidbody& upper = make_box("Upper", {1, 0, 0}, {2, 0.2f, 0.2f});
  Rigidbody& lower = make_box("Lower", {3, 0, 0}, {2, 0.2f, 0.2f});
  auto& top = upper.object().add_component<HingeJoint>();
  top.set_anchor({-1, 0, 0});
  top.set_axis({0, 0, 1});
  auto& knee = lower.object().add_component<HingeJoint>();
  knee.set_connected_body(&upper);
  knee.set_anchor({-1, 0, 0});
  knee.set_axis({0, 0, 1});
  float lowest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    lowest = std::min(lowest, lower.object().transform().position().y);
    const glm::vec3 a = world_point(lower.object(), knee.anchor());
    const glm::vec3 b = world_point(upper.object(), knee.connected_anchor());
    ASSERT_LT(glm::length(a - b), 0.01f) << "step " << i;
    ASSERT_LT(glm::length(world_point(upper.object(), top.anchor())), 0.01f) << "step " << i;
  }
  EXPECT_LT(lowest, -1.5f);  // it swung
  // Both links stay in the XY plane: their Z axes still point along world Z.
  EXPECT_NEAR(upper.object().transform().forward().z, 1.0f, 1e-3f);
  EXPECT_NEAR(lower.object().transform().forward().z, 1.0f, 1e-3f);
  EXPECT_TRUE(top.is_built());
}

TEST_F(JointTest, HingeMotorSpringAndLimitsDriveTheAngle) {
  struct Case {
    const char* name;
    void (*setup)(HingeJoint&);
    float angle;  // degrees after two seconds
    float tolerance;
  };
  const Case cases[] = {
      {"motor turns at its speed",
       [](HingeJoint& h) {
         h.set_use_motor(true);
         h.set_motor({45.0f, 100.0f});
       },
       90.0f, 3.0f},
      {"motor stops at the limit",
       [](HingeJoint& h) {
         h.set_use_motor(true);
         h.set_motor({-90.0f, 100.0f});
         h.set_use_limits(true);
         h.set_limits({-30.0f, 10.0f});
       },
       -30.0f, 1.5f},
      {"spring settles on its target",
       [](HingeJoint& h) {
         h.set_use_spring(true);
         h.set_spring({20.0f, 4.0f, 60.0f});
       },
       60.0f, 3.0f},
  };
  float z = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    z += 5.0f;
    Rigidbody& door = make_floating_sphere("Door", {0, 0, z});
    door.set_angular_drag(0.0f);
    auto& hinge = door.object().add_component<HingeJoint>();
    hinge.set_axis({0, 0, 1});
    c.setup(hinge);
    steps(100);
    EXPECT_NEAR(hinge.angle(), c.angle, c.tolerance);
    // Positive angles turn right-handed about the axis: +Z turns +X toward +Y.
    const glm::vec3 x_axis = door.object().transform().right();
    EXPECT_NEAR(std::atan2(x_axis.y, x_axis.x), glm::radians(c.angle), glm::radians(c.tolerance));
    EXPECT_NEAR(glm::length(door.object().transform().position() - glm::vec3(0, 0, z)), 0.0f, 1e-3f);
  }
}

TEST_F(JointTest, ConfigurableDriveMovesTheBodyTowardItsTarget) {
  struct Case {
    const char* name;
    JointDrive drive;
    JointMotion motion;
    float expected_x;  // after three seconds
    float tolerance;
  };
  const Case cases[] = {
      {"spring and damper settle on the target", {40.0f, 12.0f}, JointMotion::Free, 2.0f, 0.05f},
      {"force cap slows it: x <= a t^2 / 2", {400.0f, 0.0f, 0.2f}, JointMotion::Free, 0.9f, 0.05f},
      {"limited axis stops short", {40.0f, 12.0f}, JointMotion::Limited, 0.5f, 0.03f},
  };
  float z = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    z += 5.0f;
    Rigidbody& slider = make_floating_sphere("Slider", {0, 0, z});
    auto& joint = slider.object().add_component<ConfigurableJoint>();
    joint.set_axis({1, 0, 0});
    for (int i = 0; i < 3; ++i) joint.set_angular_motion(i, JointMotion::Locked);
    joint.set_linear_motion(ConfigurableJoint::kX, c.motion);
    joint.set_linear_motion(ConfigurableJoint::kY, JointMotion::Locked);
    joint.set_linear_motion(ConfigurableJoint::kZ, JointMotion::Locked);
    joint.set_linear_limit(0.5f);
    joint.set_drive(ConfigurableJoint::kX, c.drive);
    joint.set_target_position({2, 0, 0});
    steps(150);
    const glm::vec3 p = slider.object().transform().position();
    EXPECT_NEAR(p.x, c.expected_x, c.tolerance);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, z, 1e-3f);
  }
}

TEST_F(JointTest, FixedJointHoldsAndBreaksPastItsForceOrTorque) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float force, torque;
    float anchor_x;  // a 1 kg lamp held at its centre carries ~9.8 N; held 1 m aside, ~9.8 N·m too
    bool breaks;
  };
  const Case cases[] = {
      {"force within limit", 30.0f, kInf, 0.0f, false},
      {"force past limit", 5.0f, kInf, 0.0f, true},
      {"torque within limit", kInf, 20.0f, -1.0f, false},
      {"torque past limit", kInf, 5.0f, -1.0f, true},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x += 5.0f;
    Rigidbody& lamp = make_box("Lamp", {x, 5, 0}, glm::vec3(0.5f));
    auto& joint = lamp.object().add_component<FixedJoint>();
    joint.set_anchor({c.anchor_x, 0, 0});
    joint.set_break_force(c.force);
    joint.set_break_torque(c.torque);
    Ref<FixedJoint> ref(joint);
    int breaks = 0;
    float reported = 0.0f;
    joint.on_joint_break.subscribe(&lamp, [&](float f) {
      ++breaks;
      reported = f;
    });
    steps(60);
    if (!c.breaks) {
      EXPECT_EQ(breaks, 0);
      EXPECT_NEAR(lamp.object().transform().position().y, 5.0f, 1e-2f);
      EXPECT_NEAR(joint.current_force().y, 9.81f, 0.1f);
      EXPECT_NEAR(glm::length(joint.current_torque()), std::abs(c.anchor_x) * 9.81f, 0.1f);
    } else {
      EXPECT_EQ(breaks, 1);
      // The event carries the force at the break, whichever limit was passed.
      EXPECT_GT(reported, c.force < kInf ? c.force : 1.0f);
      EXPECT_FALSE(ref);  // destroyed at the end of the frame it broke in
      EXPECT_LT(lamp.object().transform().position().y, 4.0f);
    }
  }
}

TEST_F(JointTest, JointsAndTheirBodiesCanGoAtRunTime) {
  Rigidbody& base = make_box("Base", {0, 5, 0});
  base.set_kinematic(true);
  Rigidbody& arm = make_box("Arm", {1, 5, 0});
  auto& joint = arm.object().add_component<FixedJoint>();
  joint.set_connected_body(&base);
  steps(30);
  ASSERT_TRUE(joint.is_built());
  EXPECT_NEAR(arm.object().transform().position().y, 5.0f, 1e-2f);

  // The connected body leaves: the constraint goes with it, the arm falls; it comes back: the joint holds
  // again from where it was made, not from where the arm fell to.
  base.object().set_active(false);
  EXPECT_FALSE(joint.is_built());
  steps(10);
  EXPECT_LT(arm.object().transform().position().y, 4.9f);
  base.object().set_active(true);
  steps(60);
  EXPECT_TRUE(joint.is_built());
  EXPECT_NEAR(arm.object().transform().position().y, 5.0f, 0.05f);
  EXPECT_NEAR(arm.object().transform().position().x, 1.0f, 0.05f);

  // Disabled, then destroyed: gone at once, and the arm falls.
  joint.set_enabled(false);
  EXPECT_FALSE(joint.is_built());
  EXPECT_EQ(world().joint_count(), 0u);
  joint.set_enabled(true);
  steps(1);
  EXPECT_TRUE(joint.is_built());
  engine().destroy(joint);
  steps(30);
  EXPECT_EQ(world().joint_count(), 0u);
  EXPECT_LT(arm.object().transform().position().y, 4.5f);

  // A body destroyed with a joint on it.
  Rigidbody& other = make_box("Other", {-1, 5, 0});
  other.object().add_component<HingeJoint>().set_connected_body(&base);
  steps(2);
  engine().destroy(base.object());
  steps(30);
  EXPECT_EQ(world().joint_count(), 1u);
  EXPECT_FALSE(other.object().get_component<HingeJoint>()->is_built());
  EXPECT_LT(other.object().transform().position().y, 4.5f);
}

}  // namespace
}  // namespace ks

// Bodies: falling and resting, freeze flags, force modes, kinematic motion, bodies built from child
// colliders, objects moved by code, and time scale.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_fixture.h"

namespace ks {
namespace {

using test::PhysicsTest;
using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, BoxFallsLandsAndRestsOnStaticGround) {
  make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody& box = make_box("Box", {0, 5, 0});
  steps(10);
  // Bullet integrates velocity first: after n steps y = y0 - g dt^2 n(n+1)/2.
  const float dt = Time::kFixedDelta;
  EXPECT_NEAR(box.object().transform().position().y, 5.0f - 9.81f * dt * dt * 55.0f, 1e-4f);
  EXPECT_NEAR(box.velocity().y, -9.81f * dt * 10.0f, 1e-4f);

  steps(150);  // well past the landing
  EXPECT_NEAR(box.object().transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(box.object().transform().position().x, 0.0f, 1e-3f);
  EXPECT_LT(glm::length(box.velocity()), 0.05f);
  const glm::quat q = box.object().transform().rotation();
  EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-3f);
  steps(150);
  EXPECT_TRUE(box.is_sleeping());
  EXPECT_NEAR(box.object().transform().position().y, 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, FreezeFlagsKeepABodyInItsPlane) {
  // A ramp tilted across the plane would push the body out of it, and torques about every axis are added.
  SceneObject& ramp = make_static_box("Ramp", {0, -1, 0}, {20, 1, 20});
  ramp.transform().local_rotation = Transform::euler_to_quat({15, 0, 10});
  Rigidbody& body = make_box("Bike", {0.3f, 2, 0.25f}, {1.5f, 0.5f, 0.4f});
  const glm::quat start = Transform::euler_to_quat({20, 10, 0});
  body.object().transform().local_rotation = start;
  body.set_constraints(kFreezePositionZ | kFreezeRotationX | kFreezeRotationY);
  for (int i = 0; i < 150; ++i) {
    body.add_torque({3, -2, 1});
    body.add_force_at_position({1, 0.5f, 4}, body.world_center_of_mass() + glm::vec3(0.5f, 0.2f, 0.3f));
    if (i % 30 == 0) body.add_torque({0.5f, 0.5f, 0.5f}, ForceMode::Impulse);
    steps(1);
  }
  const Transform& t = body.object().transform();
  EXPECT_FLOAT_EQ(t.position().z, 0.25f);
  EXPECT_LT(t.position().y, 1.5f);  // it did fall and move
  // The turn since the start is about world Z only.
  const glm::quat turn = t.rotation() * glm::inverse(start);
  EXPECT_NEAR(turn.x, 0.0f, 1e-4f);
  EXPECT_NEAR(turn.y, 0.0f, 1e-4f);
  EXPECT_GT(std::abs(turn.z), 0.01f);
  EXPECT_NEAR(body.angular_velocity().x, 0.0f, 1e-5f);
  EXPECT_NEAR(body.angular_velocity().y, 0.0f, 1e-5f);
}

struct ModeCase {
  ForceMode mode;
  float linear;   // Δv from 4 N-ish along X on a 2 kg body in one step
  float angular;  // Δω from 1 N·m-ish about Z (inertia 0.2)
};

TEST_F(RigidbodyTest, ForceModesChangeVelocityByTheRightAmounts) {
  const float dt = Time::kFixedDelta;
  const ModeCase cases[] = {
      {ForceMode::Force, 4.0f / 2.0f * dt, 1.0f / 0.2f * dt},
      {ForceMode::Acceleration, 4.0f * dt, 1.0f * dt},
      {ForceMode::Impulse, 4.0f / 2.0f, 1.0f / 0.2f},
      {ForceMode::VelocityChange, 4.0f, 1.0f},
  };
  float x = 0.0f;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    x += 10.0f;  // clear of the balls before
    Rigidbody& ball = make_floating_sphere("Ball", {x, 0, 0}, 0.5f);
    ball.set_mass(2.0f);
    ball.set_angular_drag(0.0f);
    ball.set_max_angular_velocity(100.0f);
    steps(1);  // in the world with its final shape
    ball.add_force({4, 0, 0}, c.mode);
    ball.add_torque({0, 0, 1}, c.mode);
    steps(1);
    EXPECT_NEAR(ball.velocity().x, c.linear, 1e-4f * std::max(1.0f, c.linear));
    EXPECT_NEAR(ball.angular_velocity().z, c.angular, 1e-4f * std::max(1.0f, c.angular));
    EXPECT_NEAR(ball.velocity().y, 0.0f, 1e-6f);
    steps(1);  // forces last one step; impulses are one-off
    EXPECT_NEAR(ball.velocity().x, c.linear, 1e-4f * std::max(1.0f, c.linear));
  }

  // Off the centre, an impulse turns the body as well: Δω = r × J / I.
  Rigidbody& ball = make_floating_sphere("Ball", {-10, 0, 0}, 0.5f);
  ball.set_mass(2.0f);
  ball.set_angular_drag(0.0f);
  steps(1);
  ball.add_force_at_position({0, 1, 0}, {-9.5f, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(ball.velocity().y, 0.5f, 1e-5f);
  EXPECT_NEAR(ball.angular_velocity().z, 0.5f / 0.2f, 1e-4f);
}

TEST_F(RigidbodyTest, MaxAngularVelocityClampsEachStep) {
  Rigidbody& ball = make_floating_sphere("Ball", {0, 0, 0});
  ball.set_max_angular_velocity(3.0f);
  ball.set_angular_drag(0.0f);
  steps(1);
  ball.set_angular_velocity({0, 0, 50});
  steps(1);
  EXPECT_NEAR(glm::length(ball.angular_velocity()), 3.0f, 1e-3f);
}

TEST_F(RigidbodyTest, KinematicBodyMovesByCodeAndPushesDynamicOnes) {
  SceneObject& pusher_object = engine().create_object("Pusher");
  pusher_object.transform().local_position = {-3, 0, 0};
  pusher_object.add_component<BoxCollider>();
  auto& pusher = pusher_object.add_component<Rigidbody>();
  pusher.set_kinematic(true);
  Rigidbody& ball = make_floating_sphere("Ball", {0, 0, 0});
  for (int i = 0; i < 100; ++i) {
    pusher.move_position(pusher.position() + glm::vec3(2.0f * Time::kFixedDelta, 0, 0));
    steps(1);
  }
  EXPECT_NEAR(pusher_object.transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(pusher.velocity().x, 2.0f, 1e-3f);
  EXPECT_GT(ball.object().transform().position().x, 1.4f);  // shoved ahead of the pusher's face
  EXPECT_GT(ball.velocity().x, 1.5f);
  EXPECT_FALSE(pusher.is_sleeping());
}

TEST_F(RigidbodyTest, ObjectsMovedByCodeAreFollowed) {
  SceneObject& ground = make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody& box = make_box("Box", {0, 0.6f, 0});
  steps(300);
  ASSERT_TRUE(box.is_sleeping());

  // Static ground moved by code: the sleeping box wakes and follows it down.
  ground.transform().local_position.y = -3.5f;
  steps(120);
  EXPECT_NEAR(box.object().transform().position().y, -2.5f, 0.02f);

  // A dynamic body placed by code continues from there.
  box.object().transform().set_position({5, 4, 0});
  steps(1);
  EXPECT_NEAR(box.position().x, 5.0f, 1e-4f);
  EXPECT_LT(box.position().y, 4.0f);
  EXPECT_GT(box.position().y, 3.9f);
}

TEST_F(RigidbodyTest, StaticsMovedEveryStepKeepAwakeOnlyWhatIsAroundThem) {
  // Spinning pickups along a road, some of them stacked: each step notes where they are and wakes the
  // bodies there. A box under a pickup is kept awake; the others, however many pickups, fall asleep.
  make_static_box("Ground", {0, -0.5f, 0}, {200, 1, 20});
  std::vector<SceneObject*> cans;
  for (int i = 0; i < 60; ++i) {
    SceneObject& can = make_static_box("Can", {static_cast<float>(i % 20) * 5.0f, 1.2f, 0}, glm::vec3(0.8f));
    can.get_component<BoxCollider>()->set_trigger(true);
    cans.push_back(&can);
  }
  Rigidbody& under =
      make_box("Under", {35.0f, 0.6f, 0});  // touches the cans at x 35 (they reach down to 0.8)
  Rigidbody& apart = make_box("Apart", {37.5f, 0.5f, 0});  // between two cans
  Rigidbody& far = make_box("Far", {0, 0.5f, 8.0f});
  float turn = 0.0f;
  for (int i = 0; i < 300; ++i) {
    turn += 5.0f;
    for (SceneObject* can : cans) can->transform().set_local_euler_angles({0, turn, 0});
    steps(1);
  }
  EXPECT_FALSE(under.is_sleeping());
  EXPECT_TRUE(apart.is_sleeping());
  EXPECT_TRUE(far.is_sleeping());

  // Moving one can over the sleeping box wakes it.
  cans[7]->transform().local_position = {37.5f, 1.1f, 0};
  steps(1);
  EXPECT_FALSE(apart.is_sleeping());
}

TEST_F(RigidbodyTest, BodyIsBuiltFromTheCollidersBelowIt) {
  make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject& root = engine().create_object("Cart");
  root.transform().local_position = {0, 3, 0};
  auto& body = root.add_component<Rigidbody>();
  for (float x : {-1.0f, 1.0f}) {
    SceneObject& wheel = engine().create_object(x < 0 ? "Left" : "Right", &root);
    wheel.transform().local_position = {x, 0, 0};
    wheel.add_component<BoxCollider>().set_size({0.5f, 0.5f, 0.5f});
  }
  root.add_component<BoxCollider>().set_center({0, 0.5f, 0});  // a bigger box on top
  steps(150);
  // Lands on both small boxes, level.
  EXPECT_NEAR(root.transform().position().y, 0.25f, 0.02f);
  EXPECT_NEAR(root.transform().position().x, 0.0f, 0.01f);
  const glm::vec3 up = root.transform().up();
  EXPECT_NEAR(up.y, 1.0f, 1e-3f);
  // Volume-weighted: the unit box outweighs the two small ones.
  EXPECT_NEAR(body.center_of_mass().y, 0.5f * 1.0f / 1.25f, 1e-4f);

  // Without the right wheel it tips over to that side (clockwise seen from the front).
  root.child(1).get_component<BoxCollider>()->set_enabled(false);
  steps(150);
  EXPECT_GT(root.transform().up().x, 0.1f);
  EXPECT_LT(root.transform().position().y, 0.25f);
}

TEST_F(RigidbodyTest, DisablingABodyLeavesItsCollidersStatic) {
  Rigidbody& box = make_box("Box", {0, 5, 0});
  steps(10);
  box.set_enabled(false);
  EXPECT_EQ(box.object().get_component<BoxCollider>()->attached_rigidbody(), nullptr);
  const float y = box.object().transform().position().y;
  Rigidbody& ball = make_box("Ball", {0, 8, 0}, glm::vec3(0.5f));
  steps(120);
  EXPECT_FLOAT_EQ(box.object().transform().position().y, y);
  EXPECT_NEAR(ball.object().transform().position().y, y + 0.75f, 0.02f);  // resting on the now static box

  box.set_enabled(true);
  EXPECT_EQ(box.object().get_component<BoxCollider>()->attached_rigidbody(), &box);
  steps(30);
  EXPECT_LT(box.object().transform().position().y, y - 0.5f);
}

TEST_F(RigidbodyTest, TimeScaleZeroStopsPhysicsAndATinyOneAllButStopsIt) {
  Rigidbody& box = make_box("Box", {0, 100, 0});
  steps(5);
  for (const float scale : {0.0f, 0.000001f}) {
    SCOPED_TRACE(scale);
    engine().time().set_time_scale(scale);
    const float y = box.object().transform().position().y;
    const std::uint64_t before = world().step_count();
    step(10.0);  // ten real seconds of frames: none of them stalls
    EXPECT_EQ(world().step_count(), before);
    EXPECT_FLOAT_EQ(box.object().transform().position().y, y);
  }
  engine().time().set_time_scale(1.0f);
  const float y = box.object().transform().position().y;
  step(0.5);
  EXPECT_EQ(world().step_count(), 5u + 25u);
  EXPECT_LT(box.object().transform().position().y, y - 1.0f);
}

}  // namespace
}  // namespace ks

// Trigger and collision enter/exit events: who hears them, exactly once, what they carry, how layers and
// pairwise ignores stop them, and handlers that tear the world down while events go out.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/fixed_joint.h"
#include "tests/engine/physics/physics_fixture.h"

namespace ks {
namespace {

using test::ContactLog;
using test::PhysicsTest;
using Events = std::vector<std::string>;

// Builds small scenes, steps the simulation and compares each listener's ContactLog with an exact
// list of strings, so a doubled, missing or misordered event fails the test. Objects are made
// first, then the tests change velocities, layers or enabled states and step again to see which
// hooks follow. Tests that loop over a case table reuse one physics world, so each pass has to
// remove its objects and step once before the next begins. The last test acts from inside the
// handlers themselves.
class ContactEventsTest : public PhysicsTest {
 protected:
  /// A static trigger box at the origin.
  SceneObject& make_trigger(const std::string& name = "Zone") {
    SceneObject& o = make_static_box(name, {0, 0, 0}, {2, 2, 2});
    o.get_component<BoxCollider>()->set_trigger(true);
    o.add_component<ContactLog>();
    return o;
  }
  // Stops with a message when the log is missing instead of dereferencing null. The reference is
  // good only while the object lives.
  static ContactLog& log_of(SceneObject& o) {
    ContactLog* log = o.get_component<ContactLog>();
    KS_ASSERT(log != nullptr, "the object has no ContactLog");
    return *log;
  }
};

TEST_F(ContactEventsTest, BodyPassingThroughATriggerEntersAndExitsOnceOnBothObjects) {
  SceneObject& zone = make_trigger();
  Rigidbody& ball = make_floating_sphere("Ball", {-4, 0, 0});
  ball.object().add_component<ContactLog>();
  steps(1);
  // The ball overlaps the zone while |x| < 1.5 (half-width 1 plus radius 0.5). At 0.02 s a step it
  // moves 0.1 per step, so ten steps reach x = -3, still outside, and eighty more reach x = 5.
  ball.set_velocity({5, 0, 0});
  steps(10);
  EXPECT_TRUE(log_of(zone).events.empty());
  steps(80);  // through and out the far side
  EXPECT_EQ(log_of(zone).events, (Events{"enter:Ball", "exit:Ball"}));
  EXPECT_EQ(log_of(ball.object()).events, (Events{"enter:Zone", "exit:Zone"}));
  EXPECT_NEAR(ball.velocity().x, 5.0f, 1e-4f);  // a trigger never pushes
  EXPECT_GT(ball.object().transform().position().x, 4.0f);
}

TEST_F(ContactEventsTest, PairEndsWithOneExitWhicheverWayASideLeaves) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& zone, SceneObject& ball)> leave;
    bool zone_hears;  // a destroyed side has nobody left to tell
  };
  // No row moves the ball: the pair ends because one side stops taking part, not because the
  // shapes separate.
  const Case cases[] = {
      {"deactivate zone", [](SceneObject& z, SceneObject&) { z.set_active(false); }, true},
      {"disable zone collider",
       [](SceneObject& z, SceneObject&) { z.get_component<BoxCollider>()->set_enabled(false); }, true},
      {"deactivate ball", [](SceneObject&, SceneObject& b) { b.set_active(false); }, true},
      {"disable ball body",
       [](SceneObject&, SceneObject& b) { b.get_component<Rigidbody>()->set_enabled(false); }, true},
      {"destroy zone", [this](SceneObject& z, SceneObject&) { engine().destroy(z); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& zone = make_trigger();
    Rigidbody& ball = make_floating_sphere("Ball", {0, 0, 0});
    ball.object().add_component<ContactLog>();
    steps(150);  // long enough to fall asleep inside: sleeping does not end the pair
    ASSERT_TRUE(ball.is_sleeping());
    ASSERT_EQ(log_of(ball.object()).events, (Events{"enter:Zone"}));
    // Taken before `leave`, which may destroy the zone, and read only when `zone_hears` says that
    // the zone still exists.
    ContactLog* zone_log = &log_of(zone);
    c.leave(zone, ball.object());
    steps(5);
    EXPECT_EQ(log_of(ball.object()).events, (Events{"enter:Zone", "exit:Zone"}));
    if (c.zone_hears) {
      EXPECT_EQ(zone_log->events, (Events{"enter:Ball", "exit:Ball"}));
      // Coming back while still overlapping is a new enter.
      zone.set_active(true);
      zone.get_component<BoxCollider>()->set_enabled(true);
      ball.object().set_active(true);
      ball.set_enabled(true);
      steps(2);
      EXPECT_EQ(log_of(ball.object()).events, (Events{"enter:Zone", "exit:Zone", "enter:Zone"}));
      engine().destroy(zone);
    }
    engine().destroy(ball.object());
    // Destruction finishes at the end of a frame. Without this step the next row's Zone and Ball
    // could meet the old ones and log extra events.
    steps(1);
  }
}

TEST_F(ContactEventsTest, CollisionEnterCarriesTheOtherSideAndHowTheyMet) {
  SceneObject& ground = make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  ground.add_component<ContactLog>();
  Rigidbody& ball = make_box("Ball", {0, 3, 0}, glm::vec3(0.5f));
  ball.object().add_component<ContactLog>();
  steps(150);  // falls, lands, settles: one enter, no flicker
  const ContactLog& ground_log = log_of(ground);
  const ContactLog& ball_log = log_of(ball.object());
  ASSERT_EQ(ball_log.events, (Events{"collide:Ground"}));
  ASSERT_EQ(ground_log.events, (Events{"collide:Ball"}));

  // `last` is written only on enter, so it still describes the landing after the box has settled.
  // Each record is seen from its listener's end: `collider` is the other side, `this_collider` its
  // own, and `rigidbody` is null here because the ground has no body.
  EXPECT_EQ(ball_log.last.collider, ground.get_component<BoxCollider>());
  EXPECT_EQ(ball_log.last.rigidbody, nullptr);
  EXPECT_EQ(ball_log.last.this_collider, ball.object().get_component<BoxCollider>());
  EXPECT_EQ(ground_log.last.collider, ball.object().get_component<BoxCollider>());
  EXPECT_EQ(ground_log.last.rigidbody, &ball);
  ASSERT_GT(ball_log.last.contact_count, 0u);
  for (const ContactPoint& p : ball_log.last.contacts()) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the ground toward the ball
    EXPECT_NEAR(p.point.y, 0.0f, 0.03f);
  }
  for (const ContactPoint& p : ground_log.last.contacts()) EXPECT_NEAR(p.normal.y, -1.0f, 1e-3f);
  // It fell ~2.75 m: met at about sqrt(2 g h) ≈ 7.3 m/s.
  EXPECT_NEAR(ball_log.last.relative_velocity.y, 7.3f, 0.3f);
  // Relative velocity is the other side's minus the listener's: 0 - (-7.3) = 7.3 for the ball, and
  // -7.3 - 0 = -7.3 for the ground.
  EXPECT_NEAR(ground_log.last.relative_velocity.y, -7.3f, 0.3f);
  EXPECT_GT(ball_log.last.impulse.y, 0.0f);
  EXPECT_FLOAT_EQ(ground_log.last.impulse.y, -ball_log.last.impulse.y);

  // Puts the underside of the box 4.75 above the ground. Three steps are 0.06 s, a fall of about 2
  // cm, so the exit arrives with no second landing after it.
  ball.object().transform().set_position({0, 5, 0});
  steps(3);
  EXPECT_EQ(ball_log.events, (Events{"collide:Ground", "part:Ground"}));
  EXPECT_EQ(ground_log.events, (Events{"collide:Ball", "part:Ball"}));
}

TEST_F(ContactEventsTest, EventsReachTheColliderObjectAndTheBodyObject) {
  make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject& cart = engine().create_object("Cart");
  cart.transform().local_position = {0, 2, 0};
  // The cart has the body but no collider, the wheel a collider but no body. The wheel's shape
  // belongs to the cart's body, so one contact is heard once on each object.
  cart.add_component<Rigidbody>();
  cart.add_component<ContactLog>();
  SceneObject& wheel = engine().create_object("Wheel", &cart);
  wheel.transform().local_position = {0, -0.5f, 0};
  wheel.add_component<SphereCollider>().set_radius(0.25f);
  wheel.add_component<ContactLog>();
  steps(100);
  EXPECT_EQ(log_of(cart).events, (Events{"collide:Ground"}));
  EXPECT_EQ(log_of(wheel).events, (Events{"collide:Ground"}));
  EXPECT_EQ(log_of(wheel).last.this_collider, wheel.get_component<SphereCollider>());
}

TEST_F(ContactEventsTest, ATriggerRidingOnABodySensesStaticColliders) {
  // A sensor below a moving body sweeps over a low wall its solid box passes above.
  make_static_box("Wall", {0, -1.0f, 0}, {0.5f, 1, 4}).add_component<ContactLog>();
  // The sphere's lowest point is y = 0.2 and the wall's top is y = -0.5, so only the sensor can be
  // the source of the events.
  Rigidbody& cart = make_floating_sphere("Cart", {-3, 0.5f, 0}, 0.3f);
  cart.object().add_component<ContactLog>();
  SceneObject& sensor = engine().create_object("Sensor", &cart.object());
  sensor.transform().local_position = {0, -0.8f, 0};
  auto& box = sensor.add_component<BoxCollider>();
  box.set_size({0.4f, 0.4f, 0.4f});
  box.set_trigger(true);
  sensor.add_component<ContactLog>();
  EXPECT_EQ(box.attached_rigidbody(), &cart);
  steps(1);
  cart.set_velocity({4, 0, 0});
  steps(100);
  SceneObject& wall = *engine().find_object("Wall");
  EXPECT_EQ(log_of(sensor).events, (Events{"enter:Wall", "exit:Wall"}));
  // The cart hears the sensor's events because it owns the body, while the wall is told the
  // collider's object, Sensor, and not Cart.
  EXPECT_EQ(log_of(cart.object()).events, (Events{"enter:Wall", "exit:Wall"}));
  EXPECT_EQ(log_of(wall).events, (Events{"enter:Sensor", "exit:Sensor"}));
  EXPECT_NEAR(cart.velocity().x, 4.0f, 1e-3f);
}

TEST_F(ContactEventsTest, EventsGoOutInTheOrderCollidersJoined) {
  SceneObject& zone = make_trigger();
  // Made in this order, placed in another.
  for (const char* name : {"C", "A", "B"}) {
    // From left to right the spheres stand A, B, C, so neither position nor name can explain the
    // order C, A, B. They are 0.5 apart with radius 0.2, which leaves a gap of 0.1 and keeps them
    // from touching each other.
    const float x = name[0] == 'A' ? -0.5f : name[0] == 'B' ? 0.0f : 0.5f;
    make_floating_sphere(name, {x, 0, 0}, 0.2f);
  }
  steps(1);
  EXPECT_EQ(log_of(zone).events, (Events{"enter:C", "enter:A", "enter:B"}));
}

TEST_F(ContactEventsTest, LayerMatrixAndPairwiseIgnoreStopContactsAndTriggers) {
  constexpr int kBall = 8, kGround = 9;
  struct Case {
    const char* name;
    std::function<void(PhysicsWorld&, SceneObject& ball, SceneObject& ground, SceneObject& zone)> setup;
  };
  const Case cases[] = {
      {"layer matrix", [](PhysicsWorld& w, SceneObject&, SceneObject&,
                          SceneObject&) { w.set_layer_collision(kBall, kGround, false); }},
      {"layer changed after joining",
       [](PhysicsWorld& w, SceneObject& b, SceneObject&, SceneObject&) {
         w.set_layer_collision(kBall, 3, false);
         w.set_layer_collision(3, kGround, false);
         // The ball ends on layer 3, so the rule between 3 and `kGround` is what stops it; `kBall`
         // and `kGround` may still collide. If the layer were read only when the collider was
         // added, the ball would land and this row would fail.
         b.set_layer(3);
       }},
      {"pairwise ignore",
       [](PhysicsWorld& w, SceneObject& b, SceneObject& g, SceneObject& z) {
         // An ignore covers one pair of colliders, so the ground and the zone each need their own
         // call.
         w.ignore_collision(*b.get_component<Collider>(), *g.get_component<Collider>());
         w.ignore_collision(*b.get_component<Collider>(), *z.get_component<Collider>());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& ground = make_static_box("Ground", {0, -10.5f, 0}, {20, 1, 20});
    ground.set_layer(kGround);
    ground.add_component<ContactLog>();
    SceneObject& zone = make_static_box("Zone", {0, -3, 0}, {4, 1, 4});
    zone.set_layer(kGround);
    zone.get_component<Collider>()->set_trigger(true);
    zone.add_component<ContactLog>();
    Rigidbody& ball = make_box("Ball", {0, 0, 0}, glm::vec3(0.5f));
    ball.object().set_layer(kBall);
    ball.object().add_component<ContactLog>();
    c.setup(world(), ball.object(), ground, zone);
    steps(120);
    // The ground's underside is at y = -11, and 2.4 s of free fall covers about 28 units. A ball
    // that landed would rest at y = -9.75 instead.
    EXPECT_LT(ball.object().transform().position().y, -12.0f);  // straight through
    EXPECT_TRUE(log_of(ball.object()).events.empty());
    EXPECT_TRUE(log_of(ground).events.empty());
    EXPECT_TRUE(log_of(zone).events.empty());
    for (SceneObject* o : {&ground, &zone, &ball.object()}) engine().destroy(*o);
    // The first row turned this pair of layers off in the world that the rows share. Left off, the
    // pairwise row, whose ball stays on `kBall`, would pass without testing the ignore.
    world().set_layer_collision(kBall, kGround, true);
    steps(1);
  }

  // Undoing the ignore restores the contact.
  SceneObject& ground = make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody& ball = make_box("Ball", {0, 2, 0}, glm::vec3(0.5f));
  world().ignore_collision(*ball.object().get_component<Collider>(), *ground.get_component<Collider>());
  // Asks with the colliders swapped: the ignore belongs to the pair, whichever is named first.
  EXPECT_TRUE(world().is_collision_ignored(*ground.get_component<Collider>(),
                                           *ball.object().get_component<Collider>()));
  world().ignore_collision(*ball.object().get_component<Collider>(), *ground.get_component<Collider>(),
                           false);
  steps(100);
  EXPECT_NEAR(ball.object().transform().position().y, 0.25f, 0.02f);
}

TEST_F(ContactEventsTest, ACompoundChildOnAnIgnoredLayerPassesThroughWhileItsSiblingLands) {
  constexpr int kSkin = 5, kGround = 9;
  world().set_layer_collision(kSkin, kGround, false);
  SceneObject& ground = make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  ground.set_layer(kGround);
  ground.add_component<ContactLog>();
  SceneObject& body = engine().create_object("Body");
  body.transform().local_position = {0, 2, 0};
  auto& rb = body.add_component<Rigidbody>();
  // If the body could tip, its height would no longer tell which collider carries it.
  rb.set_constraints(kFreezeRotation);
  SceneObject& feet = engine().create_object("Feet", &body);
  feet.transform().local_position = {0, -0.5f, 0};
  feet.add_component<BoxCollider>().set_size({1, 0.2f, 1});
  SceneObject& skirt = engine().create_object("Skirt", &body);
  skirt.set_layer(kSkin);
  skirt.transform().local_position = {0, -1.0f, 0};  // hangs below the feet
  skirt.add_component<BoxCollider>().set_size({2, 0.2f, 2});
  steps(150);
  // Rests on the feet (bottom at body y - 0.6), the skirt sunk into the ground.
  EXPECT_NEAR(body.transform().position().y, 0.6f, 0.03f);
  // Had the skirt landed, its underside at body y - 1.1 would hold the body at y = 1.1 and the log
  // would name Skirt. The layer that counts is that of each collider's object, not the body's.
  EXPECT_EQ(log_of(ground).events, (Events{"collide:Feet"}));
}

TEST_F(ContactEventsTest, HandlersMayDestroyAndDisableWhileEventsGoOut) {
  // Three balls land on the same ground in the same step; each handler does something destructive.
  SceneObject& ground = make_static_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  ground.add_component<ContactLog>();
  Rigidbody& a = make_box("A", {-3, 1, 0}, glm::vec3(0.5f));
  Rigidbody& b = make_box("B", {0, 1, 0}, glm::vec3(0.5f));
  Rigidbody& c = make_box("C", {3, 1, 0}, glm::vec3(0.5f));
  Rigidbody& anchor = make_box("Anchor", {0, 6, 0});
  anchor.object().add_component<FixedJoint>();
  for (Rigidbody* r : {&a, &b, &c}) r->object().add_component<ContactLog>();
  // These turn false once their object is destroyed, so the checks after the run need not touch
  // `c`, which is gone by then.
  Ref<SceneObject> b_ref(b.object()), c_ref(c.object());
  Ref<FixedJoint> joint(anchor.object().get_component<FixedJoint>());
  // A's handler destroys the joint, disables B's collider (before B hears its enter) and destroys C.
  log_of(a.object()).on_collide = [&](const Collision&) {
    // `joint` must still be alive here, which holds because A hears only one enter. A second one
    // would dereference an empty Ref.
    engine().destroy(*joint);
    b.object().get_component<Collider>()->set_enabled(false);
    engine().destroy(c.object());
    engine().create_object("Spawned").add_component<BoxCollider>();
  };
  // `col.collider` is the other side, here the ground, so C's handler switches off the surface the
  // boxes landed on.
  log_of(c.object()).on_collide = [&](const Collision& col) { col.collider->object().set_active(false); };
  steps(60);
  EXPECT_FALSE(joint);
  EXPECT_FALSE(c_ref);
  ASSERT_TRUE(b_ref);
  // A pair that was never announced gives no exit either, so B is missing from the ground's log as
  // well.
  EXPECT_TRUE(log_of(b.object()).events.empty());  // its pair ended before it was told
  // C still heard its enter (it goes at the end of the frame) and switched the ground off, which ends the
  // pairs that had been announced.
  EXPECT_EQ(log_of(a.object()).events, (Events{"collide:Ground", "part:Ground"}));
  EXPECT_EQ(log_of(ground).events, (Events{"collide:A", "collide:C", "part:A", "part:C"}));
  EXPECT_FALSE(ground.active_self());
  // The boxes land after about 0.4 s of the 1.2 s run, which leaves Anchor some 0.8 s to fall
  // about 3 units from y = 6.
  EXPECT_LT(anchor.object().transform().position().y, 5.0f);  // free of the joint
}

}  // namespace
}  // namespace ks

// Ray casts: the nearest hit, layer masks, triggers, every hit, and the parts of a compound body.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace ks {
namespace {

using test::PhysicsTest;

// Casts rays into small scenes and checks which collider is hit, where, and in what order. The
// constructor lines up three unit boxes on the +X axis, with front faces at x = 1.5 (a trigger),
// 4.5 (on layer 3) and 9.5 (on a kinematic body, so gravity does not move it). The first two tests
// cast at that row without stepping, so colliders have to be found as soon as they are added; the
// others build their own shapes away from it.
class RaycastTest : public PhysicsTest {
 protected:
  RaycastTest() {
    near_ = &make_static_box("Near", {5, 0, 0}, glm::vec3(1.0f));
    far_ = &make_box("Far", {10, 0, 0}).object();
    far_->get_component<Rigidbody>()->set_kinematic(true);
    zone_ = &make_static_box("Zone", {2, 0, 0}, glm::vec3(1.0f));
    zone_->get_component<Collider>()->set_trigger(true);
    near_->set_layer(3);
  }
  SceneObject* near_;
  SceneObject* far_;
  SceneObject* zone_;
};

TEST_F(RaycastTest, HitsTheNearestColliderOnTheMaskedLayers) {
  // The distance is in world units, not multiples of the direction: 4.5 here, not 2.25. The
  // trigger at x = 1.5 is nearer but is skipped by default.
  const auto hit = world().raycast({0, 0, 0}, {2, 0, 0});  // direction need not be unit length
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, near_->get_component<Collider>());
  EXPECT_EQ(hit->body, nullptr);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);

  // Clearing bit 3 removes Near from the search, so the ray goes on through it to Far's face at
  // 9.5.
  const auto past = world().raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers & ~(1u << 3));
  ASSERT_TRUE(past);
  EXPECT_EQ(past->collider, far_->get_component<Collider>());
  EXPECT_EQ(past->body, far_->get_component<Rigidbody>());
  EXPECT_NEAR(past->distance, 9.5f, 1e-3f);

  const auto trigger = world().raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, true);
  ASSERT_TRUE(trigger);
  EXPECT_EQ(trigger->collider, zone_->get_component<Collider>());

  EXPECT_FALSE(world().raycast({0, 0, 0}, {1, 0, 0}, 4.0f));  // too short
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 0}));        // no direction
  EXPECT_FALSE(world().raycast({0, 0, 0}, {-1, 0, 0}));
}

TEST_F(RaycastTest, RaycastAllReturnsEveryHitNearestFirst) {
  const auto hits = world().raycast_all({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, true);
  // The boxes were made in the order Near, Far, Zone, so this result can only come from sorting by
  // distance.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, zone_->get_component<Collider>());
  EXPECT_EQ(hits[1].collider, near_->get_component<Collider>());
  EXPECT_EQ(hits[2].collider, far_->get_component<Collider>());
  EXPECT_TRUE(world().raycast_all({0, 0, 0}, {0, 1, 0}).empty());
}

TEST_F(RaycastTest, SeesMovedBodiesAndTellsCompoundPartsApart) {
  // A falling body is found where the last step left it.
  Rigidbody& faller = make_box("Faller", {0, 20, 5});
  steps(50);
  const float y = faller.object().transform().position().y;
  const auto down = world().raycast({0, 30, 5}, {0, -1, 0});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->body, &faller);
  // The unit box's top face is half a unit above its centre.
  EXPECT_NEAR(down->point.y, y + 0.5f, 1e-3f);

  // A body made of two child colliders on different layers.
  SceneObject& cart = engine().create_object("Cart");
  cart.transform().local_position = {0, 0, -10};
  auto& body = cart.add_component<Rigidbody>();
  body.set_use_gravity(false);
  SceneObject& front = engine().create_object("Front", &cart);
  front.transform().local_position = {0, 0, 1};
  front.add_component<SphereCollider>();
  SceneObject& back = engine().create_object("Back", &cart);
  back.transform().local_position = {0, 0, -1};
  back.set_layer(6);
  back.add_component<SphereCollider>();
  const auto first = world().raycast({0, 0, -20}, {0, 0, 1});
  ASSERT_TRUE(first);
  // Back's sphere is centred at z = -11 and is met at -11.5, before Front's at -9.5. The hit names
  // the child's collider but the parent's body, and the mask below is tested against the child's
  // layer, so hiding Back still leaves Front to be found.
  EXPECT_EQ(first->collider, back.get_component<Collider>());
  EXPECT_EQ(first->body, &body);
  const auto masked = world().raycast({0, 0, -20}, {0, 0, 1}, 100.0f, kAllLayers & ~(1u << 6));
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->collider, front.get_component<Collider>());
  EXPECT_NEAR(masked->distance, 20.0f - 9.0f - 0.5f, 1e-3f);
}

TEST_F(RaycastTest, IsExactOnLargeShapes) {
  // Level ground is one long box; wheels probe it from just above, all along its length.
  make_static_box("Road", {0, -20.5f, 0}, {2000, 1, 10});
  SceneObject& drum = make_static_box("Drum", {0, -40, 0}, glm::vec3(1.0f));
  drum.get_component<BoxCollider>()->set_enabled(false);
  auto& round = drum.add_component<SphereCollider>();
  round.set_radius(300.0f);
  int misses = 0;
  float worst = 0.0f;
  for (int i = 0; i < 400; ++i) {
    const float x = -900.0f + 4.5f * static_cast<float>(i);
    // Each ray starts 0.35 above the road's top at y = -20 and ends 0.25 below it, with x running
    // from -900 to 895.5. Where |x| is 297 or less it also starts inside the big sphere, which
    // must not hide the road or be reported in its place.
    const auto hit = world().raycast({x, -19.65f, 0.013f * static_cast<float>(i % 7)}, {0, -1, 0}, 0.6f);
    if (!hit) {
      ++misses;
      continue;
    }
    worst = std::max(worst, std::abs(hit->point.y + 20.0f));
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
  }
  EXPECT_EQ(misses, 0);
  EXPECT_LT(worst, 1e-3f);
  // And from the side into a big sphere, off its centre line.
  const auto side = world().raycast({-400, -40 + 150, 0}, {1, 0, 0});
  ASSERT_TRUE(side);
  // The ray passes 150 above the centre of a sphere of radius 300, so it enters at x = -sqrt(90000
  // - 22500), about -259.8.
  EXPECT_NEAR(side->point.x, -std::sqrt(300.0f * 300.0f - 150.0f * 150.0f), 1e-2f);
}

}  // namespace
}  // namespace ks

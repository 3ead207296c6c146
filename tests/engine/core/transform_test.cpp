// Kept world values: a transform's world matrix, position and rotation follow every change of its own
// local values and of any transform above it, however the change was made, and the stamp that lets others
// keep what they derived changes exactly when the world matrix does.
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "tests/support/engine_fixture.h"

namespace ks {
namespace {

class TransformTest : public test::EngineTest {
 protected:
  TransformTest()
      : root(engine().create_object("Root")),
        middle(engine().create_object("Middle")),
        leaf(engine().create_object("Leaf")) {
    middle.set_parent(&root);
    leaf.set_parent(&middle);
    root.transform().local_position = {1, 0, 0};
    middle.transform().local_position = {0, 2, 0};
    leaf.transform().local_position = {0, 0, 3};
  }
  // The world matrix worked out from scratch, the way it is defined: the parent's times the local one.
  static glm::mat4 expected(const SceneObject& o) {
    const glm::mat4 local = o.transform().local_matrix();
    return o.parent() ? expected(*o.parent()) * local : local;
  }
  SceneObject& root;
  SceneObject& middle;
  SceneObject& leaf;
};

TEST_F(TransformTest, WorldValuesFollowEveryChangeAboveAndTheStampMovesOnlyWithThem) {
  EXPECT_EQ(leaf.transform().position(), glm::vec3(1, 2, 3));
  const std::uint64_t still = leaf.transform().world_stamp();
  EXPECT_EQ(leaf.transform().world_stamp(), still) << "nothing changed";

  // A field written directly two levels up.
  root.transform().local_rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  EXPECT_NE(leaf.transform().world_stamp(), still);
  EXPECT_EQ(leaf.transform().world_matrix(), expected(leaf));
  EXPECT_NEAR(leaf.transform().position().x, 4.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(leaf.transform().rotation(), root.transform().local_rotation), 1.0f, 1e-6f);

  // A scale in the middle, then a new parent.
  middle.transform().local_scale = {2, 2, 2};
  EXPECT_EQ(leaf.transform().world_matrix(), expected(leaf));
  leaf.set_parent(&root);
  EXPECT_EQ(leaf.transform().world_matrix(), expected(leaf));
  leaf.set_parent(nullptr);
  EXPECT_EQ(leaf.transform().world_matrix(), leaf.transform().local_matrix());

  // Not a number is never taken as unchanged.
  leaf.transform().local_position.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(leaf.transform().world_matrix()[3][0]));
  leaf.transform().local_position.x = 5.0f;
  EXPECT_EQ(leaf.transform().world_matrix()[3][0], 5.0f);
}

TEST_F(TransformTest, InsideAReadScopeASetterStillShowsAtOnce) {
  const glm::vec3 before = leaf.transform().position();
  {
    const Transform::ReadScope reading;
    EXPECT_EQ(leaf.transform().position(), before);
    middle.transform().set_position({10, 0, 0});
    EXPECT_EQ(leaf.transform().position(), glm::vec3(10, 0, 3));
    root.transform().set_local_euler_angles({0, 180, 0});
    EXPECT_EQ(leaf.transform().world_matrix(), expected(leaf));
  }
  // After the scope, direct field writes show again.
  middle.transform().local_position = {0, 0, 0};
  EXPECT_EQ(leaf.transform().world_matrix(), expected(leaf));
}

}  // namespace
}  // namespace ks

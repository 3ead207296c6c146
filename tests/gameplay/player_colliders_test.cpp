// The bike body hears every contact of the bike, the wheels' as well as the frame's: thin boards only the
// wheels touch turn red from level 7 on, and a low finish volume only the wheels reach holds the bike.
#include "src/gameplay/player_colliders.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace {

using gameplay_test::LevelRun;

// A piece on the road `ahead` metres in front of the bike, `height` tall: under the frame's reach.
ks::SceneObject& on_the_road(LevelRun& r, const std::string& tag, float ahead, float height, bool trigger) {
  ks::SceneObject& o = r.h.engine().create_object("Test" + tag);
  o.set_tag(tag);
  o.transform().set_position(r.bike().transform().position() + glm::vec3(ahead, height * 0.5f, 0.0f));
  auto& box = o.add_component<ks::BoxCollider>();
  box.set_size({0.4f, height, 3.6f});
  box.set_trigger(trigger);
  return o;
}

// Throttle on until the bike is `past` metres beyond where it was (at most 8 s).
bool ride(LevelRun& r, float past) {
  const float from = r.bike().transform().position().x;
  r.h.engine().input().feed_axis("Vertical", "test", 1.0f);
  return r.h.step_until([&] { return r.bike().transform().position().x > from + past; }, 8.0);
}

TEST(PlayerCollidersTest, BoardsOnlyTheWheelsTouchTurnRedFromLevelSeven) {
  struct Case {
    int level;
    bool red;
  };
  for (const Case c : {Case{1, false}, Case{6, false}, Case{7, true}, Case{24, true}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    LevelRun r({.level = c.level});
    r.release();
    // Close ahead: the bike meets it slowly and its front wheel stops against it or climbs it.
    ks::SceneObject& board = on_the_road(r, "Fuck", 4.0f, 0.08f, false);
    auto shared = std::make_shared<ks::Material>("Board");
    shared->color = {0.62f, 0.45f, 0.25f, 1.0f};
    auto& look = board.add_component<ks::MeshRenderer>(ks::Mesh::box(glm::vec3(1.0f)), shared);
    ASSERT_TRUE(ride(r, 2.0f));
    r.h.step(1.5);
    const ks::SceneObject* wheel = r.bike().find_child("FrontWheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_GT(wheel->transform().position().x, board.transform().position().x - 0.6f) << "the wheel met it";
    EXPECT_EQ(look.shared_material()->color == glm::vec4(1, 0, 0, 1), c.red);
    EXPECT_FALSE(r.run().run_ended()) << "a board is no crash";
  }
}

TEST(PlayerCollidersTest, TheLevelsOwnBoardsTurnRedUnderTheWheels) {
  LevelRun r({.level = 7});
  r.release();
  ks::SceneObject* board = r.h.object("Levels/Level7/Board1");
  ASSERT_NE(board, nullptr);
  auto* look = board->get_component<ks::MeshRenderer>();
  ASSERT_NE(look, nullptr);
  const float x = board->transform().position().x;
  ASSERT_TRUE(ride(r, x + 1.0f - r.bike().transform().position().x)) << "the bike reaches the board";
  EXPECT_EQ(look->shared_material()->color, glm::vec4(1, 0, 0, 1));
}

TEST(PlayerCollidersTest, AFinishOnlyTheWheelsReachHoldsTheBike) {
  LevelRun r({.level = 1});
  r.release();
  ks::SceneObject& finish = on_the_road(r, "Finish", 3.0f, 0.15f, true);
  const float x = finish.transform().position().x;
  r.h.engine().input().feed_axis("Vertical", "test", 1.0f);
  ASSERT_TRUE(r.h.step_until([&] { return !finish.active_self(); }, 8.0)) << "the wheels reach it";
  EXPECT_TRUE(r.body().is_kinematic());
  EXPECT_LT(r.bike().transform().position().x, x + 1.0f) << "held where it met the finish";
}

}  // namespace

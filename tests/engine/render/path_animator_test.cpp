// The path animator: through its points on time, looping or stopping at the end, looking where the points
// say, paused, rewound, and held by a time scale of 0.
#include "engine/render/path_animator.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {
namespace {

class PathAnimatorTest : public EngineTest {
 protected:
  PathAnimator& make(bool loop) {
    SceneObject& o = engine().create_object("Flyer");
    PathAnimator& p = o.add_component<PathAnimator>();
    // A square in the XZ plane, each point looking at the middle; four seconds a lap.
    p.points = {
        {{0, 1, 0}, {5, 1, 5}}, {{10, 1, 0}, {5, 1, 5}}, {{10, 1, 10}, {5, 1, 5}}, {{0, 1, 10}, {5, 1, 5}}};
    p.duration = loop ? 4.0f : 3.0f;
    p.loop = loop;
    engine().frame(0.0);  // starts it
    return p;
  }
  glm::vec3 at(PathAnimator& p) { return p.object().transform().position(); }
};

TEST_F(PathAnimatorTest, PassesEachPointOnTimeAndLoops) {
  PathAnimator& p = make(true);
  EXPECT_TRUE(p.is_playing());
  EXPECT_NEAR(glm::distance(at(p), glm::vec3(0, 1, 0)), 0.0f, 1e-4f);
  for (const glm::vec3 corner :
       {glm::vec3(10, 1, 0), glm::vec3(10, 1, 10), glm::vec3(0, 1, 10), glm::vec3(0, 1, 0)}) {
    step(1.0, 0.25);
    EXPECT_NEAR(glm::distance(at(p), corner), 0.0f, 1e-3f) << "at " << p.time();
  }
  // Between points the curve bows outward of the straight edge and stays smooth.
  step(0.5, 0.25);
  EXPECT_NEAR(at(p).x, 5.0f, 0.01f);
  EXPECT_LT(at(p).z, 0.0f);
  // Facing the middle of the square.
  const glm::vec3 to_middle = glm::normalize(glm::vec3(5, 1, 5) - at(p));
  EXPECT_GT(glm::dot(p.object().transform().forward(), to_middle), 0.999f);
}

TEST_F(PathAnimatorTest, AnOpenPathStopsOnItsLastPoint) {
  PathAnimator& p = make(false);
  step(5.0, 0.25);
  EXPECT_FALSE(p.is_playing());
  EXPECT_FLOAT_EQ(p.time(), 3.0f);
  EXPECT_NEAR(glm::distance(at(p), glm::vec3(0, 1, 10)), 0.0f, 1e-3f);
  p.rewind_and_show();
  EXPECT_NEAR(glm::distance(at(p), glm::vec3(0, 1, 0)), 0.0f, 1e-4f) << "shown at the start at once";
  EXPECT_FALSE(p.is_playing()) << "rewinding does not start it";
}

TEST_F(PathAnimatorTest, PauseAndATimeScaleOfZeroHoldIt) {
  PathAnimator& p = make(true);
  step(0.5, 0.25);
  const glm::vec3 held = at(p);
  p.pause();
  step(1.0, 0.25);
  EXPECT_EQ(at(p), held);
  p.play();
  engine().time().set_time_scale(0.0f);
  step(1.0, 0.25);
  EXPECT_EQ(at(p), held);
  engine().time().set_time_scale(1.0f);
  step(0.5, 0.25);
  EXPECT_NEAR(glm::distance(at(p), glm::vec3(10, 1, 0)), 0.0f, 1e-3f);
}

TEST_F(PathAnimatorTest, WithoutLookingOnlyThePositionFollows) {
  PathAnimator& p = make(true);
  p.look = false;
  p.object().transform().set_euler_angles({0, 90, 0});
  const glm::quat turned = p.object().transform().rotation();
  step(1.5, 0.25);
  EXPECT_GT(std::abs(glm::dot(p.object().transform().rotation(), turned)), 0.9999f);
}

}  // namespace
}  // namespace ks::test

// Graphics quality levels: ordered from the cheapest, found by name, and applied by the renderer from
// the next frame: the 3D view drawn at the level's scale under a full-size UI, lights and particles.
#include "engine/render/quality.h"

#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/ui/image.h"
#include "tests/engine/render/render_fixture.h"

namespace ks::test {
namespace {

constexpr glm::vec3 kBlue{0, 0, 1};

TEST(QualityLevels, RunFromTheCheapestAndAreFoundByNameInAnyCase) {
  const auto levels = quality_levels();
  ASSERT_EQ(levels.size(), 4u);
  for (std::size_t i = 1; i < levels.size(); ++i) {
    EXPECT_LE(levels[i - 1].render_scale, levels[i].render_scale);
    EXPECT_LE(levels[i - 1].mirror_passes, levels[i].mirror_passes);
    EXPECT_LE(levels[i - 1].mirror_size, levels[i].mirror_size);
    EXPECT_LE(levels[i - 1].pixel_lights, levels[i].pixel_lights);
    EXPECT_LE(levels[i - 1].particles, levels[i].particles);
  }
  EXPECT_EQ(levels[static_cast<std::size_t>(default_quality_level())].name, "High");
  EXPECT_EQ(find_quality_level("medium"), 1);
  EXPECT_EQ(find_quality_level("ULTRA"), 3);
  EXPECT_FALSE(find_quality_level("Mediu"));
  EXPECT_FALSE(find_quality_level(""));
}

TEST_F(RenderTest, TheCheapestLevelDrawsTheSceneSmallerUnderASharpUiAndSwitchesBackWithoutAReload) {
  camera();
  // A thin bar: drawn at half resolution it smears over its neighbours.
  shape(Mesh::box({0.07f, 4.0f, 1.0f}), unlit({1, 1, 1}), {0.013f, 0, 5});
  SceneObject& ui = canvas();
  widget(ui, "Badge", {11, 11}, {7, 7}).add_component<Image>().color = {1, 0, 0, 1};

  const Bitmap high = frame();
  renderer().set_quality_level(0);
  EXPECT_EQ(renderer().quality().name, "Low");
  EXPECT_EQ(renderer().pixel_light_count(), 0);
  EXPECT_FLOAT_EQ(ParticleSystem::quality_scale, 0.35f);
  const Bitmap low = frame();
  ASSERT_EQ(low.width, kWidth);
  ASSERT_EQ(low.height, kHeight);
  // The clear colour and the UI stay exact; the bar's edges are not.
  EXPECT_TRUE(colour_near(low.at(3, kHeight - 3), kBlue));
  EXPECT_TRUE(colour_near(low.at(11, 11), {1, 0, 0}));
  EXPECT_TRUE(colour_near(low.at(17, 17), {1, 0, 0}));
  EXPECT_TRUE(colour_near(low.at(18, 18), kBlue));
  EXPECT_GT(max_difference(high, low, {kWidth / 2 - 8, kHeight / 2}, {kWidth / 2 + 8, kHeight / 2}), 20);

  renderer().set_quality_level(default_quality_level());
  const Bitmap again = frame();
  EXPECT_EQ(max_difference(high, again, {0, 0}, {kWidth - 1, kHeight - 1}), 0);
}

TEST_F(RenderTest, ParticlesFollowTheQualitysShare) {
  SceneObject& o = engine().create_object("Sparks");
  auto& p = o.add_component<ParticleSystem>();
  p.rate_over_time = 0.0f;
  p.looping = false;
  p.start_lifetime = {10.0f, 10.0f};
  p.bursts = {{0.0f, 100}};
  renderer().set_quality_level(0);
  p.play();
  p.simulate(0.1f);
  EXPECT_EQ(p.particle_count(), 35u);
}

}  // namespace
}  // namespace ks::test

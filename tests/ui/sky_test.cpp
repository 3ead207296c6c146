// The random sky and the turning sky, on the scene's render settings.
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "src/ui/rotate_sky.h"
#include "src/ui/skybox_manager.h"
#include "tests/support/engine_fixture.h"

namespace {

using ks::Material;

class SkyTest : public ks::test::EngineTest {
 protected:
  void SetUp() override { ks::install_renderer(engine(), ks::RenderOptions{.headless = true}); }
  ks::RenderSettings& settings() { return *engine().service<ks::RenderSettings>(); }
  static std::vector<std::shared_ptr<Material>> skies(int n) {
    std::vector<std::shared_ptr<Material>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_shared<Material>("Sky", ks::ShaderKind::Sky));
    return out;
  }
  /// Which sky a new SkyboxManager picks with the random source seeded `seed`.
  int pick(const std::vector<std::shared_ptr<Material>>& list, std::uint64_t seed) {
    // Seeding before the component is added makes the choice repeatable. No frame runs before the
    // result is read, so the pick has to happen as the component is added.
    engine().random().seed(seed);
    engine().create_object("Sky").add_component<SkyboxManager>(list);
    // Compares pointers, since the materials all share one name; -1 means the skybox is none of
    // the list's.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (settings().skybox == list[i]) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(SkyTest, TheSkyIsPickedFromTheListWhenTheSceneOpens) {
  const auto one = skies(1);
  for (std::uint64_t seed : {0u, 1u, 7u}) EXPECT_EQ(pick(one, seed), 0) << seed;

  const auto three = skies(3);
  std::set<int> picked;
  // The set drops repeats, and a -1 from any seed would land in it and fail the comparison below.
  for (std::uint64_t seed = 0; seed < 40; ++seed) picked.insert(pick(three, seed));
  EXPECT_EQ(picked, (std::set<int>{0, 1, 2})) << "every sky comes up, nothing outside the list does";
}

TEST_F(SkyTest, AnEmptyListLeavesTheSkyAndSaysSo) {
  const std::shared_ptr<Material> before = settings().skybox;
  EXPECT_EQ(pick({}, 3), -1);
  // With an empty list pick returns -1 whatever the skybox is, so this comparison is the one that
  // shows it was left alone.
  EXPECT_EQ(settings().skybox, before);
  EXPECT_TRUE(
      engine().log().has_line("SkyboxManager: no sky materials to choose from; the sky stays as it was"));
}

// Frame lengths: the sky's turn must not depend on them.
class RotateSkyTest : public SkyTest, public ::testing::WithParamInterface<double> {};

TEST_P(RotateSkyTest, TheSkyTurnsWithGameTimeWhateverTheFrameRate) {
  const double dt = GetParam();
  auto sky = std::make_shared<Material>("Sky", ks::ShaderKind::Sky);
  ks::SceneObject& o = engine().create_object("Sky");
  // A list of one makes the picked sky known, so its rotation can be read directly.
  o.add_component<SkyboxManager>(std::vector<std::shared_ptr<Material>>{sky});
  o.add_component<RotateSky>();
  while (engine().time().game_time() < 100.0 - 1e-9) engine().frame(dt);
  // Summed steps can end a hair under 100, which the loop's 1e-9 margin accepts without running
  // one more frame. The angle is checked first against the time actually reached, then against 120
  // with one frame's turn to spare: at 1/7 s that is 1.2 / 7, about 0.17 degrees.
  const double t = engine().time().game_time();
  EXPECT_NEAR(sky->get_float("_Rotation"), static_cast<float>(t * 1.2), 1e-3f) << "turns the picked sky";
  EXPECT_NEAR(sky->get_float("_Rotation"), 120.0f, static_cast<float>(1.2 * dt) + 1e-3f)
      << "1.2 degrees a second: 120 after 100 s";

  // Paused: the clock stands, so does the sky.
  engine().time().set_time_scale(0.0f);
  const float paused = sky->get_float("_Rotation");
  // Unscaled, these 30 frames would turn the sky by 0.6 degrees at 1/60 s and about 5.1 at 1/7 s,
  // so movement would show.
  for (int i = 0; i < 30; ++i) engine().frame(dt);
  EXPECT_FLOAT_EQ(sky->get_float("_Rotation"), paused);
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, RotateSkyTest, ::testing::Values(1.0 / 60.0, 1.0 / 7.0));

}  // namespace

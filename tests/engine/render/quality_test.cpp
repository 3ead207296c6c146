// Graphics quality levels: ordered from the cheapest, found by name, and applied by the renderer from
// the next frame: the 3D view drawn at the level's scale under a full-size UI, lights and particles. The
// first-start pick: down the ladder from the richest rung until measured frames hold the budget.
#include "engine/render/quality.h"

#include <span>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/particle_system.h"
#include "engine/render/quality_pick.h"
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

TEST_F(RenderTest, AHalfSizeFrameKeepsEverythingInPlaceAndIsReadBackAtTheScreensSize) {
  camera();
  shape(Mesh::box({1.0f, 1.0f, 1.0f}), unlit({1, 1, 1}), {0, 0, 5});
  SceneObject& ui = canvas();
  widget(ui, "Badge", {200, 40}, {60, 40}).add_component<Image>().color = {1, 0, 0, 1};
  renderer().set_quality_level(0);
  const Bitmap full = frame();
  renderer().set_frame_scale(0.5f);
  EXPECT_FLOAT_EQ(renderer().quality().frame_scale, 0.5f);
  const Bitmap half = frame();
  ASSERT_EQ(half.width, kWidth);
  ASSERT_EQ(half.height, kHeight);
  // Drawn a quarter of the pixels, stretched back: the box, the badge and the clear colour where they were,
  // away from their edges.
  for (const glm::ivec2 at : {glm::ivec2{kWidth / 2, kHeight / 2}, glm::ivec2{230, 60},
                              glm::ivec2{3, kHeight - 3}, glm::ivec2{kWidth - 3, 3}})
    EXPECT_EQ(max_difference(full, half, at, at), 0) << at.x << "," << at.y;
  EXPECT_TRUE(colour_near(half.at(230, 60), {1, 0, 0}));
  // Both the whole picture and the saved one come at the screen's size.
  const auto file = std::filesystem::path(::testing::TempDir()) / "half_frame.png";
  ASSERT_TRUE(renderer().screenshot(file));
  const std::shared_ptr<Texture> shot = Texture::load(file, engine().log());
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), kWidth);
  EXPECT_EQ(shot->height(), kHeight);
  EXPECT_TRUE(colour_near(shot->pixels().at(230, 60), {1, 0, 0}));
  // Out of range is clamped; a level chosen again draws the full frame.
  renderer().set_frame_scale(0.0f);
  EXPECT_FLOAT_EQ(renderer().quality().frame_scale, kMinQualityScale);
  renderer().set_quality_level(0);
  EXPECT_FLOAT_EQ(renderer().quality().frame_scale, 1.0f);
  EXPECT_EQ(max_difference(full, frame(), {0, 0}, {kWidth - 1, kHeight - 1}), 0);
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

// Runs the pick's steps over frames measured at each rung of `ladder` in turn: the rung chosen and whether
// it held.
std::pair<std::size_t, bool> pick(std::span<const QualityRung> ladder,
                                  const std::vector<std::vector<double>>& per_rung) {
  std::size_t rung = 0;
  for (;;) {
    const std::vector<double>& frames = rung < per_rung.size() ? per_rung[rung] : per_rung.back();
    const QualityPickStep step = quality_pick_next(ladder, rung, frames, 12.0);
    if (step.done) return {step.rung, step.holds};
    EXPECT_EQ(step.rung, rung + 1);
    rung = step.rung;
  }
}

TEST(QualityPick, TakesTheRichestRungWhoseFramesHoldAndTheLastWhenNoneDoes) {
  const auto ladder = quality_pick_ladder();
  ASSERT_GE(ladder.size(), 4u);
  // Richest first, each rung no dearer than the one before; the cheapest level at full scale is never tried
  // before it is at its own.
  EXPECT_EQ(ladder.front().level, static_cast<int>(quality_levels().size()) - 1);
  for (std::size_t i = 1; i < ladder.size(); ++i) {
    EXPECT_LE(ladder[i].level, ladder[i - 1].level);
    // On one level each rung draws less: a smaller frame, or a smaller 3D view in the same one.
    if (ladder[i].level == ladder[i - 1].level) {
      EXPECT_TRUE(ladder[i].frame_scale < ladder[i - 1].frame_scale ||
                  (ladder[i].frame_scale == ladder[i - 1].frame_scale &&
                   ladder[i].render_scale < ladder[i - 1].render_scale))
          << i;
    }
    EXPECT_LE(ladder[i].render_scale, ladder[i].frame_scale);
    EXPECT_LE(ladder[i].render_scale,
              quality_levels()[static_cast<std::size_t>(ladder[i].level)].render_scale);
  }
  // The richest rung's game frames cost twice its start frames.
  const std::vector<QualityRung> rungs{{3, 1.0f, 2.0f}, {2, 1.0f, 1.0f}, {1, 0.75f, 1.0f}, {0, 0.5f, 1.0f}};
  const std::vector<double> fast(8, 5.0), slow(8, 20.0), at_budget(8, 6.0), over_budget(8, 6.5);
  struct Case {
    const char* what;
    std::vector<std::vector<double>> frames;
    std::size_t rung;
    bool holds;
  };
  const std::vector<Case> cases{
      {"the richest holds", {fast}, 0, true},
      {"the richest misses, the next holds", {slow, fast}, 1, true},
      {"only the cheapest holds", {slow, slow, slow, fast}, 3, true},
      {"nothing holds: the last rung, missing", {slow}, 3, false},
      {"on the budget with the game's extra cost holds", {at_budget}, 0, true},
      {"within the budget but not with it misses", {over_budget}, 1, true},
      {"two slow frames of eight do not sink a rung", {{5, 5, 40, 5, 5, 5, 40, 5}}, 0, true},
      {"three do", {{5, 5, 40, 5, 40, 5, 40, 5}, fast}, 1, true},
      {"no frames never hold", {{}, fast}, 1, true},
  };
  for (const Case& c : cases) {
    const auto [rung, holds] = pick(rungs, c.frames);
    EXPECT_EQ(rung, c.rung) << c.what;
    EXPECT_EQ(holds, c.holds) << c.what;
  }
  EXPECT_DOUBLE_EQ(quality_pick_figure(std::vector<double>{3, 1, 2, 4}), 3.0);
  EXPECT_DOUBLE_EQ(quality_pick_figure(std::vector<double>{}), 0.0);
}

TEST_F(RenderTest, ThePickerMeasuresDrawnFramesDownTheLadderAndEndsOnTheRungItReports) {
  camera();
  shape(Mesh::box({1, 1, 1}), unlit({1, 1, 1}), {0, 0, 5});
  std::vector<nlohmann::json> events;
  engine().trace().set_listener([&](const nlohmann::json& j) {
    if (j.value("ev", "") == "quality_pick") events.push_back(j);
  });
  int calls = 0;
  QualityPickResult got;
  QualityPicker picker(
      engine(), renderer(), [&](const QualityPickResult& r) { ++calls, got = r; }, nullptr);
  for (int i = 0; i < 200 && !picker.finished(); ++i) engine().frame(1.0f / 60.0f);
  ASSERT_TRUE(picker.finished());
  ASSERT_EQ(calls, 1);
  const auto ladder = quality_pick_ladder();
  // Every rung tried before the chosen one missed, each on a full set of frames; the chosen one is on.
  ASSERT_FALSE(got.tried.empty());
  for (std::size_t i = 0; i < got.tried.size(); ++i) {
    EXPECT_EQ(got.tried[i].rung.level, ladder[i].level);
    EXPECT_EQ(got.tried[i].frames, QualityPicker::kMeasuredFrames);
    EXPECT_GT(got.tried[i].figure_ms, 0.0);
    if (i + 1 < got.tried.size()) {
      EXPECT_GT(got.tried[i].figure_ms * ladder[i].game_over_start, got.budget_ms);
    }
  }
  EXPECT_EQ(got.chosen.level, got.tried.back().rung.level);
  EXPECT_EQ(got.holds, got.tried.back().figure_ms * got.chosen.game_over_start <= got.budget_ms);
  EXPECT_EQ(renderer().quality_level(), got.chosen.level);
  EXPECT_FLOAT_EQ(renderer().quality().render_scale, got.chosen.render_scale);
  EXPECT_FLOAT_EQ(renderer().quality().frame_scale, got.chosen.frame_scale);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["frame_scale"], got.chosen.frame_scale);
  EXPECT_EQ(events[0]["level"], quality_levels()[static_cast<std::size_t>(got.chosen.level)].name);
  EXPECT_EQ(events[0]["tried"].size(), got.tried.size());
  // Frames are no longer held for the GPU once it is over.
  engine().frame(1.0f / 60.0f);
  EXPECT_EQ(renderer().stats().drawn_ms, 0.0);
}

TEST_F(RenderTest, APickCutShortBeforeARungIsJudgedKeepsTheLevelAndReportsNothing) {
  camera();
  renderer().set_quality_level(1);
  bool going = true;
  int calls = 0;
  QualityPicker picker(
      engine(), renderer(), [&](const QualityPickResult&) { ++calls; }, [&] { return going; });
  for (int i = 0; i < 3; ++i) engine().frame(1.0f / 60.0f);
  EXPECT_EQ(renderer().quality_level(), quality_pick_ladder()[0].level);  // measuring the richest
  going = false;
  engine().frame(1.0f / 60.0f);
  EXPECT_TRUE(picker.finished());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(renderer().quality_level(), 1);
  EXPECT_FLOAT_EQ(renderer().quality().render_scale, quality_levels()[1].render_scale);
}

class NullQualityPick : public EngineTest {};

TEST_F(NullQualityPick, TheNullRendererIsNeverMeasured) {
  Renderer& r = install_renderer(engine(), {.headless = true});
  int calls = 0;
  QualityPicker picker(
      engine(), r, [&](const QualityPickResult&) { ++calls; }, nullptr);
  engine().frame(1.0f / 60.0f);
  EXPECT_TRUE(picker.finished());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r.quality_level(), default_quality_level());
}

}  // namespace
}  // namespace ks::test

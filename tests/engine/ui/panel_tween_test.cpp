// The panel tween animator: real-time plays under a frozen game clock, in and out and taking over,
// descendants with their own settings, the edges (inactive, switched off mid-play) and its trace lines.
#include "engine/ui/panel_tween.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/ui/ui_fixture.h"

namespace ks {
namespace {

constexpr double kDt = 0.125;  // exact in binary, so a half-way frame lands on the half exactly

class PanelTweenTest : public test::UiTest {
 protected:
  PanelTween& panel(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject& o = rect(name, {0, 0}, {400, 300}, parent);
    PanelTween& t = o.add_component<PanelTween>();
    t.in_duration = 0.5f;
    t.out_duration = 1.0f;
    t.move_from = {0, 400};
    t.scale_from = 0.5f;
    t.fade_from = 0.0f;
    return t;
  }
  static void expect_pose(const PanelTween& t, float offset_y, float scale, float alpha) {
    const UiRect& r = get<UiRect>(t.object());
    EXPECT_NEAR(r.tween_offset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.tween_offset.y, offset_y, 1e-3f);
    EXPECT_NEAR(r.tween_scale, scale, 1e-4f);
    EXPECT_NEAR(r.alpha, alpha, 1e-4f);
  }
  void run(double seconds) { step(seconds, kDt); }
};

TEST(EaseTest, CurvesRunFromZeroToOne) {
  for (Ease e : {Ease::Linear, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::OutBack}) {
    EXPECT_NEAR(ease(e, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(ease(e, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(ease(e, 2.0f), 1.0f, 1e-6f) << "clamped";
  }
  EXPECT_FLOAT_EQ(ease(Ease::OutCubic, 0.5f), 0.875f);
  EXPECT_FLOAT_EQ(ease(Ease::InOutCubic, 0.25f), 0.0625f);
  EXPECT_GT(ease(Ease::OutBack, 0.8f), 1.0f) << "overshoots before settling";
}

TEST_F(PanelTweenTest, PlaysInRealTimeWhileTheGameIsFrozen) {
  for (float scale : {0.0f, 0.00001f}) {
    SCOPED_TRACE(scale);
    PanelTween& t = panel("Panel" + std::to_string(scale));
    engine().frame();
    engine().time().set_time_scale(scale);
    expect_pose(t, 400, 0.5f, 0.0f);  // hidden until its first play
    t.play_in();
    EXPECT_TRUE(t.is_playing());
    expect_pose(t, 400, 0.5f, 0.0f);
    run(0.25);
    EXPECT_FLOAT_EQ(t.progress(), 0.5f);
    expect_pose(t, 400 * 0.125f, 0.5f + 0.5f * 0.875f, 0.875f);  // ease-out cubic at half time: 0.875
    run(0.25);
    EXPECT_FALSE(t.is_playing());
    EXPECT_FLOAT_EQ(t.progress(), 1.0f);
    expect_pose(t, 0, 1, 1);
    engine().time().set_time_scale(1.0f);
  }
}

TEST_F(PanelTweenTest, OutAfterInAndOutTakingOverAnIn) {
  PanelTween& t = panel("Panel");
  engine().frame();
  t.play_in();
  run(0.5);
  expect_pose(t, 0, 1, 1);
  t.play_out();
  EXPECT_EQ(t.direction(), PanelTween::Direction::Out);
  expect_pose(t, 0, 1, 1);
  run(0.5);  // half of the 1 s out-tween
  expect_pose(t, 400 * 0.875f, 1.0f - 0.5f * 0.875f, 0.125f);
  run(0.5);
  expect_pose(t, 400, 0.5f, 0.0f);
  EXPECT_FALSE(t.is_playing());
  EXPECT_TRUE(t.object().active_self()) << "the animator never switches the panel off";

  // In again, and out half way through: the out-tween starts where the panel is, without a jump.
  t.play_in();
  run(0.25);
  expect_pose(t, 50, 0.9375f, 0.875f);
  t.play_out();
  expect_pose(t, 50, 0.9375f, 0.875f);
  run(0.5);
  expect_pose(t, 50 + 350 * 0.875f, 0.9375f - 0.4375f * 0.875f, 0.875f * 0.125f);
  run(0.5);
  expect_pose(t, 400, 0.5f, 0.0f);
}

TEST_F(PanelTweenTest, DescendantsPlayWithTheirOwnSettings) {
  PanelTween& root = panel("Root");
  SceneObject& plain = rect("Plain", {0, 0}, {10, 10}, &root.object());  // no animator: passed through
  PanelTween& child = panel("Child", &plain);
  child.in_duration = 1.0f;
  child.move_from = {-200, 0};
  child.scale_from = 1.0f;
  child.fade_from = 1.0f;
  child.easing = Ease::Linear;
  child.delay = 0.25f;
  PanelTween& hidden = panel("Hidden", &root.object());
  hidden.object().set_active(false);
  engine().frame();

  root.play_in(false);
  run(0.5);
  EXPECT_FALSE(child.is_playing()) << "without children only the panel plays";
  const UiRect& cr = get<UiRect>(child.object());
  EXPECT_FLOAT_EQ(cr.tween_offset.x, -200.0f);

  root.play_in(true);
  EXPECT_TRUE(child.is_playing());
  run(0.25);  // still in its delay: holds its starting values
  EXPECT_FLOAT_EQ(child.progress(), 0.0f);
  EXPECT_FLOAT_EQ(cr.tween_offset.x, -200.0f);
  run(0.5);
  EXPECT_FALSE(root.is_playing());
  EXPECT_FLOAT_EQ(child.progress(), 0.5f);
  EXPECT_FLOAT_EQ(cr.tween_offset.x, -100.0f);
  EXPECT_FLOAT_EQ(cr.alpha, 1.0f);
  run(0.5);
  EXPECT_FLOAT_EQ(cr.tween_offset.x, 0.0f);

  // The switched-off one had nothing to show: it took its end values at once.
  EXPECT_FALSE(hidden.is_playing());
  expect_pose(hidden, 0, 1, 1);
}

TEST_F(PanelTweenTest, SwitchingOffEndsThePlayAndInactivePanelsJumpToTheEnd) {
  PanelTween& t = panel("Panel");
  engine().frame();
  t.play_in();
  run(0.25);
  t.object().set_active(false);
  EXPECT_FALSE(t.is_playing());
  expect_pose(t, 0, 1, 1);

  t.play_out();  // still off
  EXPECT_FALSE(t.is_playing());
  expect_pose(t, 400, 0.5f, 0.0f);
  t.object().set_active(true);  // back on, it waits hidden for its in-tween
  expect_pose(t, 400, 0.5f, 0.0f);

  // Without a UiRect there is nothing to move: logged once, no crash.
  SceneObject& bare = engine().create_object("Bare", &canvas_->object());
  PanelTween& b = bare.add_component<PanelTween>();
  b.play_in();
  b.play_out();
  EXPECT_FALSE(b.is_playing());
  std::size_t lines = 0;
  for (const auto& l : engine().log().captured())
    lines += l.text == "PanelTween on Canvas/Bare has no UiRect to move";
  EXPECT_EQ(lines, 1u);
}

TEST_F(PanelTweenTest, TraceNamesThePanelAndItsActivation) {
  std::vector<nlohmann::json> lines;
  engine().trace().set_listener([&](const nlohmann::json& line) {
    if (line["ev"] == "panel" || line["ev"] == "active") {
      nlohmann::json l = line;
      if (SceneObject* o = engine().find_path(line["path"].get<std::string>()))
        l["seen_active"] = o->active_in_hierarchy();
      lines.push_back(l);
    }
  });
  PanelTween& t = panel("Main");
  panel("Inner", &t.object());
  engine().frame();
  t.play_in();
  t.play_out(false);
  t.object().set_active(false);

  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["ev"], "active");
  EXPECT_EQ(lines[0]["path"], "Canvas/Main");
  EXPECT_EQ(lines[0]["value"], true);
  EXPECT_EQ(lines[1]["path"], "Canvas/Main/Inner");
  EXPECT_EQ(lines[2]["ev"], "panel");
  EXPECT_EQ(lines[2]["path"], "Canvas/Main");
  EXPECT_EQ(lines[2]["dir"], "in");
  EXPECT_EQ(lines[3]["ev"], "panel");
  EXPECT_EQ(lines[3]["dir"], "out");
  for (int i : {4, 5}) {
    EXPECT_EQ(lines[i]["ev"], "active");
    EXPECT_EQ(lines[i]["value"], false);
    EXPECT_EQ(lines[i]["seen_active"], false) << "emitted after the change took effect";
  }
  EXPECT_EQ(lines[0]["seen_active"], true);
  EXPECT_TRUE(lines[2].contains("t") && lines[2].contains("frame"));

  nlohmann::json out = nlohmann::json::object();
  t.describe(out);
  EXPECT_EQ(out["tween"], "idle");
}

}  // namespace
}  // namespace ks

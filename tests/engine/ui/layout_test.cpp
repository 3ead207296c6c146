// Rect layout against worked examples: anchors, stretching, pivots, tweens and canvas scaling.
#include <gtest/gtest.h>

#include "engine/ui/ui_layout.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ks {
namespace {

// Checks rect layout at two levels. The functions place_rect and scale_for_screen run over tables
// of inputs with results worked out by hand, then small object trees under a canvas are measured
// in pixels through screen_rect. Rects are compared here to within 0.001 per component; position
// is the top-left corner and y grows downwards. The tests on object trees change the canvas, the
// screen or a tween as they go, so later expectations build on earlier steps.
void expect_rect(const LayoutRect& r, glm::vec2 pos, glm::vec2 size) {
  EXPECT_NEAR(r.position.x, pos.x, 1e-3f);
  EXPECT_NEAR(r.position.y, pos.y, 1e-3f);
  EXPECT_NEAR(r.size.x, size.x, 1e-3f);
  EXPECT_NEAR(r.size.y, size.y, 1e-3f);
}

TEST(PlaceRectTest, WorkedExamples) {
  // The parent sits away from the origin, so a result that left out its position would not match.
  const LayoutRect parent{{100, 50}, {1000, 500}};
  struct Case {
    const char* what;
    RectPlacement p;
    glm::vec2 pos, size;
  };
  // Each placement lists the two anchors, pivot, anchored position and size delta, then optionally
  // tween offset and scale. Size is the anchor span times the parent size, plus the delta. For the
  // full stretch with margins, the width is 1000 - 20 = 980, the pivot lands at x = 100 + 500 =
  // 600, and the left edge is 600 - 490 = 110.
  const Case cases[] = {
      {"centred, fixed size",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {500, 250},
       {200, 100}},
      {"centred, moved up and right",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -40}, {200, 100}},
       {530, 210},
       {200, 100}},
      {"top-right corner, pivot on the corner",
       {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {200, 100}},
       {890, 60},
       {200, 100}},
      {"bottom-left corner, pivot centred",
       {{0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {40, 20}},
       {80, 540},
       {40, 20}},
      {"full stretch with margins",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}},
       {110, 70},
       {980, 460}},
      {"stretch, pivot top-left, moved", {{0, 0}, {1, 1}, {0, 0}, {5, 5}, {-20, -40}}, {105, 55}, {980, 460}},
      {"stretch, pivot bottom-right", {{0, 0}, {1, 1}, {1, 1}, {0, 0}, {-20, -40}}, {120, 90}, {980, 460}},
      {"top half band", {{0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {100, 50}, {1000, 250}},
      {"horizontal stretch, fixed height at the bottom",
       {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 80}},
       {100, 460},
       {1000, 80}},
      {"tween offset moves the pivot",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}, {50, -25}},
       {150, 25},
       {200, 100}},
      {"tween scale about a centred pivot",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0, 0}, 0.5f},
       {550, 275},
       {100, 50}},
      {"tween scale about a corner pivot",
       {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {200, 100}, {0, 0}, 0.5f},
       {990, 60},
       {100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_rect(place_rect(parent, c.p), c.pos, c.size);
  }
}

TEST(PlaceRectTest, ScaleForScreenBlendsWidthAndHeightInLogSpace) {
  struct Case {
    glm::vec2 screen;
    float match, scale;
  };
  // Match 0 takes the width ratio alone and match 1 the height ratio alone. At 0.5 the last
  // 1600x1200 row gives sqrt(0.8333 * 1.1111) = 0.96225. A zero-sized side has no usable
  // logarithm, and the scale is then 1.
  const Case cases[] = {
      {{1920, 1080}, 0.5f, 1.0f},
      {{1280, 720}, 0.5f, 2.0f / 3.0f},
      {{3840, 2160}, 0.0f, 2.0f},
      {{1600, 1200}, 0.0f, 1600.0f / 1920.0f},
      {{1600, 1200}, 1.0f, 1200.0f / 1080.0f},
      // sqrt of the two ratios
      {{1600, 1200}, 0.5f, 0.962250f},
      {{0, 720}, 0.5f, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(scale_for_screen(c.screen, {1920, 1080}, c.match), c.scale, 1e-4f)
        << c.screen.x << "x" << c.screen.y;
}

class LayoutTest : public test::UiTest {};

TEST_F(LayoutTest, ScreenRectFollowsTheParentChainAndTheCanvasScale) {
  SceneObject& panel = rect("Panel", {100, 50}, {400, 200});
  SceneObject& group = engine().create_object("Group", &panel);  // no rect: covers the panel
  SceneObject& child = engine().create_object("Child", &group);
  child.add_component<UiRect>().set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});

  expect_rect(screen_rect(child), {110, 60}, {380, 180});
  expect_rect(screen_rect(group), {100, 50}, {400, 200});

  canvas_->set_scale_factor(2.0f);  // canvas is now 500x250 units; the same units cover twice the pixels
  expect_rect(screen_rect(child), {220, 120}, {760, 360});
  // canvas_rect stays in canvas units, so doubling the scale factor leaves it unchanged.
  expect_rect(get<UiRect>(child).canvas_rect(), {110, 60}, {380, 180});

  // Authored at 1920x1080 and shown on a 1280x720 window: everything at two thirds.
  canvas_->scale_with_screen({1920, 1080}, 0.5f);
  // The resize comes after scale_with_screen, so the canvas must follow later screen changes and
  // not just read the size once.
  engine().app().set_screen_size(1280, 720);
  SceneObject& title = engine().create_object("Title", &canvas_->object());
  title.add_component<UiRect>().set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {1400, 200});
  // In canvas units the pivot is at (960, 540 - 300), so the top-left corner is (960 - 700, 240 -
  // 100) = (260, 140) before scaling.
  expect_rect(screen_rect(title), {260 * 2 / 3.0f, 140 * 2 / 3.0f}, {1400 * 2 / 3.0f, 200 * 2 / 3.0f});
  expect_rect(canvas_->rect(), {0, 0}, {1920, 1080});
}

TEST_F(LayoutTest, ParentTweenCarriesItsChildren) {
  SceneObject& panel = rect("Panel", {100, 100}, {400, 200});
  SceneObject& child = rect("Child", {10, 10}, {50, 50}, &panel);
  UiRect& r = get<UiRect>(panel);
  r.tween_offset = {0, 300};
  expect_rect(screen_rect(child), {110, 410}, {50, 50});
  r.tween_offset = {0, 0};
  r.tween_scale = 0.5f;  // pivot at the panel's top-left corner: the child moves and shrinks toward it
  expect_rect(screen_rect(panel), {100, 100}, {200, 100});
  // The child's offset of 10 and its size of 50 are both halved: 100 + 5 = 105, and 25.
  expect_rect(screen_rect(child), {105, 105}, {25, 25});
  // Scales compose: the child's own half scale about its centre on top of the panel's.
  get<UiRect>(child).pivot = {0.5f, 0.5f};
  get<UiRect>(child).anchored_position = {35, 35};  // centre stays at (35, 35) in the panel
  get<UiRect>(child).tween_scale = 0.5f;
  // The centre lands at 100 + 35 * 0.5 = 117.5 and the side is 50 * 0.5 * 0.5 = 12.5, so the
  // corner is 117.5 - 6.25 = 111.25.
  expect_rect(screen_rect(child), {111.25f, 111.25f}, {12.5f, 12.5f});
}

}  // namespace
}  // namespace ks

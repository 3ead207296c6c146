// The UI by pixels: text with the real font, button tints, fills, sliders and drop-downs.
#include <filesystem>

#include <glm/common.hpp>
#include <stb/stb_image_write.h>

#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_group.h"
#include "tests/engine/render/render_fixture.h"

namespace ks::test {
namespace {

// Builds small widget trees, renders them and judges the result by its pixels. A test adds widgets
// to a canvas, calls frame() for a Bitmap, then either compares single pixels through colour_near
// or counts text pixels through ink(). Counting relies on dark(), which wants all three colour
// channels below 100, so the text must be black and lie on the light page() rather than on the
// black empty frame. Some fixtures replace SetUp to install the renderer with another sprite
// folder or font.
bool dark(glm::u8vec4 p) { return p.r < 100 && p.g < 100 && p.b < 100; }

// Result of ink(). The centre stays at zero when no dark pixel lies inside, so check the count
// before using it.
struct Ink {
  int inside = 0;
  int outside = 0;
  glm::vec2 centre{0.0f};  // of the dark pixels inside, relative to the rect's top-left corner
};

// Sorts every dark pixel of the picture by whether its centre lies in the rect. Pixel (x, y) is
// tested at (x + 0.5, y + 0.5), so a rect edge on a whole number never runs through a test point.
Ink ink(const Bitmap& b, const LayoutRect& r) {
  Ink k;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      if (!dark(b.at(x, y))) continue;
      if (r.contains({x + 0.5f, y + 0.5f})) {
        ++k.inside;
        k.centre += glm::vec2(x + 0.5f, y + 0.5f) - r.position;
      } else {
        ++k.outside;
      }
    }
  // Up to here the centre is a sum; the guard avoids dividing by zero when nothing was drawn.
  if (k.inside) k.centre /= static_cast<float>(k.inside);
  return k;
}

// For tests that count ink: without the page the black background itself would count as dark. Its
// darkest channel is 0.9, about 230 of 255, far above the limit of 100.
class UiRenderTest : public RenderTest {
 protected:
  /// A light page over the whole screen.
  SceneObject& page() {
    // The page is added first, so widgets that a test adds to the returned canvas are drawn over
    // it.
    SceneObject& ui = canvas();
    widget(ui, "Page", {0, 0}, {kWidth, kHeight}).add_component<Image>().color = {0.95f, 0.95f, 0.9f, 1.0f};
    return ui;
  }
};

TEST_F(UiRenderTest, TextDrawsDarkPixelsInsideItsRectAndNothingOutside) {
  SceneObject& ui = page();
  SceneObject& o = widget(ui, "Label", {30, 60}, {260, 100});
  Text& t = o.add_component<Text>("Kickstand 123 çé");
  t.color = {0, 0, 0, 1};
  t.font_size = 30;
  const Ink k = ink(frame(), o.get_component<UiRect>()->screen_rect());
  EXPECT_GT(k.inside, 600) << "glyphs were drawn";
  EXPECT_EQ(k.outside, 0);

  // A group at alpha 0 hides it.
  o.add_component<WidgetGroup>().alpha = 0.0f;
  // The page stays visible and light, so a count of zero means that the text is gone and not that
  // the frame is black.
  EXPECT_EQ(ink(frame(), o.get_component<UiRect>()->screen_rect()).inside, 0);
}

struct AlignCase {
  TextAlign align;
  int column;  // 0 left, 1 middle, 2 right third of the rect
  int row;
};

class TextAlignTest : public UiRenderTest, public ::testing::WithParamInterface<AlignCase> {};

// The text is short and its rect large, so the average position of its dark pixels tells which
// third it sits in. In the rect of 280x200 a third is 93.3 wide: centred text averages near x =
// 140, and 140 / 93.3 = 1.5 is cut to column 1.
TEST_P(TextAlignTest, AlignmentPlacesTheTextInItsRect) {
  SceneObject& ui = page();
  SceneObject& o = widget(ui, "Label", {20, 20}, {280, 200});
  Text& t = o.add_component<Text>("Go");
  t.color = {0, 0, 0, 1};
  t.font_size = 36;
  t.alignment = GetParam().align;
  const LayoutRect r = o.get_component<UiRect>()->screen_rect();
  const Ink k = ink(frame(), r);
  ASSERT_GT(k.inside, 100);
  EXPECT_EQ(static_cast<int>(k.centre.x / (r.size.x / 3.0f)), GetParam().column);
  EXPECT_EQ(static_cast<int>(k.centre.y / (r.size.y / 3.0f)), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAlignTest,
                         ::testing::Values(AlignCase{TextAlign::TopLeft, 0, 0},
                                           AlignCase{TextAlign::Center, 1, 1},
                                           AlignCase{TextAlign::BottomRight, 2, 2},
                                           AlignCase{TextAlign::Top, 1, 0},
                                           AlignCase{TextAlign::Left, 0, 1}));

TEST_F(UiRenderTest, LongTextWrapsAtSpacesInsideItsRect) {
  SceneObject& ui = page();
  SceneObject& o = widget(ui, "Label", {60, 40}, {120, 160});
  Text& t = o.add_component<Text>("one two three four five");
  t.color = {0, 0, 0, 1};
  t.font_size = 22;
  t.alignment = TextAlign::TopLeft;
  const Ink k = ink(frame(), o.get_component<UiRect>()->screen_rect());
  EXPECT_GT(k.inside, 300);
  EXPECT_EQ(k.outside, 0) << "every line fits the rect's width";
  // The text starts at the top, so a single line of size 22 would have its centre well above 30;
  // only further lines pull it lower.
  EXPECT_GT(k.centre.y, 30.0f) << "several lines, not one";
}

// The canvas with the higher order is made first, so drawing in order of creation would put the
// blue Hud over the red Popup and fail. Popup covers x 100 to 200 and y 60 to 160: (150, 110) is
// inside it and (250, 110) beside it, where Hud shows.
TEST_F(UiRenderTest, HigherSortOrderCanvasesDrawOverLowerOnes) {
  SceneObject& over = canvas();
  over.get_component<Canvas>()->sort_order = 5;
  widget(over, "Popup", {100, 60}, {100, 100}).add_component<Image>().color = {1, 0, 0, 1};
  SceneObject& under = canvas();  // made later, drawn first
  widget(under, "Hud", {0, 0}, {kWidth, kHeight}).add_component<Image>().color = {0, 0, 1, 1};
  SceneObject& corner = widget(under, "Corner", {0, 0}, {40, 40});
  corner.add_component<Image>().color = {0, 1, 0, 1};
  const Bitmap b = frame();
  EXPECT_TRUE(colour_near(b.at(150, 110), {1, 0, 0}));
  EXPECT_TRUE(colour_near(b.at(250, 110), {0, 0, 1}));
  EXPECT_TRUE(colour_near(b.at(20, 20), {0, 1, 0})) << "a later sibling draws over an earlier one";
}

// Full-screen see-through panels at the bottom of the UI are shaded into the 3D view instead of blended
// over it: the picture must be what blending them would give, over opaque and see-through surfaces alike.
TEST_F(UiRenderTest, FullScreenPanelsTintTheViewAsBlendingThemWould) {
  camera({0, 0, 0}, {0, 0, 1});
  shape(Mesh::box({2, 2, 0.1f}), unlit({1, 0, 0}), {0, 0, 5});
  auto glass = unlit({0, 1, 0});
  glass->color.a = 0.5f;
  glass->blend = BlendMode::Transparent;
  shape(Mesh::box({0.6f, 0.6f, 0.05f}), glass, {0.5f, 0, 4.5f});
  // Taken before any UI exists: these are the colours that the expected blend starts from.
  const Bitmap plain = frame();
  SceneObject& ui = canvas();
  const glm::vec4 dim{0.0f, 0.0f, 0.0f, 0.5f}, haze{1.0f, 1.0f, 1.0f, 0.25f};
  widget(ui, "Dim", {0, 0}, {kWidth, kHeight}).add_component<Image>().color = dim;
  // Reaches 10 pixels past the screen on each side, so a panel larger than the screen is tried as
  // well as one of its exact size.
  widget(ui, "Haze", {-10, -10}, {kWidth + 20, kHeight + 20}).add_component<Image>().color = haze;
  widget(ui, "Badge", {10, 10}, {30, 30}).add_component<Image>().color = {1, 1, 0, 1};
  const Bitmap tinted = frame();
  // Works out plain alpha blending in drawing order, Dim first and then Haze. Pure red (1, 0, 0)
  // becomes (0.5, 0, 0) under Dim, and then 0.5 * 0.75 + 0.25 = 0.625 for red and 0.25 for the
  // other two. Swapping the panels would give other numbers.
  const auto blend = [&](glm::u8vec4 under) {
    glm::vec3 c = glm::vec3(under) / 255.0f;
    for (const glm::vec4& t : {dim, haze}) c = c * (1.0f - t.a) + glm::vec3(t) * t.a;
    return c;
  };
  for (const glm::ivec2 at : {glm::ivec2(kWidth / 2 - 20, kHeight / 2),
                              glm::ivec2(kWidth / 2 + 18, kHeight / 2), glm::ivec2(5, kHeight - 5)})
    EXPECT_TRUE(colour_near(tinted.at(at.x, at.y), blend(plain.at(at.x, at.y)), 2))
        << "at " << at.x << ", " << at.y << " (the box, the glass over it, the background)";
  EXPECT_TRUE(colour_near(tinted.at(20, 20), {1, 1, 0})) << "what is painted over the panels is not tinted";
  // The view is still drawn under see-through panels; this is the counterpart of the zero expected
  // below an opaque cover.
  EXPECT_GT(renderer().stats().renderers_drawn, 0);

  // An opaque one hides the view and what was painted before it; the view is not drawn at all.
  SceneObject& cover = widget(ui, "Cover", {0, 0}, {kWidth, kHeight});
  // Alpha 1 is what lets the view be left out. Cover comes after Badge among the siblings, so the
  // pixel at (20, 20), yellow before, must now show the cover.
  cover.add_component<Image>().color = {0.2f, 0.3f, 0.4f, 1.0f};
  widget(ui, "Close", {200, 100}, {40, 40}).add_component<Image>().color = {1, 1, 1, 1};
  const Bitmap covered = frame();
  EXPECT_TRUE(colour_near(covered.at(20, 20), {0.2f, 0.3f, 0.4f}));
  EXPECT_TRUE(colour_near(covered.at(kWidth / 2 - 20, kHeight / 2), {0.2f, 0.3f, 0.4f}));
  EXPECT_TRUE(colour_near(covered.at(220, 120), {1, 1, 1})) << "what comes after the cover is drawn";
  EXPECT_EQ(renderer().stats().renderers_drawn, 0);

  // A full-screen panel over something else of the UI is blended as before.
  cover.set_active(false);
  ui.child(0).set_active(false);
  SceneObject& late = widget(ui, "LateDim", {0, 0}, {kWidth, kHeight});
  late.add_component<Image>().color = dim;
  // LateDim is the last sibling and Badge lies below it. Badge is opaque, so its yellow (1, 1, 0)
  // does not depend on what is underneath, and half black over it gives (0.5, 0.5, 0).
  const Bitmap over_badge = frame();
  EXPECT_TRUE(colour_near(over_badge.at(20, 20), {0.5f, 0.5f, 0.0f}, 2)) << "the badge under the late panel";
}

TEST_F(UiRenderTest, DisabledButtonDrawsWithItsDisabledTint) {
  SceneObject& ui = canvas();
  const glm::vec4 colour{1.0f, 0.5f, 0.0f, 1.0f};
  // Image and Button sit on the same object, so the button's tint acts on that image's colour.
  // Both buttons are made alike, which lets the enabled one serve as the reference for the other.
  auto make = [&](const char* name, glm::vec2 at) -> Button& {
    SceneObject& o = widget(ui, name, at, {100, 60});
    o.add_component<Image>().color = colour;
    return o.add_component<Button>();
  };
  make("Play", {20, 20});
  Button& locked = make("Locked", {160, 20});
  locked.interactable = false;

  const Bitmap b = frame();
  EXPECT_TRUE(colour_near(b.at(70, 50), {1.0f, 0.5f, 0.0f}));
  // Disabled tint (0.78 grey at half alpha) over the black frame.
  EXPECT_TRUE(colour_near(b.at(210, 50), {0.39f, 0.195f, 0.0f}, 4));
  locked.interactable = true;
  // Enabling it again must bring back exactly the colour of the other button by the next frame,
  // with no tolerance.
  EXPECT_EQ(frame().at(210, 50), b.at(70, 50));
}

struct FillCase {
  const char* name;
  Image::FillMethod method;
  float amount;
  glm::vec2 point;  // as a fraction of the rect, y down
  bool filled;
};

// Each case looks at one pixel of a partly filled green image. There is no page behind it, so an
// unfilled part shows the black frame.
class FillTest : public UiRenderTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, FillAmountCoversItsPartOfTheRect) {
  const FillCase& c = GetParam();
  SceneObject& ui = canvas();
  SceneObject& o = widget(ui, "Gauge", {60, 20}, {200, 200});
  Image& img = o.add_component<Image>();
  img.color = {0, 1, 0, 1};
  img.fill_method = c.method;
  img.set_fill_amount(c.amount);
  // Turns the fraction into a screen pixel of the 200x200 rect: the point (0.2, 0.8) becomes (60 +
  // 40, 20 + 160) = (100, 180).
  const glm::vec2 at = glm::vec2(60, 20) + c.point * 200.0f;
  EXPECT_TRUE(colour_near(frame().at(static_cast<int>(at.x), static_cast<int>(at.y)),
                          c.filled ? glm::vec3(0, 1, 0) : glm::vec3(0)));
}

// Horizontal fills grow from the left and vertical ones from the bottom. At 0.5 the horizontal
// edge is at x = 160, and the edge case looks at 156, just inside. A radial fill of 0.9 sweeps 324
// degrees clockwise from the bottom, and the point (0.9, 0.9) lies at 315 degrees, so it is just
// covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillTest,
    ::testing::Values(
        FillCase{"horizontal_left", Image::FillMethod::Horizontal, 0.5f, {0.25f, 0.5f}, true},
        FillCase{"horizontal_right", Image::FillMethod::Horizontal, 0.5f, {0.75f, 0.5f}, false},
        FillCase{"horizontal_edge", Image::FillMethod::Horizontal, 0.5f, {0.48f, 0.05f}, true},
        FillCase{"vertical_bottom", Image::FillMethod::Vertical, 0.5f, {0.5f, 0.75f}, true},
        FillCase{"vertical_top", Image::FillMethod::Vertical, 0.5f, {0.5f, 0.25f}, false},
        // Clockwise from the bottom: a quarter covers the bottom-left quadrant.
        FillCase{"radial_quarter_in", Image::FillMethod::Radial360, 0.25f, {0.2f, 0.8f}, true},
        FillCase{"radial_quarter_out", Image::FillMethod::Radial360, 0.25f, {0.8f, 0.8f}, false},
        FillCase{"radial_half_corner", Image::FillMethod::Radial360, 0.5f, {0.05f, 0.05f}, true},
        FillCase{"radial_half_right", Image::FillMethod::Radial360, 0.5f, {0.9f, 0.5f}, false},
        FillCase{"radial_most", Image::FillMethod::Radial360, 0.9f, {0.9f, 0.9f}, true},
        FillCase{"radial_empty", Image::FillMethod::Radial360, 0.0f, {0.2f, 0.8f}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UiRenderTest, SliderFillsUpToItsValue) {
  SceneObject& ui = canvas();
  Slider& s = widget(ui, "Volume", {40, 100}, {240, 40}).add_component<Slider>();
  s.set_value(0.25f);
  const Bitmap b = frame();
  // The slider runs from x = 40 to 280. Pixel 60 is about 8% along and pixel 220 is 75% along, so
  // they lie on either side of the value 0.25.
  const glm::u8vec4 filled = b.at(60, 120), empty = b.at(220, 120);
  EXPECT_GT(static_cast<int>(filled.b), 200);
  EXPECT_LT(static_cast<int>(empty.b), 100);
  EXPECT_NE(filled, empty);
}

TEST_F(UiRenderTest, OpenDropdownListDrawsOverLaterWidgets) {
  SceneObject& ui = canvas();
  Dropdown& d = widget(ui, "Quality", {40, 20}, {200, 40}).add_component<Dropdown>();
  d.set_options({"Low", "Medium", "High"});
  // Drawn after the dropdown in hierarchy order, where the list opens.
  widget(ui, "Cover", {0, 60}, {kWidth, 140}).add_component<Image>().color = {1, 0, 0, 1};
  // Asked for while the list is still closed, so that the same pixel can be compared before and
  // after opening. The point is 10 pixels in from the option's right edge, to keep clear of its
  // text.
  const LayoutRect option = d.option_rect(1);
  const glm::ivec2 at(static_cast<int>(option.position.x + option.size.x - 10),
                      static_cast<int>(option.center().y));

  EXPECT_TRUE(colour_near(frame().at(at.x, at.y), {1, 0, 0}));
  d.set_open(true);
  ASSERT_TRUE(d.is_open());
  const Bitmap b = frame();
  // Green tells the two apart: the red cover has none, while the light list has a lot.
  EXPECT_GT(static_cast<int>(b.at(at.x, at.y).g), 200) << "the list lies over the red cover";
  EXPECT_GT(ink(b, option).inside, 20) << "the option's text";
}

// Runs the renderer with a sprite folder of its own that holds one known picture, so tests can
// tell a sprite's left half from its right.
class SpriteTest : public UiRenderTest {
 protected:
  void SetUp() override {
    // A 2x1 sprite: white on the left, black on the right.
    std::filesystem::create_directories(dir_.path() / "sprites");
    // Two RGBA texels of four bytes each, which makes a row 8 bytes long, the last argument of the
    // write below.
    const unsigned char px[8] = {255, 255, 255, 255, 0, 0, 0, 255};
    stbi_write_png((dir_.path() / "sprites" / "coin.png").c_str(), 2, 1, 4, px, 8);
    // Keeps the default font, so only the sprite folder differs from the defaults.
    install(false, RenderOptions{}.font.string(), dir_.path() / "sprites");
  }
};

TEST_F(SpriteTest, ImagesDrawTheirSpriteTintedAndMissingOnesAsPlainRects) {
  SceneObject& ui = canvas();
  Image& coin = widget(ui, "Coin", {20, 20}, {100, 50}).add_component<Image>();
  coin.sprite = "coin";
  coin.color = {1, 0.5f, 0, 1};
  Image& lost = widget(ui, "Lost", {200, 20}, {50, 50}).add_component<Image>();
  lost.sprite = "no-such-sprite";
  lost.color = {0, 1, 0, 1};

  const Bitmap b = frame();
  // The two texels are stretched over 100 pixels. The points lie 10 pixels in from either end,
  // away from the middle where white may blend into black. White takes on the tint fully, while
  // black stays black under any tint.
  EXPECT_TRUE(colour_near(b.at(30, 45), {1, 0.5f, 0}));
  EXPECT_TRUE(colour_near(b.at(110, 45), {0, 0, 0}));
  EXPECT_TRUE(colour_near(b.at(225, 45), {0, 1, 0}));
  // A second frame looks the missing sprite up again, which gives a repeated message the chance to
  // appear.
  frame();
  int lines = 0;
  for (const auto& line : engine().log().captured())
    lines += line.text.find("no-such-sprite") != std::string::npos;
  EXPECT_EQ(lines, 1) << "logged once, not every frame";
}

// The image keeps naming "coin" throughout and is never touched again, so each change of the
// renderer's sprites has to reach it by name in the next frame.
TEST_F(SpriteTest, AddedSpritesTakeThePlaceOfFilesUntilForgotten) {
  SceneObject& ui = canvas();
  Image& coin = widget(ui, "Coin", {20, 20}, {100, 50}).add_component<Image>();
  coin.sprite = "coin";
  Bitmap green(1, 1, {0, 255, 0, 255});
  // A single green texel stands in for the white and black picture, so both halves must turn
  // green.
  renderer().add_sprite("coin", std::make_shared<Texture>(std::move(green)));
  Bitmap b = frame();
  EXPECT_TRUE(colour_near(b.at(30, 45), {0, 1, 0}));
  EXPECT_TRUE(colour_near(b.at(110, 45), {0, 1, 0}));
  // A null texture removes the added one, and the name leads to the file again.
  renderer().add_sprite("coin", nullptr);
  b = frame();
  EXPECT_TRUE(colour_near(b.at(30, 45), {1, 1, 1})) << "the file's sprite is back";
  EXPECT_TRUE(colour_near(b.at(110, 45), {0, 0, 0}));
}

// A maker is only registered at first and must not run until a widget shows its name. Two frames
// with the widget then have to share one texture, so the count stays at 1.
TEST_F(SpriteTest, ASpriteMakerRunsOnceWhenTheSpriteIsFirstAskedFor) {
  int made = 0;
  renderer().add_sprite_maker("coin", [&] {
    ++made;
    return std::make_shared<Texture>(Bitmap(1, 1, {0, 0, 255, 255}));
  });
  renderer().add_sprite_maker("blank", [&] { return std::shared_ptr<Texture>(); });
  frame();
  EXPECT_EQ(made, 0) << "nothing shows it yet";
  SceneObject& ui = canvas();
  widget(ui, "Coin", {20, 20}, {100, 50}).add_component<Image>().sprite = "coin";
  Bitmap b = frame();
  b = frame();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(colour_near(b.at(30, 45), {0, 0, 1}));
  // A maker that makes nothing leaves the name to the folder (which has no such file).
  EXPECT_EQ(renderer().sprite("blank"), nullptr);
  // A texture added later takes its place.
  renderer().add_sprite_maker("coin", [&] { return std::shared_ptr<Texture>(); });
  renderer().add_sprite("coin", std::make_shared<Texture>(Bitmap(1, 1, {0, 255, 0, 255})));
  b = frame();
  // Blue here would mean that the texture made earlier is still in use.
  EXPECT_TRUE(colour_near(b.at(30, 45), {0, 1, 0}));
}

// Replaces the usual setup with a font path that does not exist, to show that the renderer still
// starts and draws.
class MissingFontTest : public RenderTest {
 protected:
  void SetUp() override { install(false, "/nonexistent/font.ttf"); }
};

// The log is read before any frame is drawn, so the error has to come from the setup and not from
// the first text.
TEST_F(MissingFontTest, IsLoggedAndTextsAreSkipped) {
  bool logged = false;
  for (const auto& line : engine().log().captured())
    logged |= line.level == LogLevel::Error && line.text.find("/nonexistent/font.ttf") != std::string::npos;
  EXPECT_TRUE(logged);
  SceneObject& ui = canvas();
  widget(ui, "Label", {0, 0}, {kWidth, kHeight}).add_component<Text>("Hello").color = {1, 1, 1, 1};
  const Bitmap b = frame();
  int lit = 0;
  // Steps through the RGBA bytes four at a time and looks at red only. That is enough, because
  // white text would light red and there is no page behind it.
  for (std::size_t i = 0; i < b.rgba.size(); i += 4) lit += b.rgba[i] > 0;
  EXPECT_EQ(lit, 0);
}

}  // namespace
}  // namespace ks::test

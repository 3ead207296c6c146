// The 3D side by pixels: what a camera shows, render textures, culling masks, winding, mirrors, the sky,
// particles and screenshots.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/png_writer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_texture.h"
#include "engine/ui/raw_image.h"
#include "tests/engine/render/render_fixture.h"

namespace ks::test {
namespace {

// Builds small scenes with the RenderTest helpers, draws them off-screen and judges single pixels
// or areas of the picture. A scene has to be complete before frame() is called; tests of a setting
// change it and draw again, then compare the two pictures. The fixture's camera clears to blue
// unless told otherwise, so blue at a pixel usually means that nothing covered it.
// Camera::invert_culling is static and shared by all cameras, so whoever sets it puts it back
// after drawing. The mirror tests go one level deeper, rendering a second camera from inside the
// first one's draw through a component hook.
constexpr glm::vec3 kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kBlack{0, 0, 0};

TEST_F(RenderTest, CubeShowsItsColourInTheMiddleAndTheClearColourInTheCorners) {
  camera();
  shape(Mesh::box(), unlit({1.0f, 0.5f, 0.25f}), {0, 0, 5});
  const Bitmap b = frame();
  ASSERT_EQ(b.width, kWidth);
  ASSERT_EQ(b.height, kHeight);
  EXPECT_TRUE(colour_near(b.at(kWidth / 2, kHeight / 2), {1.0f, 0.5f, 0.25f}));
  for (auto [x, y] : {std::pair{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}})
    EXPECT_TRUE(colour_near(b.at(x, y), kBlue)) << "corner " << x << ", " << y;
}

TEST_F(RenderTest, LitFacesFollowTheLight) {
  camera({0, 0, 0}, kBlack);
  auto lit = std::make_shared<Material>("Body", ShaderKind::Lit);
  // Highlights and rim light depend on the view, so both are off to leave only the diffuse light
  // and the ambient.
  lit->set_float("_Specular", 0.0f);
  lit->set_float("_Rim", 0.0f);
  MeshRenderer& cube = shape(Mesh::box({2, 2, 2}), lit, {0, 0, 6});
  cube.object().transform().set_euler_angles({0, 45, 0});  // shows a left and a right face
  SceneObject& sun = engine().create_object("Sun");
  sun.add_component<Light>().color = {1, 1, 1};
  // The light travels along the object's forward axis, +Z turned by -90 degrees of yaw to -X. The
  // right face, turned 45 degrees from the light, gets cos 45, about 0.71 of it; the left face
  // looks away and has only the ambient.
  sun.transform().set_euler_angles({0, -90, 0});  // shines toward -X: lights faces turned to +X
  engine().service<RenderSettings>()->ambient_color = {0.1f, 0.1f, 0.1f};

  const Bitmap b = frame();
  // The cube's near edge stands on the middle column, so 20 pixels to either side lands on one
  // face each.
  const glm::u8vec4 left = b.at(kWidth / 2 - 20, kHeight / 2), right = b.at(kWidth / 2 + 20, kHeight / 2);
  EXPECT_GT(static_cast<int>(right.r), static_cast<int>(left.r) + 60)
      << "the face toward the light is brighter";
  EXPECT_GT(static_cast<int>(left.r), 10) << "the ambient keeps the shadow side visible";
}

TEST_F(RenderTest, LightsPastThePixelBudgetAreShadedPerVertexTheBrightestKeepingThePixels) {
  Camera& cam = camera({0, 0, 0}, kBlack);
  auto matte = std::make_shared<Material>("Matte", ShaderKind::Lit);
  matte->set_float("_Specular", 0.0f);
  matte->set_float("_Rim", 0.0f);
  // A coarse sphere, where lighting at the vertices and at the pixels part, and a flat card, where they
  // must not.
  constexpr glm::vec3 kBall{-1.6f, 0, 6}, kCard{1.8f, 0, 6};
  shape(Mesh::sphere(1.3f, 8, 6), matte, kBall);
  shape(Mesh::quad({2, 2}), matte, kCard);
  engine().service<RenderSettings>()->ambient_color = {0.05f, 0.05f, 0.05f};
  // A dim blue light alive first, a bright red one second: each channel shows one light's shading.
  const auto sun = [&](glm::vec3 colour, float intensity, glm::vec3 euler) {
    SceneObject& o = engine().create_object("Sun");
    o.transform().set_euler_angles(euler);
    Light& l = o.add_component<Light>();
    l.color = colour;
    l.intensity = intensity;
  };
  sun({0, 0, 1}, 0.6f, {-25, 40, 0});
  sun({1, 0, 0}, 1.0f, {30, -35, 0});

  // Projects a square around a world point to its top-left and bottom-right pixels. Screen y grows
  // downward, so the corner with +half in y comes first, as max_difference needs its from corner
  // above and left of the other.
  const auto area = [&](glm::vec3 centre, float half) {
    const glm::vec3 lo = cam.world_to_screen_point(centre + glm::vec3(-half, half, 0));
    const glm::vec3 hi = cam.world_to_screen_point(centre + glm::vec3(half, -half, 0));
    return std::pair{glm::ivec2(lo), glm::ivec2(hi)};
  };
  const auto [ball_from, ball_to] = area(kBall, 1.3f);
  // The card reaches 1 unit from its centre; 0.8 keeps its edge pixels out of the comparison.
  const auto [card_from, card_to] = area(kCard, 0.8f);

  ASSERT_EQ(renderer().pixel_light_count(), 4) << "every light per pixel by default";
  const Bitmap pixel = frame();
  // The count is a budget of lights shaded per pixel. With 0 both lights go to the vertices, with
  // 1 they are split, and the scene stays the same for all three pictures.
  renderer().set_pixel_light_count(0);
  const Bitmap vertex = frame();
  renderer().set_pixel_light_count(1);
  const Bitmap mixed = frame();

  EXPECT_GT(max_difference(pixel, vertex, ball_from, ball_to, 0), 20) << "red: per vertex shows on the ball";
  EXPECT_GT(max_difference(pixel, vertex, ball_from, ball_to, 2), 12) << "blue: per vertex shows on the ball";
  EXPECT_LE(max_difference(pixel, vertex, card_from, card_to), 2) << "a flat face is as bright either way";
  // Two black cards would pass the check above too. The red light meets the card at cos 30 times
  // cos 35, about 0.71 of its full strength, well over this bound.
  EXPECT_GT(static_cast<int>(vertex.at((card_from.x + card_to.x) / 2, (card_from.y + card_to.y) / 2).r), 100)
      << "and lit";
  // Budget 1 goes to the brighter light, though it came alive second.
  EXPECT_LE(max_difference(mixed, pixel, ball_from, ball_to, 0), 1) << "red stays per pixel";
  EXPECT_LE(max_difference(mixed, vertex, ball_from, ball_to, 2), 1) << "blue goes per vertex";

  // Values outside 0 to 4 are clamped rather than refused: 9 becomes 4 and -1 becomes 0.
  renderer().set_pixel_light_count(9);
  EXPECT_EQ(renderer().pixel_light_count(), 4);
  renderer().set_pixel_light_count(-1);
  EXPECT_EQ(renderer().pixel_light_count(), 0);
}

struct WindingCase {
  const char* name;
  float yaw;      // the quad faces the camera at 0
  bool inverted;  // Camera::invert_culling
  bool double_sided;
  bool visible;
};

class WindingTest : public RenderTest, public ::testing::WithParamInterface<WindingCase> {};

TEST_P(WindingTest, BackFacesAreCulledUnlessInvertedOrDoubleSided) {
  const WindingCase& w = GetParam();
  camera();
  auto m = unlit(kRed);
  m->double_sided = w.double_sided;
  shape(Mesh::quad({4, 4}), m, {0, 0, 5}).object().transform().set_euler_angles({0, w.yaw, 0});
  // This must be set before the frame, and it outlives the test because it is static. Without the
  // reset below, later tests would draw with their culling reversed.
  Camera::invert_culling = w.inverted;
  const Bitmap b = frame();
  Camera::invert_culling = false;
  // A culled quad leaves the blue clear colour in the middle.
  EXPECT_TRUE(colour_near(b.at(kWidth / 2, kHeight / 2), w.visible ? kRed : kBlue));
}

// Inverting swaps which side is culled, so it hides the facing quad and shows the one turned away.
// The last argument turns each case's name into the test's suffix, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WindingTest,
                         ::testing::Values(WindingCase{"facing", 0, false, false, true},
                                           WindingCase{"turned_away", 180, false, false, false},
                                           WindingCase{"facing_inverted", 0, true, false, false},
                                           WindingCase{"away_inverted", 180, true, false, true},
                                           WindingCase{"away_double_sided", 180, false, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RenderTest, CamerasGoByDepthIntoTheirViewportsWithTheirClears) {
  // Created before the camera of depth 1, so drawing in creation order would let the blue clear
  // wipe out this red quarter.
  Camera& overlay = camera({0, 0, 0}, kRed);
  overlay.depth = 2;
  // The rect is measured from the bottom-left: x 0.5 and y 0 with half sizes cover columns 160 to
  // 319 and picture rows 120 to 239.
  overlay.viewport_rect = {0.5f, 0.0f, 0.5f, 0.5f};  // the bottom-right quarter
  camera({0, 0, 0}, kBlue).depth = 1;
  // Depth only: keeps what is under it and draws its objects on top.
  Camera& top = camera();
  top.depth = 3;
  top.clear_flags = Camera::ClearFlags::DepthOnly;
  top.culling_mask = 1u << 3;
  shape(Mesh::box(), unlit(kGreen), {0, 0, 5}, 3);

  const Bitmap b = frame();
  EXPECT_TRUE(colour_near(b.at(40, 40), kBlue));
  EXPECT_TRUE(colour_near(b.at(kWidth - 40, 40), kBlue));
  EXPECT_TRUE(colour_near(b.at(kWidth - 40, kHeight - 40), kRed)) << "drawn later, in its quarter";
  // Pixel (160, 120) is the first corner of the overlay's quarter, which was cleared to red. Green
  // here shows that the depth-only camera drew last, and blue at (40, 40) that it cleared no
  // colour.
  EXPECT_TRUE(colour_near(b.at(kWidth / 2, kHeight / 2), kGreen));
}

TEST_F(RenderTest, TransparentObjectsBlendBackToFront) {
  camera({0, 0, 0}, kBlack);
  const auto glass = [&](glm::vec3 colour) {
    auto m = unlit(colour);
    m->blend = BlendMode::Transparent;
    m->color.a = 0.5f;
    return m;
  };
  // Made nearest first, so drawing in the order they were made would be wrong.
  shape(Mesh::quad({3, 3}), glass(kRed), {0, 0, 4});
  // Over black, blue leaves 0.5 blue; red at half alpha then gives 0.5 red and halves the blue to
  // 0.25. The wrong order would swap the two figures.
  shape(Mesh::quad({3, 3}), glass(kBlue), {0, 0, 6});
  const glm::u8vec4 c = frame().at(kWidth / 2, kHeight / 2);
  // Blue first, then red over it: red 0.5, blue 0.25.
  EXPECT_TRUE(colour_near(c, {0.5f, 0.0f, 0.25f}, 4));
}

TEST_F(RenderTest, CullingMaskHidesALayer) {
  Camera& cam = camera();
  shape(Mesh::box(), unlit(kRed), {-1.5f, 0, 5}, 0);
  shape(Mesh::box(), unlit(kGreen), {1.5f, 0, 5}, 9);
  const int left = kWidth / 2 - 48, right = kWidth / 2 + 48;

  Bitmap b = frame();
  EXPECT_TRUE(colour_near(b.at(left, kHeight / 2), kRed));
  EXPECT_TRUE(colour_near(b.at(right, kHeight / 2), kGreen));
  // Bit n of the mask stands for layer n. Clearing bit 9 alone hides the green box and leaves the
  // red one on layer 0.
  cam.culling_mask = ~(1u << 9);
  b = frame();
  EXPECT_TRUE(colour_near(b.at(left, kHeight / 2), kRed));
  EXPECT_TRUE(colour_near(b.at(right, kHeight / 2), kBlue)) << "layer 9 is out of the mask";
}

TEST_F(RenderTest, RenderTextureReceivesWhatItsCameraSeesAndShowsUprightAsMaterialOrRawImage) {
  constexpr int kLayer = 8;
  Camera& main = camera();
  // The main camera must not draw the two boxes itself, or red and green could reach the picture
  // without passing through the texture.
  main.culling_mask = ~(1u << kLayer);
  Camera& side = camera({0, 0, 0}, kBlack);
  // The helper tags each camera it makes MainCamera; retagging leaves just one with that tag.
  side.object().set_tag("Untagged");
  side.culling_mask = 1u << kLayer;
  side.depth = 5;  // a higher depth, yet it renders first: it draws into a texture
  auto rt = std::make_shared<RenderTexture>(64, 64);
  side.target_texture = rt;
  // What the side camera sees: red above green.
  shape(Mesh::box({1.5f, 1.5f, 1.5f}), unlit(kRed), {0, 1, 5}, kLayer);
  // Different colours above and below make a texture shown upside down fail the checks.
  shape(Mesh::box({1.5f, 1.5f, 1.5f}), unlit(kGreen), {0, -1, 5}, kLayer);

  // On the right: a quad textured with what the side camera drew.
  auto shows = unlit({1, 1, 1});
  shows->main_texture = rt;
  shape(Mesh::quad({2, 2}), shows, {1.2f, 0, 3});
  // On the left: a raw image of it; below the middle, a raw image of a picture made on the CPU.
  SceneObject& ui = canvas();
  // The view covers x 0 to 80 over the full height, so its middle is at y 120. The checks at 78
  // and 162 lie 42 pixels above and below it.
  widget(ui, "View", {0, 0}, {kWidth / 4.0f, kHeight}).add_component<RawImage>().texture = rt;
  Bitmap flag(2, 2, {255, 0, 0, 255});
  flag.set(0, 1, {255, 255, 0, 255});
  flag.set(1, 1, {255, 255, 0, 255});
  auto picture = std::make_shared<Texture>(flag);
  // Linear filtering would blend the two rows; nearest keeps each a flat half, red for y 170 to
  // 200 and yellow for 200 to 230.
  picture->filter = TextureFilter::Nearest;
  widget(ui, "Picture", {90, 170}, {60, 60}).add_component<RawImage>().texture = picture;

  const Bitmap b = frame();
  // The quad is 2 units high, so half a unit up or down is midway between its centre and an edge.
  // Projecting the points avoids fixed pixel positions.
  const glm::vec3 quad_top = main.world_to_screen_point({1.2f, 0.5f, 3}),
                  quad_bottom = main.world_to_screen_point({1.2f, -0.5f, 3});
  EXPECT_TRUE(colour_near(b.at(static_cast<int>(quad_top.x), static_cast<int>(quad_top.y)), kRed))
      << "the textured quad, top";
  EXPECT_TRUE(colour_near(b.at(static_cast<int>(quad_bottom.x), static_cast<int>(quad_bottom.y)), kGreen))
      << "the textured quad, bottom";
  EXPECT_TRUE(colour_near(b.at(kWidth / 8, 78), kRed)) << "the raw image, top";
  EXPECT_TRUE(colour_near(b.at(kWidth / 8, 162), kGreen)) << "the raw image, bottom";
  EXPECT_TRUE(colour_near(b.at(120, 180), kRed)) << "the picture's top row";
  EXPECT_TRUE(colour_near(b.at(120, 220), {1, 1, 0})) << "the picture's bottom row";
  EXPECT_TRUE(colour_near(b.at(kWidth / 2, 4), kBlue)) << "the main camera does not see layer 8";
}

// A picture kept as its file's bytes (a cross-promotion picture) shows what the file holds, and lets its
// decoded pixels go once drawn, while it goes on showing.
TEST_F(RenderTest, AnEncodedPictureShowsItsPixelsAndKeepsNoneOnceDrawn) {
  camera();
  Bitmap flag(2, 2, {255, 0, 0, 255});
  flag.set(0, 1, {255, 255, 0, 255});
  flag.set(1, 1, {255, 255, 0, 255});
  const std::filesystem::path file = dir_.path() / "flag.png";
  std::string error;
  ASSERT_TRUE(write_png(
      file, 2, 2,
      [&](int top, int count, std::uint8_t* out) {
        // A row is two pixels of four bytes, hence the 8: the writer's top and count turn into a
        // byte offset and a byte length.
        std::copy_n(flag.rgba.begin() + top * 8, count * 8, out);
        return true;
      },
      &error))
      << error;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto picture = Texture::encoded(bytes, 2, 2);
  picture->filter = TextureFilter::Nearest;
  EXPECT_TRUE(picture->pixels().empty()) << "not decoded before it is drawn";
  widget(canvas(), "Picture", {90, 170}, {60, 60}).add_component<RawImage>().texture = picture;
  // The first pass decodes and uploads. The second has no decoded pixels on the CPU side to draw
  // from, so it shows that the picture survives on its GPU copy.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "again" : "first");
    const Bitmap b = frame();
    EXPECT_TRUE(colour_near(b.at(120, 180), kRed)) << "the top row";
    EXPECT_TRUE(colour_near(b.at(120, 220), {1, 1, 0})) << "the bottom row";
    EXPECT_TRUE(picture->pixels().empty()) << "the pixels are on the GPU only";
    EXPECT_TRUE(picture->is_encoded());
  }
  picture->edit_pixels().set(0, 0, {0, 0, 255, 255});
  EXPECT_FALSE(picture->is_encoded()) << "edited, it is plain pixels";
  // The edit touched only (0, 0), so a yellow (1, 1) proves that the file was decoded first and
  // not replaced by a blank bitmap.
  EXPECT_EQ(picture->pixels().at(1, 1), (glm::u8vec4{255, 255, 0, 255})) << "decoded for the edit";
}

TEST_F(RenderTest, ATextureDrawnSmallShowsTheAverageOfItsTexelsFromItsSmallerLevels) {
  camera();
  // A checker of single red and green texels, drawn at about a third of a pixel a texel.
  Bitmap checker(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      checker.set(x, y, (x + y) % 2 ? glm::u8vec4{255, 0, 0, 255} : glm::u8vec4{0, 255, 0, 255});
  auto picture = std::make_shared<Texture>(checker);
  auto m = unlit({1, 1, 1});
  m->main_texture = picture;
  shape(Mesh::quad({2, 2}), m, {0, 0, 20});
  // Measures how much red varies over the middle 11 by 11 pixels. At a third of a pixel a texel
  // the quad is about 21 pixels wide, so the block stays inside it.
  const auto spread = [&] {
    const Bitmap b = frame();
    int lo = 255, hi = 0;
    for (int y = kHeight / 2 - 5; y <= kHeight / 2 + 5; ++y)
      for (int x = kWidth / 2 - 5; x <= kWidth / 2 + 5; ++x) {
        // An even mix of red and green is half of each. Without mipmaps the tolerance of 255 lets
        // any colour pass, leaving the returned spread as the only verdict.
        EXPECT_TRUE(colour_near(b.at(x, y), {0.5f, 0.5f, 0.0f}, picture->mipmaps ? 6 : 255))
            << x << ", " << y;
        lo = std::min(lo, static_cast<int>(b.at(x, y).r));
        hi = std::max(hi, static_cast<int>(b.at(x, y).r));
      }
    return hi - lo;
  };
  EXPECT_LE(spread(), 6) << "an even blend of the two colours over the whole quad";
  // Without the smaller levels the same quad shimmers: the check above can tell.
  picture->mipmaps = false;
  // Nothing is edited; the call counts as a change, so that the next frame uploads the texture
  // again under the new setting.
  picture->edit_pixels();
  EXPECT_GT(spread(), 40);
}

// A planar mirror the way the game's mirror builds it: a reflection camera kept switched off, rendered
// from the mirror's will_render hook with a reflected view, an oblique near plane on the mirror and the
// culling flipped, into the texture the mirror material samples.
class TestMirror final : public Component {
 public:
  KS_COMPONENT(TestMirror)
  Camera* reflection = nullptr;
  bool oblique = true;
  bool invert = true;
  Camera* seen_by = nullptr;

 protected:
  // Draws the scene as the mirror sees it just before the mirror itself is drawn. It reflects the
  // viewer's view matrix in the mirror plane, optionally moves the near plane onto the mirror, and
  // renders the reflection camera into its texture.
  void on_will_render(Camera& cam) override {
    // The reflection's own render can call this hook again; the flag stops that from recursing.
    if (inside_) return;
    inside_ = true;
    seen_by = Camera::current();
    const glm::vec3 pos = object().transform().position();
    const glm::vec3 n = -object().transform().forward();  // the quad faces back along -Z
    // With the test's mirror at z 10 and its normal along -Z, d is 10, from the plane equation
    // dot(n, p) + d = 0.
    const float d = -glm::dot(n, pos);
    glm::mat4 r(1.0f);
    for (int c = 0; c < 3; ++c)
      for (int row = 0; row < 3; ++row) r[c][row] = (c == row ? 1.0f : 0.0f) - 2.0f * n[c] * n[row];
    // Moves the reflection onto the mirror's plane: here the shift is +20 in z, so a point at z
    // goes to 20 - z and the plane at 10 stays put.
    for (int row = 0; row < 3; ++row) r[3][row] = -2.0f * d * n[row];
    // The reflection sits on the right so that it acts on world points before the viewer's view
    // matrix does.
    reflection->set_world_to_camera_matrix(cam.world_to_camera_matrix() * r);
    // Taken afresh on each call, because the matrix left from the previous one may already be
    // oblique.
    reflection->set_projection_matrix(cam.projection_matrix());
    const glm::mat4 v = reflection->world_to_camera_matrix();
    const glm::vec3 cpos(v * glm::vec4(pos, 1.0f));
    const glm::vec3 cn = glm::normalize(glm::mat3(v) * n);
    // The plane is passed in the reflection camera's space as a normal and an offset that is zero
    // on the mirror. Used as the near plane, it clips what lies behind the mirror.
    if (oblique)
      reflection->set_projection_matrix(
          reflection->calculate_oblique_matrix(glm::vec4(cn, -glm::dot(cpos, cn))));
    // A reflection reverses the winding of triangles, so front faces count as back faces until
    // culling is flipped. It goes back straight after the render, since the viewer's camera is
    // still drawing.
    Camera::invert_culling = invert;
    reflection->render();
    Camera::invert_culling = false;
    inside_ = false;
  }

 private:
  bool inside_ = false;
};

struct MirrorCase {
  const char* name;
  bool oblique;
  bool invert;
  glm::vec3 centre;
};

class MirrorTest : public RenderTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorTest, ReflectionNeedsTheObliquePlaneAndFlippedCulling) {
  const MirrorCase& c = GetParam();
  constexpr int kWater = 4;
  camera();
  auto rt = std::make_shared<RenderTexture>(kWidth, kHeight);
  SceneObject& probe = engine().create_object("Reflection");
  Camera& reflection = probe.add_component<Camera>();
  // Switched off, the camera takes no part in the normal camera order and renders only when the
  // hook asks.
  reflection.set_enabled(false);
  reflection.target_texture = rt;
  reflection.clear_flags = Camera::ClearFlags::SolidColor;
  reflection.background_color = {0, 0, 0, 1};
  // Keeps the mirror out of its own reflection, where it would sample the texture being drawn
  // into.
  reflection.culling_mask = ~(1u << kWater);

  auto glass = std::make_shared<Material>("Mirror", ShaderKind::Mirror);
  glass->set_texture("_ReflectionTex", rt);
  MeshRenderer& mirror = shape(Mesh::quad({40, 40}), glass, {0, 0, 10}, kWater);
  TestMirror& hook = mirror.object().add_component<TestMirror>();
  hook.reflection = &reflection;
  hook.oblique = c.oblique;
  hook.invert = c.invert;
  // Behind the camera, facing the mirror: only its reflection can be seen.
  shape(Mesh::quad({4, 4}), unlit(kRed), {0, 0, -3}).object().transform().set_euler_angles({0, 180, 0});
  // Behind the mirror: the oblique plane must keep it out of the reflection.
  auto green = unlit(kGreen);
  green->double_sided = true;
  shape(Mesh::quad({2, 2}), green, {0, 0, 15});

  const Bitmap b = frame();
  // While the hook runs, the current camera must be the one looking at the mirror.
  EXPECT_EQ(hook.seen_by, Camera::main());
  EXPECT_TRUE(colour_near(b.at(kWidth / 2, kHeight / 2), c.centre));
}

// Reflected, red at z -3 lands at 23 and green at 15 lands at 5. Without the oblique plane green
// therefore hides red; with it green is clipped. With culling left alone red is dropped as a back
// face, and the black clear remains.
INSTANTIATE_TEST_SUITE_P(Cases, MirrorTest,
                         ::testing::Values(MirrorCase{"reflects", true, true, kRed},
                                           MirrorCase{"no_oblique_plane", false, true, kGreen},
                                           MirrorCase{"culling_not_flipped", true, false, kBlack}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RenderTest, SkyboxClearDrawsTheSkyTurnedByItsRotation) {
  Camera& cam = camera();
  cam.clear_flags = Camera::ClearFlags::Skybox;
  Material& sky = *engine().service<RenderSettings>()->skybox;
  sky.set_color("_SkyTint", {0.1f, 0.2f, 0.9f, 1});
  sky.set_color("_GroundColor", {0.4f, 0.3f, 0.2f, 1});
  // Clouds would tint the plain sky and ground colours checked next.
  sky.set_float("_CloudCover", 0.0f);

  cam.object().transform().set_euler_angles({-90, 0, 0});  // straight up
  EXPECT_TRUE(colour_near(frame().at(kWidth / 2, kHeight / 2), {0.1f, 0.2f, 0.9f}, 6));
  cam.object().transform().set_euler_angles({90, 0, 0});  // straight down
  EXPECT_TRUE(colour_near(frame().at(kWidth / 2, kHeight / 2), {0.4f, 0.3f, 0.2f}, 6));

  // Clouds turn with "_Rotation"; the same rotation gives the same picture.
  cam.object().transform().set_euler_angles({-30, 0, 0});
  sky.set_float("_CloudCover", 0.6f);
  const Bitmap a = frame();
  // Two frames in a row must match exactly, or the difference checked after the turn could come
  // from the clouds moving by themselves.
  EXPECT_EQ(frame().rgba, a.rgba);
  sky.set_float("_Rotation", 90.0f);
  EXPECT_NE(frame().rgba, a.rgba);
}

TEST_F(RenderTest, ParticlesDrawInFrontOfTheCamera) {
  camera({0, 0, 0}, kBlack);
  SceneObject& o = engine().create_object("Confetti");
  o.transform().local_position = {0, 0, 5};
  ParticleSystem& p = o.add_component<ParticleSystem>();
  p.play_on_awake = false;
  p.round = false;
  p.start_speed = {0, 0};
  p.start_size = {2, 2};
  // With both ends of the start colour range equal, the random choice between them cannot matter.
  p.start_color_a = p.start_color_b = {1, 1, 0, 1};
  p.end_color = {1, 1, 1, 1};
  p.emit(1);

  const Bitmap b = frame();
  EXPECT_TRUE(colour_near(b.at(kWidth / 2, kHeight / 2), {1, 1, 0}));
  EXPECT_TRUE(colour_near(b.at(4, 4), kBlack));
  EXPECT_EQ(renderer().stats().draw_calls, 1);
}

TEST_F(RenderTest, ScreenshotWritesTheLastFrameAsPng) {
  camera();
  shape(Mesh::box(), unlit(kRed), {0, 0, 5});
  // screenshot() saves the last frame the engine drew, so one has to run first.
  engine().frame();
  const std::filesystem::path file = dir_.path() / "shot.png";
  std::string error;
  ASSERT_TRUE(renderer().screenshot(file, &error)) << error;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  // Four bytes a pixel, rows from the top: (120 * 320 + 160) * 4 = 154240 for the middle one.
  const std::size_t centre =
      (static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w) + static_cast<std::size_t>(w / 2)) * 4;
  EXPECT_TRUE(colour_near({px[centre], px[centre + 1], px[centre + 2], px[centre + 3]}, kRed));
  EXPECT_EQ(px[3], 255) << "screenshots are opaque";
  stbi_image_free(px);

  // The folder does not exist, so the call has to return false and fill in the error.
  EXPECT_FALSE(renderer().screenshot(dir_.path() / "no-such-dir" / "shot.png", &error));
  EXPECT_FALSE(error.empty());
}

class GlesRenderTest : public RenderTest {
 protected:
  // Asks for the ES context whatever the environment variable says.
  void SetUp() override { install(true); }
};

TEST_F(GlesRenderTest, TheShadersRunOnOpenGlEs3) {
  camera();
  shape(Mesh::box(), unlit(kRed), {0, 0, 5});
  EXPECT_TRUE(colour_near(frame().at(kWidth / 2, kHeight / 2), kRed));
  // An empty log would let the loop below pass without checking a line.
  EXPECT_FALSE(engine().log().captured().empty());
  for (const auto& line : engine().log().captured()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(RenderTest, AMeshThatLetsItsArraysGoIsDrawnTheSameFromItsGpuCopyAlone) {
  camera();
  auto mesh = Mesh::box({1, 1, 1});
  // Colours run parallel to positions, one per vertex, and changed() must follow an edit of the
  // arrays for the renderer to take it up. The material is white, so red can come only from these
  // colours.
  mesh->colors.assign(mesh->positions.size(), glm::vec4(1, 0, 0, 1));
  mesh->changed();
  mesh->release_after_upload = true;
  // Read before the first frame, because that frame's upload empties the arrays; the counts must
  // still answer the same afterwards.
  const std::size_t vertices = mesh->vertex_count(), triangles = mesh->triangle_count();
  shape(mesh, unlit({1, 1, 1}), {0, 0, 5});
  const Bitmap first = frame();
  ASSERT_TRUE(mesh->arrays_released());
  EXPECT_TRUE(mesh->positions.empty() && mesh->indices.empty() && mesh->colors.empty());
  EXPECT_EQ(mesh->vertex_count(), vertices);
  EXPECT_EQ(mesh->triangle_count(), triangles);
  EXPECT_EQ(mesh->submesh(0).count, triangles * 3);
  EXPECT_TRUE(mesh->has_colors());
  // Still red from its vertex colours, and the same picture from the GPU's copy alone.
  EXPECT_TRUE(colour_near(first.at(kWidth / 2, kHeight / 2), {1, 0, 0}));
  const Bitmap again = frame();
  EXPECT_EQ(max_difference(first, again, {0, 0}, {kWidth - 1, kHeight - 1}), 0);
  EXPECT_EQ(renderer().stats().triangles, static_cast<std::int64_t>(triangles));
  // Filled again, it is a whole mesh that uploads anew: a smaller box without colours.
  const auto small = Mesh::box({0.2f, 0.2f, 0.2f});
  // Only positions and indices are filled, so the old colours must not come back from the earlier
  // upload and the box turns white.
  mesh->positions = small->positions;
  mesh->indices = small->indices;
  mesh->release_after_upload = false;
  mesh->changed();
  EXPECT_FALSE(mesh->arrays_released());
  EXPECT_FALSE(mesh->has_colors());
  const Bitmap refilled = frame();
  EXPECT_TRUE(colour_near(refilled.at(kWidth / 2, kHeight / 2), {1, 1, 1}));
  EXPECT_TRUE(colour_near(refilled.at(kWidth / 2 + 30, kHeight / 2), {0, 0, 1}));
}

}  // namespace
}  // namespace ks::test

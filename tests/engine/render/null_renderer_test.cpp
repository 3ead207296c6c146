// Draw calls: counted the same by the null back-end and the GL one, with culling by mask and frustum.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {
namespace {

class DrawCallTest : public EngineTest {
 protected:
  // A skybox camera; four boxes of which one is on a hidden layer and one behind the camera; a canvas
  // with an image, a text (both drawn from the font's atlas), a raw image with its own texture and
  // another text.
  void build() {
    SceneObject& cam = engine().create_object("Main Camera");
    cam.set_tag("MainCamera");
    Camera& c = cam.add_component<Camera>();
    c.culling_mask = ~(1u << 5);
    auto material = std::make_shared<Material>("Body");
    const auto box = [&](glm::vec3 at, int layer) {
      SceneObject& o = engine().create_object("Box");
      o.transform().local_position = at;
      o.set_layer(layer);
      o.add_component<MeshRenderer>(Mesh::box(), material);
    };
    box({0, 0, 5}, 0);
    box({2, 0, 8}, 0);
    box({0, 0, 12}, 5);
    box({0, 0, -6}, 0);
    SceneObject& ui = engine().create_object("Canvas");
    ui.add_component<Canvas>().set_scale_factor(1.0f);
    const auto widget = [&](const char* name) -> SceneObject& {
      SceneObject& o = engine().create_object(name, &ui);
      o.add_component<UiRect>().set({0, 0}, {0, 0}, {0, 0}, {10, 10}, {200, 50});
      return o;
    };
    widget("Panel").add_component<Image>();
    widget("Title").add_component<Text>("Level 1");
    widget("Preview").add_component<RawImage>().texture = std::make_shared<Texture>(4, 4);
    widget("Caption").add_component<Text>("Go");
  }
  static constexpr int kSky = 1, kBoxes = 2, kUi = 3;
};

TEST_F(DrawCallTest, NullRendererCountsWhatItWouldDraw) {
  Renderer& r = install_renderer(engine(), {.headless = true, .width = 640, .height = 360});
  ASSERT_EQ(r.backend(), RenderBackend::Null);
  EXPECT_EQ(engine().app().screen_width(), 640);
  build();
  engine().frame();
  EXPECT_EQ(r.stats().draw_calls, kSky + kBoxes + kUi);
  EXPECT_EQ(r.stats().ui_draw_calls, kUi);
  EXPECT_EQ(r.stats().renderers_drawn, kBoxes);
  EXPECT_EQ(r.stats().renderers_culled, 1) << "the box behind the camera";
  EXPECT_EQ(r.stats().cameras, 1);
  EXPECT_EQ(r.stats().frames, 1u);

  std::string error;
  EXPECT_FALSE(r.screenshot(dir_.path() / "x.png", &error));
  EXPECT_NE(error.find("headless"), std::string::npos) << error;
  EXPECT_TRUE(r.render_to_image(64, 64).empty());
  EXPECT_EQ(engine().app().screen_width(), 640) << "the screen size comes back";
}

TEST_F(DrawCallTest, CamerasThatAskForCoarseMeshesDrawThemWhereTheyFit) {
  Renderer& r = install_renderer(engine(), {.headless = true, .width = 640, .height = 360});
  Camera& c = engine().create_object("Camera").add_component<Camera>();
  c.clear_flags = Camera::ClearFlags::SolidColor;
  SceneObject& o = engine().create_object("Ball");
  // Near: the ball fills most of the view's height.
  o.transform().local_position = {0, 0, 1.5f};
  MeshRenderer& ball =
      o.add_component<MeshRenderer>(Mesh::sphere(0.5f, 24, 16), std::make_shared<Material>());
  ball.coarse_mesh = Mesh::sphere(0.5f, 8, 6);
  const auto triangles = [&] {
    engine().frame();
    return r.stats().triangles;
  };
  const std::int64_t fine = static_cast<std::int64_t>(ball.mesh->index_count() / 3);
  const std::int64_t coarse = static_cast<std::int64_t>(ball.coarse_mesh->index_count() / 3);
  ASSERT_LT(coarse, fine);
  ASSERT_EQ(r.quality().name, "High");
  EXPECT_EQ(triangles(), fine) << "a camera that does not ask draws the mesh where it is large";
  c.coarse_meshes = true;
  EXPECT_EQ(triangles(), coarse);
  c.coarse_meshes = false;
  // Far: about a fifth of the view's height, where the quality draws the coarse mesh on its own.
  o.transform().local_position = {0, 0, 8};
  EXPECT_EQ(triangles(), coarse);
  r.set_quality_level(*find_quality_level("Ultra"));
  EXPECT_EQ(triangles(), fine) << "the richest quality draws every model in full";
  r.set_quality_level(*find_quality_level("Low"));
  o.transform().local_position = {0, 0, 1.5f};
  EXPECT_EQ(triangles(), coarse) << "the cheapest draws coarse models at any size";
  r.set_quality_level(default_quality_level());
  c.coarse_meshes = true;
  // A stand-in cut into other submeshes than the mesh would draw the wrong materials: not used.
  ball.coarse_mesh->submeshes = {{0, 24}, {24, 24}};
  EXPECT_EQ(triangles(), fine);
}

TEST_F(DrawCallTest, GlRendererCountsTheSame) {
  Renderer& r = install_renderer(engine(), {.offscreen = true, .width = 640, .height = 360});
  if (r.backend() == RenderBackend::Null) GTEST_SKIP() << "no off-screen OpenGL context could be made here";
  build();
  engine().frame();
  EXPECT_EQ(r.stats().draw_calls, kSky + kBoxes + kUi);
  EXPECT_EQ(r.stats().renderers_culled, 1);
}

TEST_F(DrawCallTest, ScreenshotsAreWrittenOrSayWhyNot) {
  Renderer& r = install_renderer(engine(), {.offscreen = true, .width = 64, .height = 48});
  if (r.backend() == RenderBackend::Null) GTEST_SKIP() << "no off-screen OpenGL context could be made here";
  build();
  engine().frame();
  std::string error;
  const auto file = dir_.path() / "shot.png";
  ASSERT_TRUE(r.screenshot(file, &error)) << error;
  int w = 0, h = 0, channels = 0;
  ASSERT_TRUE(stbi_info(file.c_str(), &w, &h, &channels)) << "not a picture";
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);

  // The encoder's own file writer ignored a full disk and reported a picture that was never written.
  EXPECT_FALSE(r.screenshot(dir_.path() / "no" / "such" / "dir.png", &error));
  EXPECT_NE(error.find("cannot open the file"), std::string::npos) << error;
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(r.screenshot("/dev/full", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
  }
}

// The off-screen context made on a thread of its own while the scene is built: the renderer takes it over
// when it first draws, with the lines its thread logged; one of the other kind (ES) is let go.
class ContextAheadTest : public DrawCallTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ContextAheadTest, IsTakenOverAtTheFirstFrameOrLetGoWhenOfTheOtherKind) {
  const bool other_kind = GetParam();
  auto ahead = prepare_offscreen_context(other_kind);
  Renderer& r = install_renderer(engine(), {.offscreen = true, .width = 64, .height = 48, .prepared = ahead});
  build();
  engine().frame();
  if (r.backend() == RenderBackend::Null) GTEST_SKIP() << "no off-screen OpenGL context could be made here";
  EXPECT_EQ(r.stats().draw_calls, kSky + kBoxes + kUi);
  const Bitmap b = r.render_to_image(64, 48);
  ASSERT_FALSE(b.empty());
  EXPECT_NE(b.at(32, 24), b.at(1, 1)) << "a box in the middle, the sky in the corner";
  int made = 0;
  for (const LogLine& line : engine().log().captured())
    made += line.text.starts_with("renderer: off-screen EGL") ? 1 : 0;
  EXPECT_EQ(made, 1) << "the thread's line, passed on once (the renderer's own, for the other kind)";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContextAheadTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "OtherKind" : "SameKind"); });

TEST_F(DrawCallTest, SecondInstallKeepsTheFirstRenderer) {
  Renderer& a = install_renderer(engine(), {.headless = true});
  Renderer& b = install_renderer(engine(), {.offscreen = true});
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.backend(), RenderBackend::Null);
}

}  // namespace
}  // namespace ks::test

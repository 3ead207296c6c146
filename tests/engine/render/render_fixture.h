#pragma once
// An engine with an off-screen GL renderer (320x240 unless a test asks otherwise) and helpers to build a
// small scene and read pixels back. Tests skip, saying why, when the machine cannot make any off-screen
// GL context at all. KS_TEST_GLES=1 in the environment runs them on an OpenGL ES 3.0 context.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <glm/gtc/type_precision.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "tests/support/engine_fixture.h"

namespace ks::test {

inline bool gles_requested() {
  const char* v = std::getenv("KS_TEST_GLES");
  return v && std::string(v) == "1";
}

/// Whether `px` is `want` (0..1 floats) within `tolerance` steps of 255 per channel, alpha ignored.
inline ::testing::AssertionResult colour_near(glm::u8vec4 px, glm::vec3 want, int tolerance = 3) {
  for (int i = 0; i < 3; ++i) {
    const int w = static_cast<int>(want[i] * 255.0f + 0.5f);
    if (std::abs(static_cast<int>(px[i]) - w) > tolerance)
      return ::testing::AssertionFailure()
             << "pixel (" << static_cast<int>(px.r) << ", " << static_cast<int>(px.g) << ", "
             << static_cast<int>(px.b) << ") is not near (" << w << ", "
             << static_cast<int>(want.g * 255.0f + 0.5f) << ", " << static_cast<int>(want.b * 255.0f + 0.5f)
             << ")";
  }
  return ::testing::AssertionSuccess();
}

/// The largest difference between `a` and `b` in `channel` (0 red, 1 green, 2 blue; -1 any of them) over
/// the pixels from `from` to `to` (inclusive, clipped to the pictures).
inline int max_difference(const Bitmap& a, const Bitmap& b, glm::ivec2 from, glm::ivec2 to,
                          int channel = -1) {
  int most = 0;
  for (int y = std::max(from.y, 0); y <= std::min(to.y, std::min(a.height, b.height) - 1); ++y)
    for (int x = std::max(from.x, 0); x <= std::min(to.x, std::min(a.width, b.width) - 1); ++x)
      for (int c = channel < 0 ? 0 : channel; c <= (channel < 0 ? 2 : channel); ++c)
        most = std::max(most, std::abs(static_cast<int>(a.at(x, y)[c]) - static_cast<int>(b.at(x, y)[c])));
  return most;
}

class RenderTest : public EngineTest {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override { install(gles_requested()); }

  void install(bool gles, std::string font = RenderOptions{}.font.string(),
               std::filesystem::path sprites = {}) {
    RenderOptions o;
    o.offscreen = true;
    o.width = kWidth;
    o.height = kHeight;
    o.gles = gles;
    o.font = font;
    o.sprite_dir = std::move(sprites);
    renderer_ = &install_renderer(engine(), o);
    if (renderer_->backend() == RenderBackend::Null)
      GTEST_SKIP() << "no off-screen OpenGL context could be made here (EGL and X both failed); see the log";
  }

  Renderer& renderer() { return *renderer_; }
  Bitmap frame() { return renderer_->render_to_image(kWidth, kHeight); }

  /// A camera at `position` looking along +Z, tagged MainCamera, clearing to `background`.
  Camera& camera(glm::vec3 position = {0, 0, 0}, glm::vec3 background = {0, 0, 1}) {
    SceneObject& o = engine().create_object("Main Camera");
    o.set_tag("MainCamera");
    o.transform().local_position = position;
    Camera& c = o.add_component<Camera>();
    c.clear_flags = Camera::ClearFlags::SolidColor;
    c.background_color = glm::vec4(background, 1.0f);
    return c;
  }

  static std::shared_ptr<Material> unlit(glm::vec3 colour) {
    auto m = std::make_shared<Material>("Flat", ShaderKind::Unlit);
    m->color = glm::vec4(colour, 1.0f);
    return m;
  }

  /// A renderer with `mesh` and `material` at `position`, on `layer`.
  MeshRenderer& shape(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, glm::vec3 position,
                      int layer = 0) {
    SceneObject& o = engine().create_object("Shape");
    o.set_layer(layer);
    o.transform().local_position = position;
    return o.add_component<MeshRenderer>(std::move(mesh), std::move(material));
  }

  /// A canvas at scale 1 over the whole screen.
  SceneObject& canvas() {
    SceneObject& o = engine().create_object("Canvas");
    o.add_component<Canvas>().set_scale_factor(1.0f);
    return o;
  }
  /// A child of `parent` whose rect's top-left corner is at `top_left` (pixels) with `size`.
  SceneObject& widget(SceneObject& parent, const std::string& name, glm::vec2 top_left, glm::vec2 size) {
    SceneObject& o = engine().create_object(name, &parent);
    o.add_component<UiRect>().set({0, 0}, {0, 0}, {0, 0}, top_left, size);
    return o;
  }

  Renderer* renderer_ = nullptr;
};

}  // namespace ks::test

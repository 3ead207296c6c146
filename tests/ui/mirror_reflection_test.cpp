// The planar mirror: its maths against worked numbers, its reflection cameras and texture through the
// renderer, the guard against mirrors inside reflections, and by pixels what the reflection shows.
#include "src/ui/mirror_reflection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

using ks::Camera;
using ks::SceneObject;

::testing::AssertionResult near(const glm::vec4& a, const glm::vec4& b, float eps = 1e-4f) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > eps)
      return ::testing::AssertionFailure()
             << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") is not (" << b.x << ", " << b.y
             << ", " << b.z << ", " << b.w << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult near(const glm::mat4& a, const glm::mat4& b, float eps = 1e-4f) {
  for (int c = 0; c < 4; ++c)
    if (auto r = near(a[c], b[c], eps); !r) return r << " in column " << c;
  return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------------------------------------- maths

TEST(MirrorMathTest, ReflectionMatrixMirrorsPointsAcrossThePlane) {
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* what;
    glm::vec4 plane;
    glm::vec3 point, mirrored;
  };
  const Case cases[] = {
      // A floor at y = 2 pushed up by the default offset: d = -(n . p) - 0.07.
      {"raised floor", {0, 1, 0, -2.07f}, {1, 3, 5}, {1, 1.14f, 5}},
      {"diagonal wall through the origin", {h, h, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {"diagonal wall, off-plane point", {h, h, 0, 0}, {2, 2, 1}, {-2, -2, 1}},
      {"wall at z = -0.5 facing +z", {0, 0, 1, 0.5f}, {0, 0, 1}, {0, 0, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::mat4 r = MirrorReflection::CalculateReflectionMatrix(c.plane);
    EXPECT_TRUE(near(r * glm::vec4(c.point, 1.0f), glm::vec4(c.mirrored, 1.0f)));
    EXPECT_TRUE(near(r * r, glm::mat4(1.0f))) << "reflecting twice gives the point back";
  }
  // The rows written out, for the raised floor: only Y flips, and moves by -2d.
  const glm::mat4 floor = MirrorReflection::CalculateReflectionMatrix({0, 1, 0, -2.07f});
  const glm::mat4 rows = glm::transpose(glm::mat4(1, 0, 0, 0, 0, -1, 0, 4.14f, 0, 0, 1, 0, 0, 0, 0, 1));
  EXPECT_TRUE(near(floor, rows));
}

TEST(MirrorMathTest, ClipPlaneIsTheOffsetPlaneInCameraSpace) {
  // Camera space looks down -Z: a camera at the origin sees world +Z as camera -Z.
  const glm::mat4 at_origin = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
  // A camera 1 m up, turned to look along +X.
  const glm::mat4 turned =
      at_origin * glm::mat4_cast(glm::conjugate(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)))) *
      glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0));
  struct Case {
    const char* what;
    glm::mat4 view;
    glm::vec3 pos, normal;
    float side, offset;
    glm::vec4 plane;
  };
  const Case cases[] = {
      {"floor below a turned camera", turned, {0, 0, 0}, {0, 1, 0}, 1.0f, 0.07f, {0, 1, 0, 0.93f}},
      {"the same, other side", turned, {0, 0, 0}, {0, 1, 0}, -1.0f, 0.07f, {0, -1, 0, -0.93f}},
      {"wall ahead facing the camera", at_origin, {0, 0, 10}, {0, 0, -1}, 1.0f, 0.07f, {0, 0, 1, 9.93f}},
      {"no offset", at_origin, {0, 0, 10}, {0, 0, -1}, 1.0f, 0.0f, {0, 0, 1, 10.0f}},
      {"a normal too short to keep", at_origin, {0, 0, 10}, {0, 0, 1e-6f}, 1.0f, 0.07f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(near(MirrorReflection::CameraSpacePlane(c.view, c.pos, c.normal, c.side, c.offset), c.plane));
  }
}

// ------------------------------------------------------------------------- cameras, texture, guard

// Records what the renderer was doing each time a camera was about to draw its object.
class RenderProbe final : public ks::Component {
 public:
  KS_COMPONENT(RenderProbe)
  struct Seen {
    Camera* camera;
    bool inverted;
    bool reflecting;
  };
  std::vector<Seen> seen;

 protected:
  void on_will_render(Camera& camera) override {
    seen.push_back({&camera, Camera::invert_culling, MirrorReflection::inside_rendering()});
  }
};

// An engine with the headless renderer: it draws nothing but runs cameras, hooks and reflections as the
// GL one does.
class MirrorSceneTest : public ks::test::EngineTest {
 protected:
  void SetUp() override { ks::install_renderer(engine(), ks::RenderOptions{.headless = true}); }

  /// A 20 m mirror whose up axis is +Y turned about X by `pitch` degrees, on `layer`.
  MirrorReflection& mirror(glm::vec3 at, float pitch = 0.0f,
                           int layer = MirrorReflection::kUnreflectedLayer) {
    SceneObject& o = engine().create_object("Mirror");
    o.set_layer(layer);
    o.transform().local_position = at;
    o.transform().local_rotation = glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
    auto glass = std::make_shared<ks::Material>("Glass", ks::ShaderKind::Mirror);
    o.add_component<ks::MeshRenderer>(ks::Mesh::plane({20.0f, 20.0f}), glass);
    return o.add_component<MirrorReflection>();
  }
  Camera& viewer(glm::vec3 at, glm::vec3 target, const char* tag = "MainCamera") {
    SceneObject& o = engine().create_object("Viewer");
    o.set_tag(tag);
    o.transform().local_position = at;
    o.transform().look_at(target);
    return o.add_component<Camera>();
  }
  RenderProbe& probe(glm::vec3 at) {
    SceneObject& o = engine().create_object("Probe");
    o.transform().local_position = at;
    o.add_component<ks::MeshRenderer>(ks::Mesh::box(), std::make_shared<ks::Material>("Probe"));
    return o.add_component<RenderProbe>();
  }
  static ks::Texture* reflection_of(const MirrorReflection& m) {
    return m.object().get_component<ks::MeshRenderer>()->shared_material()->texture_ptr("_ReflectionTex");
  }
};

TEST_F(MirrorSceneTest, EachViewerGetsItsOwnHiddenCameraSharingOneTextureUntilTheMirrorIsDisabled) {
  MirrorReflection& m = mirror({0, 0, 0});
  Camera& a = viewer({0, 3, -5}, {0, 0, 0});
  Camera& b = viewer({2, 4, -4}, {0, 0, 0}, "Untagged");
  engine().frame();

  ASSERT_EQ(m.reflection_camera_count(), 2u);
  Camera* ra = m.reflection_camera_for(a);
  Camera* rb = m.reflection_camera_for(b);
  ASSERT_TRUE(ra && rb);
  EXPECT_NE(ra, rb);
  EXPECT_FALSE(ra->enabled()) << "renders only when the mirror asks";
  EXPECT_EQ(ra->object().name(),
            "Mirror Refl Camera id" + std::to_string(m.id().index) + " for " + std::to_string(a.id().index));
  ASSERT_NE(m.reflection_texture(), nullptr);
  EXPECT_EQ(m.reflection_texture()->width(), 256);
  EXPECT_EQ(ra->target_texture, m.reflection_texture());
  EXPECT_EQ(rb->target_texture, m.reflection_texture());
  EXPECT_EQ(reflection_of(m), m.reflection_texture().get()) << "the surface shows the reflection";
  const std::size_t cameras = Camera::all().size();

  // Kept and reused from frame to frame.
  engine().frame();
  EXPECT_EQ(m.reflection_camera_for(a), ra);
  EXPECT_EQ(Camera::all().size(), cameras) << "reflection cameras never join the frame's cameras";

  // A new size makes a new texture at the next render.
  const ks::Texture* before = m.reflection_texture().get();
  m.m_TextureSize = 128;
  engine().frame();
  EXPECT_NE(m.reflection_texture().get(), before);
  EXPECT_EQ(m.reflection_texture()->width(), 128);
  EXPECT_EQ(ra->target_texture, m.reflection_texture());

  // A viewer that goes away takes its reflection camera with it.
  ks::Ref<Camera> gone(rb);
  engine().destroy(b.object());
  engine().frame();
  engine().frame();
  EXPECT_EQ(m.reflection_camera_count(), 1u);
  EXPECT_FALSE(gone);

  ks::Ref<Camera> kept(ra);
  m.set_enabled(false);
  EXPECT_EQ(m.reflection_camera_count(), 0u);
  EXPECT_EQ(m.reflection_texture(), nullptr);
  EXPECT_EQ(reflection_of(m), nullptr) << "the freed texture is not left on the surface";
  engine().frame();
  EXPECT_FALSE(kept) << "the hidden camera's object is destroyed";
}

TEST_F(MirrorSceneTest, ReflectionCameraRendersTheMirroredViewWithFlippedCullingAndWithoutLayerFour) {
  MirrorReflection& m = mirror({0, 0.5f, 0});
  m.m_ReflectLayers = ~(1u << 9);
  Camera& eye = viewer({0, 3, -5}, {0, 0, 0});
  RenderProbe& above = probe({0, 1.5f, 0});
  engine().frame();

  Camera* r = m.reflection_camera_for(eye);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->culling_mask, ~(1u << 9) & ~(1u << 4));
  const glm::mat4 reflect = MirrorReflection::CalculateReflectionMatrix({0, 1, 0, -0.5f - 0.07f});
  EXPECT_TRUE(near(r->world_to_camera_matrix(), eye.world_to_camera_matrix() * reflect));
  const glm::vec4 clip =
      MirrorReflection::CameraSpacePlane(r->world_to_camera_matrix(), {0, 0.5f, 0}, {0, 1, 0}, 1.0f, 0.07f);
  EXPECT_TRUE(near(r->projection_matrix(), eye.calculate_oblique_matrix(clip)));
  EXPECT_TRUE(near(glm::vec4(r->object().transform().position(), 1.0f),
                   glm::vec4(eye.object().transform().position(), 1.0f)))
      << "moved back to the viewer once rendered";
  EXPECT_FALSE(Camera::invert_culling);
  EXPECT_FALSE(MirrorReflection::inside_rendering());

  // The probe above the mirror was drawn twice: in the reflection (culling flipped), then by the viewer.
  ASSERT_EQ(above.seen.size(), 2u);
  EXPECT_EQ(above.seen[0].camera, r);
  EXPECT_TRUE(above.seen[0].inverted);
  EXPECT_TRUE(above.seen[0].reflecting);
  EXPECT_EQ(above.seen[1].camera, &eye);
  EXPECT_FALSE(above.seen[1].inverted);
  EXPECT_FALSE(above.seen[1].reflecting);
}

TEST_F(MirrorSceneTest, AMirrorSeenInsideAReflectionSkipsItsUpdateAndKeepsItsTexture) {
  // A floor mirror and a wall mirror on a layer the floor reflects: the floor's reflection sees the wall.
  MirrorReflection& floor = mirror({0, 0, 0});
  MirrorReflection& wall = mirror({0, 5, 6}, -90.0f, 0);
  ASSERT_TRUE(near(glm::vec4(wall.object().transform().up(), 0.0f), glm::vec4(0, 0, -1, 0)));
  Camera& eye = viewer({0, 4, -6}, {0, 2, 2});
  engine().frame();
  engine().frame();

  EXPECT_EQ(floor.reflection_camera_count(), 1u);
  ASSERT_EQ(wall.reflection_camera_count(), 1u) << "no reflection camera for the floor's reflection camera";
  EXPECT_NE(wall.reflection_camera_for(eye), nullptr);
  EXPECT_NE(reflection_of(wall), nullptr);
  EXPECT_NE(reflection_of(floor), nullptr);
  for (const auto& line : engine().log().captured()) EXPECT_NE(line.level, ks::LogLevel::Error) << line.text;
}

TEST_F(MirrorSceneTest, ReflectionsTakeTurnsWhileTheViewerMovesLittleAndAllRenderWhenItJumps) {
  MirrorReflection& floor = mirror({0, 0, 0});
  MirrorReflection& lower = mirror({0, -0.5f, 0});
  Camera& eye = viewer({0, 3, -5}, {0, 0, 0});
  RenderProbe& above = probe({0, 1.5f, 0});
  // The reflections rendered in a frame: each draws the probe once.
  const auto rendered = [&] {
    above.seen.clear();
    engine().frame();
    std::vector<const Camera*> cams;
    for (const auto& s : above.seen)
      if (s.reflecting) cams.push_back(s.camera);
    return cams;
  };
  EXPECT_EQ(rendered().size(), 2u) << "a new view renders every reflection";
  std::vector<const Camera*> turns;
  for (int i = 0; i < 4; ++i) {
    eye.object().transform().local_position.x += 0.02f;  // an orbit's step
    const ks::Texture* floor_was = floor.reflection_texture().get();
    const ks::Texture* lower_was = lower.reflection_texture().get();
    const auto cams = rendered();
    ASSERT_EQ(cams.size(), 1u) << "frame " << i << ": one of the two, the other is shown again";
    turns.push_back(cams[0]);
    // Both surfaces show the last finished picture; the one whose turn it was drew into its other texture.
    EXPECT_EQ(reflection_of(floor), floor_was);
    EXPECT_EQ(reflection_of(lower), lower_was);
    const bool floor_drew = cams[0] == floor.reflection_camera_for(eye);
    EXPECT_EQ(floor.reflection_texture().get() != floor_was, floor_drew);
    EXPECT_EQ(lower.reflection_texture().get() != lower_was, !floor_drew);
    EXPECT_EQ(cams[0]->target_texture, (floor_drew ? floor : lower).reflection_texture());
  }
  EXPECT_EQ(turns[0], turns[2]);
  EXPECT_EQ(turns[1], turns[3]);
  const Camera* a = floor.reflection_camera_for(eye);
  const Camera* b = lower.reflection_camera_for(eye);
  EXPECT_TRUE((turns[0] == a && turns[1] == b) || (turns[0] == b && turns[1] == a));
  const auto vp = eye.projection_matrix() * eye.world_to_camera_matrix();
  EXPECT_TRUE(near(*floor.reflection_texture()->seen_from, vp) ||
              near(*lower.reflection_texture()->seen_from, vp))
      << "the one rendered this frame is laid out as this view sees it";

  eye.object().transform().local_position.x += 1.0f;
  EXPECT_EQ(rendered().size(), 2u) << "a viewer that jumps never sees an old reflection";
  eye.object().transform().look_at({2, 0, 0});
  EXPECT_EQ(rendered().size(), 2u) << "nor one that turns";
  // Twice, so the change falls on a frame that is not the floor's turn at least once.
  for (int i = 0; i < 2; ++i) {
    floor.m_ReflectLayers = i == 0 ? ~(1u << 9) : ~0u;
    const auto cams = rendered();
    EXPECT_NE(std::find(cams.begin(), cams.end(), floor.reflection_camera_for(eye)), cams.end())
        << "what it shows changed: rendered at once";
  }
  engine().service<ks::Renderer>()->set_quality_level(*ks::find_quality_level("Ultra"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rendered().size(), 2u) << "the richest quality renders every frame";
}

// --------------------------------------------------------------------------------------------- pixels

class MirrorPixelTest : public ks::test::RenderTest {};

TEST_F(MirrorPixelTest, TheFloorShowsWhatIsAboveItMirroredButNotLayerFourNorWhatIsBelowIt) {
  constexpr glm::vec3 kRed{1, 0, 0}, kBlue{0, 0, 1};
  Camera& eye = camera({0, 4, -6});  // clears to blue
  eye.object().transform().set_euler_angles({35, 0, 0});
  auto glass = std::make_shared<ks::Material>("Glass", ks::ShaderKind::Mirror);
  ks::MeshRenderer& floor = shape(ks::Mesh::plane({200, 200}), glass, {0, 0, 0}, 4);
  floor.object().add_component<MirrorReflection>();
  // One-sided and facing the floor: the camera above sees its back (culled); only the reflection, drawn
  // with the culling flipped, shows its front.
  shape(ks::Mesh::plane({0.8f, 0.8f}), unlit(kRed), {-1.5f, 0.8f, 1})
      .object()
      .transform()
      .set_euler_angles({180, 0, 0});
  shape(ks::Mesh::box({0.6f, 0.6f, 0.6f}), unlit({0, 1, 0}), {1.5f, 0.8f, 1}, 4);  // never reflected
  auto below = unlit({1, 1, 0});
  below->double_sided = true;
  shape(ks::Mesh::box({0.8f, 0.8f, 0.8f}), below, {0, -1.2f, 1.5f});  // under the floor

  const ks::Bitmap b = frame();
  // A reflection shows where the point mirrored in the floor would be seen.
  const auto at = [&](glm::vec3 mirrored) {
    const glm::vec3 s = eye.world_to_screen_point(mirrored);
    return b.at(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_TRUE(ks::test::colour_near(at({-1.5f, -0.8f, 1}), kRed, 12)) << "the red card's reflection";
  EXPECT_TRUE(ks::test::colour_near(at({-1.5f, 0.8f, 1}), kBlue, 12)) << "the card seen from above: its back";
  EXPECT_TRUE(ks::test::colour_near(at({1.5f, -0.8f, 1}), kBlue, 12)) << "layer 4 is not reflected";
  EXPECT_TRUE(ks::test::colour_near(at({0, 1.2f, 1.5f}), kBlue, 12)) << "nothing below the floor shows";
}

TEST_F(MirrorPixelTest, TheReflectionIsRenderedWithoutPixelLightsAndTheBudgetComesBack) {
  Camera& eye = camera({0, 4, -6}, {0, 0, 0});
  eye.object().transform().set_euler_angles({35, 0, 0});
  auto glass = std::make_shared<ks::Material>("Glass", ks::ShaderKind::Mirror);
  MirrorReflection& mirror =
      shape(ks::Mesh::plane({200, 200}), glass, {0, 0, 0}, 4).object().add_component<MirrorReflection>();
  // A coarse lit ball above the floor, lit from the side so the shading runs across its facets.
  auto matte = std::make_shared<ks::Material>("Matte", ks::ShaderKind::Lit);
  matte->set_float("_Specular", 0.0f);
  matte->set_float("_Rim", 0.0f);
  constexpr glm::vec3 kBall{0, 1.2f, 1.5f}, kReflected{0, -1.2f, 1.5f};
  constexpr float kRadius = 0.8f;
  shape(ks::Mesh::sphere(kRadius, 8, 6), matte, kBall);
  SceneObject& sun = engine().create_object("Sun");
  sun.transform().set_euler_angles({20, -90, 0});
  sun.add_component<ks::Light>().color = {1, 1, 1};
  engine().service<ks::RenderSettings>()->ambient_color = {0.05f, 0.05f, 0.05f};

  const auto area = [&](glm::vec3 centre) {
    const glm::vec3 s = eye.world_to_screen_point(centre);
    const glm::vec3 edge = eye.world_to_screen_point(centre + glm::vec3(kRadius, 0, 0));
    const int half = static_cast<int>(0.6f * (edge.x - s.x));
    return std::pair{glm::ivec2(s) - half, glm::ivec2(s) + half};
  };
  const auto [ball_from, ball_to] = area(kBall);
  const auto [image_from, image_to] = area(kReflected);
  ASSERT_GT(image_to.x - image_from.x, 10);

  // A budget other than the default, so putting back "all" would show.
  renderer().set_pixel_light_count(2);
  const ks::Bitmap off = frame();
  EXPECT_EQ(renderer().pixel_light_count(), 2) << "put back once the reflection is rendered";
  mirror.m_DisablePixelLights = false;
  const ks::Bitmap kept = frame();
  EXPECT_EQ(renderer().pixel_light_count(), 2);
  renderer().set_pixel_light_count(0);
  const ks::Bitmap none = frame();

  EXPECT_EQ(ks::test::max_difference(off, none, image_from, image_to), 0)
      << "the reflection looks as it does with every light per vertex";
  EXPECT_GT(ks::test::max_difference(off, kept, image_from, image_to), 20)
      << "and not as with pixel lights kept on";
  EXPECT_EQ(ks::test::max_difference(off, kept, ball_from, ball_to), 0)
      << "the ball itself is drawn with the budget put back";
  EXPECT_GT(ks::test::max_difference(off, none, ball_from, ball_to), 20);
}

}  // namespace

#include "src/ui/mirror_reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/statics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"

namespace {
// A reflection is being rendered right now: one flag for every mirror, so a mirror seen in a reflection
// keeps the texture it has instead of recursing.
bool s_InsideRendering = false;
// Reflections rendered in the frame being drawn, against the graphics quality's budget.
std::uint64_t s_PassFrame = 0;
int s_PassesThisFrame = 0;
// The refresh phase the next mirror to render gets.
int s_NextPhase = 0;
// How far a viewer may have moved since its reflection was rendered for it to be shown again: the shown
// points are found where the old view saw them, so only what stands off the surface shifts, by a hair.
constexpr float kReuseMove = 0.25f;      // metres
constexpr float kReuseTurnCos = 0.998f;  // about 3.6 degrees
// The part of the view a reflection that may be shown again is drawn over, grown by this much of the view
// on each side, so a viewer that moves a little still finds all of its surface in it.
constexpr float kReuseMargin = 0.04f;

// Sets the renderer's per-pixel light budget to 0 for as long as it lives and puts back what it was, on
// whichever path the reflection's render is left.
class PixelLightsOff {
 public:
  explicit PixelLightsOff(ks::Renderer* renderer)
      : renderer_(renderer), saved_(renderer ? renderer->pixel_light_count() : 0) {
    if (renderer_) renderer_->set_pixel_light_count(0);
  }
  ~PixelLightsOff() {
    if (renderer_) renderer_->set_pixel_light_count(saved_);
  }
  PixelLightsOff(const PixelLightsOff&) = delete;
  PixelLightsOff& operator=(const PixelLightsOff&) = delete;

 private:
  ks::Renderer* renderer_;
  int saved_;
};
}  // namespace

KS_STATIC_RESET({
  s_InsideRendering = false;
  s_PassFrame = 0;
  s_PassesThisFrame = 0;
  s_NextPhase = 0;
});

bool MirrorReflection::inside_rendering() { return s_InsideRendering; }

glm::mat4 MirrorReflection::CalculateReflectionMatrix(const glm::vec4& plane) {
  // Column-major: m[column][row].
  glm::mat4 m(1.0f);
  m[0][0] = 1.0f - 2.0f * plane.x * plane.x;
  m[1][0] = -2.0f * plane.x * plane.y;
  m[2][0] = -2.0f * plane.x * plane.z;
  m[3][0] = -2.0f * plane.w * plane.x;

  m[0][1] = -2.0f * plane.y * plane.x;
  m[1][1] = 1.0f - 2.0f * plane.y * plane.y;
  m[2][1] = -2.0f * plane.y * plane.z;
  m[3][1] = -2.0f * plane.w * plane.y;

  m[0][2] = -2.0f * plane.z * plane.x;
  m[1][2] = -2.0f * plane.z * plane.y;
  m[2][2] = 1.0f - 2.0f * plane.z * plane.z;
  m[3][2] = -2.0f * plane.w * plane.z;

  m[0][3] = 0.0f;
  m[1][3] = 0.0f;
  m[2][3] = 0.0f;
  m[3][3] = 1.0f;
  return m;
}

glm::vec4 MirrorReflection::CameraSpacePlane(const glm::mat4& world_to_camera, glm::vec3 pos,
                                             glm::vec3 normal, float side_sign, float offset) {
  const glm::vec3 offset_pos = pos + normal * offset;
  const glm::vec3 cpos(world_to_camera * glm::vec4(offset_pos, 1.0f));
  glm::vec3 cnormal(world_to_camera * glm::vec4(normal, 0.0f));
  const float length = glm::length(cnormal);
  cnormal = length > 1e-5f ? cnormal / length : glm::vec3(0.0f);
  cnormal *= side_sign;
  return {cnormal, -glm::dot(cpos, cnormal)};
}

glm::vec4 MirrorReflection::ScreenRect(const ks::Camera& viewer, const ks::Bounds& bounds, float margin) {
  const glm::vec4 whole(0.0f, 0.0f, 1.0f, 1.0f);
  const glm::mat4 vp = viewer.projection_matrix() * viewer.world_to_camera_matrix();
  glm::vec4 corner[8];
  for (int i = 0; i < 8; ++i)
    corner[i] = vp * glm::vec4(i & 1 ? bounds.max.x : bounds.min.x, i & 2 ? bounds.max.y : bounds.min.y,
                               i & 4 ? bounds.max.z : bounds.min.z, 1.0f);
  // The box's part in front of the eye: its corners there, and where its edges cross the near side.
  constexpr float kNear = 1e-4f;
  glm::vec2 lo(1e30f), hi(-1e30f);
  int points = 0;
  const auto take = [&](const glm::vec4& c) {
    const glm::vec2 ndc = glm::clamp(glm::vec2(c) / c.w, glm::vec2(-1.0f), glm::vec2(1.0f));
    lo = glm::min(lo, ndc);
    hi = glm::max(hi, ndc);
    ++points;
  };
  for (int i = 0; i < 8; ++i) {
    if (corner[i].w > kNear) take(corner[i]);
    for (int axis = 1; axis < 8; axis <<= 1) {
      const int j = i | axis;
      if (j == i) continue;
      const glm::vec4 &a = corner[i], &b = corner[j];
      if ((a.w > kNear) != (b.w > kNear)) take(glm::mix(a, b, (kNear - a.w) / (b.w - a.w)));
    }
  }
  if (points == 0 || !std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) ||
      !std::isfinite(hi.y))
    return whole;
  const glm::vec2 from = glm::clamp(lo * 0.5f + 0.5f - margin, 0.0f, 1.0f);
  const glm::vec2 to = glm::clamp(hi * 0.5f + 0.5f + margin, 0.0f, 1.0f);
  return {from.x, from.y, std::max(0.0f, to.x - from.x), std::max(0.0f, to.y - from.y)};
}

ks::Camera* MirrorReflection::reflection_camera_for(const ks::Camera& viewer) const {
  for (const Reflector& r : m_ReflectionCameras)
    if (r.viewer.get() == &viewer) return r.camera.get();
  return nullptr;
}

void MirrorReflection::on_will_render(ks::Camera& /*camera*/) {
  // The camera drawing right now, as the renderer reports it: the hook's argument is the same camera.
  ks::Camera* cam = ks::Camera::current();
  if (!cam || !is_active_and_enabled() || s_InsideRendering) return;
  auto* surface = object().get_component<ks::MeshRenderer>();
  if (!surface || !surface->is_active_and_enabled() || !surface->shared_material()) return;
  // The graphics quality caps the reflections a frame renders and scales their textures.
  int size = m_TextureSize;
  int refresh = 1;
  std::uint64_t frame = 0;
  if (ks::Renderer* renderer = engine().service<ks::Renderer>()) {
    const ks::QualityLevel& quality = renderer->quality();
    refresh = std::max(1, quality.mirror_refresh);
    frame = renderer->stats().frames;
    if (s_PassFrame != renderer->stats().frames) {
      s_PassFrame = renderer->stats().frames;
      s_PassesThisFrame = 0;
    }
    if (s_PassesThisFrame >= quality.mirror_passes) {
      DropReflection(*surface);
      return;
    }
    ++s_PassesThisFrame;
    size =
        std::max(16, static_cast<int>(std::lround(static_cast<float>(m_TextureSize) * quality.mirror_size)));
  }
  s_InsideRendering = true;

  ks::Camera& reflection = CreateMirrorObjects(*cam, size);

  const ks::Transform& t = object().transform();
  const glm::vec3 pos = t.position();
  const glm::vec3 normal = t.up();
  ks::Renderer* renderer = engine().service<ks::Renderer>();
  const PixelLightsOff pixel_lights(m_DisablePixelLights ? renderer : nullptr);

  UpdateCameraModes(*cam, reflection);

  const float d = -glm::dot(normal, pos) - m_ClipPlaneOffset;
  const glm::mat4 reflect = CalculateReflectionMatrix(glm::vec4(normal, d));
  reflection.set_world_to_camera_matrix(cam->world_to_camera_matrix() * reflect);

  // Near plane on the mirror: nothing behind the surface can show in its reflection.
  const glm::vec4 clip =
      CameraSpacePlane(reflection.world_to_camera_matrix(), pos, normal, 1.0f, m_ClipPlaneOffset);
  reflection.set_projection_matrix(cam->calculate_oblique_matrix(clip));

  reflection.culling_mask = m_ReflectLayers & ~(1u << kUnreflectedLayer);
  reflection.target_texture = m_ReflectionTexture;
  // Only where the surface is on screen, and a couple of texels round it for the filtering.
  const float texels = 2.0f / static_cast<float>(size);
  const glm::vec4 needed = ScreenRect(*cam, surface->world_bounds(), texels);
  const ks::Transform& eye = cam->object().transform();
  const Rendered now{cam,
                     m_ReflectionTexture.get(),
                     reflection.culling_mask,
                     renderer ? renderer->pixel_light_count() : 0,
                     eye.position(),
                     eye.forward(),
                     needed,
                     frame};
  if (m_RefreshPhase < 0) m_RefreshPhase = s_NextPhase++ & 0xFFFF;
  // The last picture still serves this view: shown again until it is this mirror's turn. On its turn the
  // new one is drawn into the spare texture while the surface shows the last, so a software renderer
  // never waits for the new one to be finished before drawing the surface.
  const bool close = refresh > 1 && Close(now, needed);
  const auto r = static_cast<std::uint64_t>(refresh);
  if (close && (frame + static_cast<std::uint64_t>(m_RefreshPhase)) % r != 0 &&
      frame - m_Rendered.frame < r) {
    ShowReflection(*surface);
    s_InsideRendering = false;
    return;
  }
  std::shared_ptr<ks::RenderTexture> shown = m_ReflectionTexture;
  if (close) {
    if (!m_SpareTexture) m_SpareTexture = std::make_shared<ks::RenderTexture>(size, size, true);
    std::swap(m_ReflectionTexture, m_SpareTexture);
    reflection.target_texture = m_ReflectionTexture;
  }
  // Drawn a little wider when it may be shown again from a view that has moved.
  reflection.scissor_rect =
      refresh > 1 ? ScreenRect(*cam, surface->world_bounds(), texels + kReuseMargin) : needed;
  m_Rendered = now;
  m_Rendered.texture = m_ReflectionTexture.get();
  m_Rendered.drawn = reflection.scissor_rect;
  m_ReflectionTexture->seen_from = cam->projection_matrix() * cam->world_to_camera_matrix();
  if (!close) shown = m_ReflectionTexture;

  // The mirrored view flips every triangle's winding.
  const bool old_culling = ks::Camera::invert_culling;
  ks::Camera::invert_culling = true;
  ks::Transform& rt = reflection.object().transform();
  const glm::vec3 old_pos = cam->object().transform().position();
  rt.set_position(glm::vec3(reflect * glm::vec4(old_pos, 1.0f)));
  const glm::vec3 euler = cam->object().transform().euler_angles();
  rt.set_euler_angles({0.0f, euler.y, euler.z});
  reflection.render();
  rt.set_position(old_pos);
  ks::Camera::invert_culling = old_culling;

  ShowReflection(*surface, shown);
  s_InsideRendering = false;
}

bool MirrorReflection::Close(const Rendered& now, const glm::vec4& needed) const {
  const Rendered& was = m_Rendered;
  if (!was.texture || now.viewer != was.viewer || now.texture != was.texture || now.layers != was.layers ||
      now.pixel_lights != was.pixel_lights)
    return false;
  if (glm::length(now.eye - was.eye) > kReuseMove || glm::dot(now.forward, was.forward) < kReuseTurnCos)
    return false;
  // All the surface needs must have been drawn.
  const glm::vec4& d = was.drawn;
  return needed.x >= d.x && needed.y >= d.y && needed.x + needed.z <= d.x + d.z &&
         needed.y + needed.w <= d.y + d.w;
}

void MirrorReflection::ShowReflection(ks::MeshRenderer& surface,
                                      const std::shared_ptr<ks::RenderTexture>& picture) const {
  const std::shared_ptr<ks::RenderTexture>& shown = picture ? picture : m_ReflectionTexture;
  for (const std::shared_ptr<ks::Material>& m : surface.shared_materials())
    if (m && (m->shader == ks::ShaderKind::Mirror || m->texture_ptr("_ReflectionTex")))
      m->set_texture("_ReflectionTex", shown);
}

void MirrorReflection::DropReflection(ks::MeshRenderer& surface) {
  for (const std::shared_ptr<ks::Material>& m : surface.shared_materials())
    if (m && (m->shader == ks::ShaderKind::Mirror || m->texture_ptr("_ReflectionTex")))
      m->set_texture("_ReflectionTex", nullptr);
}

ks::Camera& MirrorReflection::CreateMirrorObjects(ks::Camera& current, int size) {
  if (!m_ReflectionTexture || m_OldReflectionTextureSize != size) {
    // A new texture object, not a resize: a viewer mid-frame may still be drawing the old one.
    m_ReflectionTexture = std::make_shared<ks::RenderTexture>(size, size, true);
    m_SpareTexture.reset();
    m_OldReflectionTextureSize = size;
    m_Rendered = {};
  }

  // Viewers that are gone leave their reflection camera behind; drop those first.
  std::erase_if(m_ReflectionCameras, [&](const Reflector& r) {
    if (r.viewer && r.camera) return false;
    if (ks::Camera* orphan = r.camera.get()) engine().destroy(orphan->object());
    return true;
  });
  if (ks::Camera* existing = reflection_camera_for(current)) return *existing;

  const std::string name =
      "Mirror Refl Camera id" + std::to_string(id().index) + " for " + std::to_string(current.id().index);
  ks::SceneObject& go = object().scene().create_object(name);
  // Built switched off so its camera never joins the frame's cameras: it renders only when asked.
  go.set_active(false);
  go.transform().set_position(object().transform().position());
  go.transform().set_rotation(object().transform().rotation());
  ks::Camera& camera = go.add_component<ks::Camera>();
  camera.set_enabled(false);
  // The reflection shows the world at a fraction of the screen's pixels: models' lighter stand-ins do.
  camera.coarse_meshes = true;
  go.set_active(true);
  m_ReflectionCameras.push_back({ks::Ref<ks::Camera>(&current), ks::Ref<ks::Camera>(&camera)});
  return camera;
}

void MirrorReflection::UpdateCameraModes(const ks::Camera& src, ks::Camera& dest) {
  dest.clear_flags = src.clear_flags;
  dest.background_color = src.background_color;
  // A sky clear draws the scene's sky for every camera, so the reflection shows the viewer's sky as is.
  dest.far_clip = src.far_clip;
  dest.near_clip = src.near_clip;
  dest.projection = src.projection;
  dest.field_of_view = src.field_of_view;
  dest.orthographic_size = src.orthographic_size;
  // The aspect travels in the projection matrix the reflection camera is given.
}

void MirrorReflection::on_disable() {
  if (m_ReflectionTexture) {
    if (auto* surface = object().get_component<ks::MeshRenderer>())
      for (const std::shared_ptr<ks::Material>& m : surface->shared_materials())
        if (m && m->texture_ptr("_ReflectionTex") == m_ReflectionTexture.get())
          m->set_texture("_ReflectionTex", nullptr);
    m_ReflectionTexture.reset();
  }
  m_SpareTexture.reset();
  m_Rendered = {};
  m_OldReflectionTextureSize = 0;
  for (const Reflector& r : m_ReflectionCameras)
    if (ks::Camera* c = r.camera.get()) engine().destroy(c->object());
  m_ReflectionCameras.clear();
}

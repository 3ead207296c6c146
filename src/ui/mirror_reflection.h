#pragma once
// A live planar reflection on a flat surface (water, a polished floor). The surface's object is the mirror:
// its local up axis is the plane's normal and its position a point on the plane. Each time a camera is
// about to draw the surface, a hidden reflection camera kept for that viewing camera renders the world
// mirrored in the plane into one texture shared by all viewers, and every material of the surface that
// reads "_ReflectionTex" is given that texture.
//
// Layer 4 is never drawn into a reflection: put reflecting surfaces there so they do not mirror
// themselves. While any mirror renders its reflection, every mirror (itself included) skips its update
// and keeps the texture it has.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace ks {
struct Bounds;
class Camera;
class MeshRenderer;
class RenderTexture;
class SceneObject;
}  // namespace ks

class MirrorReflection : public ks::Component {
 public:
  KS_COMPONENT(MirrorReflection)

  /// The layer a reflection never shows.
  static constexpr int kUnreflectedLayer = 4;

  /// Per-pixel lights off while the reflection renders: the renderer's per-pixel light budget is 0 for the
  /// reflection's pass (every light shaded per vertex, a cheaper pass) and back to what it was afterwards.
  /// Nothing to do without a renderer.
  bool m_DisablePixelLights = true;
  /// Width and height of the square reflection texture in pixels, times the graphics quality's mirror size;
  /// a change rebuilds it at the next render. The quality also caps how many reflections a frame renders:
  /// a mirror past the cap shows none that frame.
  int m_TextureSize = 256;
  /// How far the plane is pushed along its normal when reflecting and clipping, so objects touching the
  /// surface do not flicker in and out of their reflection.
  float m_ClipPlaneOffset = 0.07f;
  /// Layers that appear in the reflection (layer 4 never does).
  std::uint32_t m_ReflectLayers = 0xFFFFFFFFu;

  /// The part of `viewer`'s viewport where `bounds` (world space) can show, as fractions (x, y from the
  /// bottom-left, width, height), grown by `margin` on each side and kept inside the viewport; the whole
  /// viewport when it cannot tell. The reflection is drawn only there: the surface reads it nowhere else.
  [[nodiscard]] static glm::vec4 ScreenRect(const ks::Camera& viewer, const ks::Bounds& bounds, float margin);
  /// The reflection across the plane `plane` (normal xyz, distance w: points p with n.p + w = 0).
  [[nodiscard]] static glm::mat4 CalculateReflectionMatrix(const glm::vec4& plane);
  /// The plane through `pos` with normal `normal`, pushed `offset` along the normal, in the camera space
  /// of `world_to_camera`; `side_sign` -1 flips it. A normal that vanishes in camera space gives a zero
  /// normal.
  [[nodiscard]] static glm::vec4 CameraSpacePlane(const glm::mat4& world_to_camera, glm::vec3 pos,
                                                  glm::vec3 normal, float side_sign, float offset);

  /// The reflection camera kept for `viewer`, or null when it has none yet.
  [[nodiscard]] ks::Camera* reflection_camera_for(const ks::Camera& viewer) const;
  [[nodiscard]] std::size_t reflection_camera_count() const { return m_ReflectionCameras.size(); }
  /// The texture the last reflection was drawn into (null before the first render and after disabling).
  /// While the viewer holds nearly still, the surface may show the one before it for a frame.
  [[nodiscard]] const std::shared_ptr<ks::RenderTexture>& reflection_texture() const {
    return m_ReflectionTexture;
  }
  /// Whether a reflection is being rendered right now (by any mirror).
  [[nodiscard]] static bool inside_rendering();

 protected:
  void on_will_render(ks::Camera& camera) override;
  /// Frees the texture (and takes it off the surface's materials) and destroys every reflection camera.
  void on_disable() override;

 private:
  struct Reflector {
    ks::Ref<ks::Camera> viewer;
    ks::Ref<ks::Camera> camera;
  };

  ks::Camera& CreateMirrorObjects(ks::Camera& current, int size);
  /// Takes the reflection off the surface's materials for this frame (over the quality's budget).
  static void DropReflection(ks::MeshRenderer& surface);
  /// Puts `picture` (the reflection texture when null) on the surface's materials that read it.
  void ShowReflection(ks::MeshRenderer& surface,
                      const std::shared_ptr<ks::RenderTexture>& picture = nullptr) const;
  static void UpdateCameraModes(const ks::Camera& src, ks::Camera& dest);

  std::vector<Reflector> m_ReflectionCameras;
  std::shared_ptr<ks::RenderTexture> m_ReflectionTexture;
  int m_OldReflectionTextureSize = 0;
  // What the texture holds: the view it was rendered for, and when. A view close to it, within the
  // quality's refresh, is shown from it without rendering.
  struct Rendered {
    const ks::Camera* viewer = nullptr;
    const ks::RenderTexture* texture = nullptr;
    std::uint32_t layers = 0;
    int pixel_lights = 0;
    glm::vec3 eye{0.0f}, forward{0.0f};
    glm::vec4 drawn{0.0f};  // the part of the view drawn into it (scissor fractions)
    std::uint64_t frame = 0;
  };
  Rendered m_Rendered;
  // Which frames of the refresh are this mirror's (given at its first render), so mirrors take turns.
  int m_RefreshPhase = -1;
  // The last picture stands for `now` closely enough to be shown again: the same viewer, texture and
  // settings, a viewer that moved only a little, and all of the surface drawn.
  [[nodiscard]] bool Close(const Rendered& now, const glm::vec4& needed) const;
  // The other texture a new picture is drawn into while the surface shows the last one.
  std::shared_ptr<ks::RenderTexture> m_SpareTexture;
  // s_InsideRendering, the flag all mirrors share, lives in the source file.
};

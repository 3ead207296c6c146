#pragma once
// What the renderer hands a back-end: camera passes, meshes, the sky, particles and the UI's triangles.
// The GL back-end draws them; the null back-end (headless runs) draws nothing. The renderer counts the
// draw calls itself, so both report the same figures for the same scene. Internal to the render module.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include <glm/gtc/type_precision.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace ks {

class Material;
class RenderTexture;

struct DirectionalLightData {
  glm::vec3 to_light{0.0f, 1.0f, 0.0f};  // unit, toward the light
  glm::vec3 color{1.0f};                 // times intensity
};

struct PassSetup {
  const RenderTexture* target = nullptr;  // null: the frame (the screen)
  glm::ivec4 viewport{0};                 // pixels: x, y from the bottom-left, width, height
  glm::ivec4 scissor{0};                  // pixels, the part of the viewport cleared and drawn
  bool clear_color = false;
  bool clear_depth = false;
  glm::vec4 color{0.0f};
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 view_projection{1.0f};
  glm::vec3 camera_position{0.0f};
  int light_count = 0;
  /// lights[0, pixel_light_count) are shaded per pixel, the rest up to light_count per vertex.
  int pixel_light_count = 0;
  std::array<DirectionalLightData, kMaxLights> lights{};  // brightest first
  glm::vec3 ambient{0.0f};
  bool fog = false;
  glm::vec3 fog_color{0.0f};
  float fog_start = 0.0f;
  float fog_end = 0.0f;
  bool invert_culling = false;
  /// Laid over every colour the pass draws (its clear too): colour times (1 - tint.a) plus tint.rgb. What
  /// full-screen see-through panels at the bottom of the UI would have blended over the finished picture
  /// (alpha blending commutes with it), folded into the pixels as they are shaded. Zero for none.
  glm::vec4 tint{0.0f};
};

struct SkyDraw {
  const Material* material = nullptr;
  glm::mat3 camera_to_world{1.0f};
  glm::vec4 projection_terms{1.0f, 1.0f, 0.0f, 0.0f};  // P00, P11, P20, P21 of the projection
  bool sun = false;
  glm::vec3 sun_direction{0.0f, 1.0f, 0.0f};
  glm::vec3 sun_color{1.0f};
  bool clouds = true;  // false leaves the clouds out (a cheaper sky)
};

struct MeshDraw {
  const Mesh* mesh = nullptr;
  Submesh range;
  const Material* material = nullptr;
  glm::mat4 model{1.0f};
  /// A transparent Mirror material of the same renderer and submesh, without a main texture, drawn over
  /// `material` in the same draw (one pass over the pixels instead of two); null for none.
  const Material* overlay = nullptr;
};

struct ParticleVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::u8vec4 color;
};

struct ParticleDraw {
  const Material* material = nullptr;  // may be null
  bool round = true;
};

struct UiVertex {
  glm::vec2 position;  // pixels, origin top left
  glm::vec2 uv;
  glm::u8vec4 color;
};

struct UiBatch {
  const Texture* texture = nullptr;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  /// False for the null back-end.
  [[nodiscard]] virtual bool draws() const = 0;
  /// Sizes the frame (the off-screen picture every screen camera and the UI draw into) and clears it to
  /// `clear`. `screen` is the size the UI's vertices are laid out in (the frame's own when 0 x 0): a frame
  /// smaller than the screen draws the UI shrunk to fit.
  virtual void begin_frame(int width, int height, glm::vec3 clear, glm::ivec2 screen = {0, 0}) = 0;
  /// Binds the pass's target and viewport and clears what it asks for.
  virtual void begin_pass(const PassSetup& pass) = 0;
  virtual void draw_sky(const SkyDraw& sky) = 0;
  virtual void draw_mesh(const MeshDraw& draw) = 0;
  virtual void draw_particles(std::span<const ParticleVertex> vertices, const ParticleDraw& draw) = 0;
  /// Stretches what a pass drew into `source` over the whole frame (a scene drawn at a lower resolution).
  virtual void blit_to_frame(const RenderTexture& source) = 0;
  virtual void draw_ui(std::span<const UiVertex> vertices, std::span<const UiBatch> batches) = 0;
  /// Copies the frame into the window's back buffer, stretched over it when their sizes differ; nothing
  /// without a window. On a software renderer it costs as much as a pass, so it counts as drawing.
  virtual void copy_to_window() {}
  /// Shows what copy_to_window put in the window (waiting for vsync there); without one, allows one frame
  /// in flight.
  virtual void present() = 0;
  /// The last frame, rows top first. False when there is none (the null back-end).
  virtual bool read_frame(Bitmap& out) = 0;
  /// The size of the last frame; 0 x 0 when there is none.
  [[nodiscard]] virtual glm::ivec2 frame_size() const { return {0, 0}; }
  /// Rows [top, top + count) of the last frame, top first, RGBA and opaque, into `out` (count rows of
  /// frame_size().x pixels): a picture saved a band at a time. False when they are not all in the frame.
  virtual bool read_frame_rows(int top, int count, std::uint8_t* out) {
    (void)top, (void)count, (void)out;
    return false;
  }
  /// Waits until the GPU has finished everything asked of it.
  virtual void finish() = 0;
  /// Frees GPU copies of meshes and textures that were destroyed.
  virtual void release(std::span<const std::uint64_t> meshes, std::span<const std::uint64_t> textures) = 0;
};

/// The back-end of headless runs.
[[nodiscard]] std::unique_ptr<RenderDevice> make_null_device();

}  // namespace ks

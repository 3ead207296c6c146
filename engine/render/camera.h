#pragma once
// A camera renders the objects whose layer is in its culling mask into the screen or a render texture,
// after clearing it its way. Cameras render in order of depth each frame (those with a render texture
// first), then the UI is drawn over the screen.
//
// Spaces: the camera object looks along its +Z like every object, but camera space follows the GL habit
// (looking along -Z, Y up), so world_to_camera_matrix() and projection_matrix() are GL matrices that can
// be combined, overridden and handed to calculate_oblique_matrix() the usual way.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace ks {

class RenderTexture;

class Camera final : public Component {
 public:
  KS_COMPONENT(Camera)

  enum class Projection { Perspective, Orthographic };
  enum class ClearFlags { Skybox, SolidColor, DepthOnly, Nothing };

  Projection projection = Projection::Perspective;
  /// Vertical, in degrees.
  float field_of_view = 60.0f;
  /// Half the view's height in world units, for orthographic cameras.
  float orthographic_size = 5.0f;
  float near_clip = 0.3f;
  float far_clip = 1000.0f;
  /// Skybox draws RenderSettings' sky (the background colour when it has none).
  ClearFlags clear_flags = ClearFlags::Skybox;
  glm::vec4 background_color{0.19f, 0.3f, 0.47f, 1.0f};
  /// Bit n set: objects on layer n are drawn.
  std::uint32_t culling_mask = 0xFFFFFFFFu;
  /// Lower depths render first, so a higher one draws over them.
  float depth = 0.0f;
  /// The part of the target drawn into: x, y (from the bottom-left corner), width, height, as fractions.
  glm::vec4 viewport_rect{0.0f, 0.0f, 1.0f, 1.0f};
  /// The part of the viewport that is cleared and drawn, as fractions of it (x, y from the bottom-left,
  /// width, height); the rest of the target keeps what it had. Objects wholly outside it are not drawn.
  /// For a render texture of which only a part is read (a mirror's reflection, read where the mirror
  /// is on screen).
  glm::vec4 scissor_rect{0.0f, 0.0f, 1.0f, 1.0f};
  /// Null renders to the screen.
  std::shared_ptr<RenderTexture> target_texture;
  /// Draws renderers' coarse meshes where they have one (MeshRenderer::coarse_mesh): for a picture that
  /// shows them small.
  bool coarse_meshes = false;

  [[nodiscard]] bool sees_layer(int layer) const {
    return layer >= 0 && layer < 32 && ((culling_mask >> static_cast<unsigned>(layer)) & 1u) != 0;
  }

  /// World to camera space: from the object's transform, unless set.
  [[nodiscard]] glm::mat4 world_to_camera_matrix() const;
  /// Overrides the view (a mirror's reflected view) until reset.
  void set_world_to_camera_matrix(const glm::mat4& m) { custom_view_ = m; }
  void reset_world_to_camera_matrix() { custom_view_.reset(); }
  /// Camera space to clip space: from the settings above and the target's aspect, unless set.
  [[nodiscard]] glm::mat4 projection_matrix() const;
  void set_projection_matrix(const glm::mat4& m) { custom_projection_ = m; }
  void reset_projection_matrix() { custom_projection_.reset(); }

  /// This camera's projection with its near plane replaced by `clip_plane` (a, b, c, d in camera space:
  /// points with a x + b y + c z + d >= 0 are kept), the far plane tilted to keep the depth range. For
  /// mirrors and portals, so nothing behind the mirror shows in the reflection.
  [[nodiscard]] glm::mat4 calculate_oblique_matrix(const glm::vec4& clip_plane) const;

  /// The size in pixels of what it draws into (its texture, or the screen).
  [[nodiscard]] glm::ivec2 target_size() const;
  /// The viewport in pixels: x, y from the bottom-left corner, width, height (at least 1x1).
  [[nodiscard]] glm::ivec4 pixel_rect() const;
  /// Width over height of the viewport.
  [[nodiscard]] float aspect() const;

  /// A world point in pixels of the target (origin top left, y down, as input reports), and its distance
  /// in front of the camera as z (negative behind it).
  [[nodiscard]] glm::vec3 world_to_screen_point(const glm::vec3& world) const;
  struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
  };
  /// The ray from the camera through a pixel (origin top left), starting on the near plane.
  [[nodiscard]] Ray screen_point_to_ray(glm::vec2 pixel) const;

  /// Renders this camera now into its target (a reflection camera, drawn from a will_render hook). Does
  /// nothing without a renderer. Nested renders go a few levels deep, then are refused with a log line.
  void render();

  /// The first enabled camera, on an active object, tagged "MainCamera"; null when there is none.
  [[nodiscard]] static Camera* main();
  /// The camera rendering right now (during the render stage), else null.
  [[nodiscard]] static Camera* current() { return current_; }
  /// Front faces become back faces and the other way round, while set (a mirror's reflected view flips
  /// the winding). Reset when a new engine starts.
  static inline bool invert_culling = false;

  /// Live cameras (enabled, on active objects), in the order they came alive.
  [[nodiscard]] static const std::vector<Camera*>& all();

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  friend class Renderer;
  static inline Camera* current_ = nullptr;
  std::optional<glm::mat4> custom_view_;
  std::optional<glm::mat4> custom_projection_;
};

}  // namespace ks

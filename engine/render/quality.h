#pragma once
// Graphics quality levels: what the renderer spends on a frame, ordered from the cheapest to the
// richest. The renderer holds the current one (Renderer::set_quality_level) and applies it from the next
// frame on; nothing is reloaded.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ks {

struct QualityLevel {
  /// What the player sees in the settings and passes to --quality.
  std::string_view name;
  /// The 3D view is drawn at this fraction of the screen each way and stretched to fill it; the UI is drawn
  /// at the frame's size.
  float render_scale = 1.0f;
  /// Planar reflections rendered per frame; mirrors beyond it show no reflection.
  int mirror_passes = 4;
  /// Reflection textures are the mirror's own size times this.
  float mirror_size = 1.0f;
  /// Lights shaded per pixel (the rest per vertex), see Renderer::set_pixel_light_count.
  int pixel_lights = 4;
  /// Particles emitted, as a fraction of what each system asks for.
  float particles = 1.0f;
  /// Clouds in the sky (the dearest part of its shader).
  bool sky_clouds = true;
  /// A model whose bounds span less than this fraction of the view's height is drawn with its coarse mesh
  /// (MeshRenderer::coarse_mesh): that small, its fewer segments do not show, and a software renderer pays
  /// for every triangle. 0: never (reflections still ask for it, Camera::coarse_meshes).
  float coarse_below = 0.35f;
  /// A reflection whose viewer has moved only a little since it was rendered is shown again (each surface
  /// point found where that view saw it) until it is this many frames old; mirrors take turns, so two
  /// share the cost. 1: rendered every frame.
  int mirror_refresh = 2;
  /// The whole frame, UI included, is drawn at this fraction of the screen each way and stretched over it
  /// when shown: a quarter of every pixel's work at the price of softer text, for a machine too slow for
  /// anything else. The 3D view is never drawn finer than the frame. 1 for every level; a first-start pick
  /// may lower it (Renderer::set_frame_scale).
  float frame_scale = 1.0f;
};

/// The smallest share of the screen each way a render or frame scale may be (Renderer::set_render_scale,
/// set_frame_scale, --render-scale, --frame-scale).
inline constexpr float kMinQualityScale = 0.25f;

/// Every level, cheapest first.
[[nodiscard]] std::span<const QualityLevel> quality_levels();
/// The level a fresh game starts on (the game's full look).
[[nodiscard]] int default_quality_level();
/// The index of the level called `name`, letter case ignored; nullopt when there is none.
[[nodiscard]] std::optional<int> find_quality_level(std::string_view name);
/// "Low, Medium, High, Ultra": for messages.
[[nodiscard]] std::string quality_level_names();

}  // namespace ks

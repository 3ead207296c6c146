#pragma once
// The renderer: the engine's render stage. Each frame it renders every live camera in order of depth
// (cameras with a render texture first), each drawing the MeshRenderers and ParticleSystems its culling
// mask and frustum let through, opaque front to back, then transparent back to front; then it draws the UI
// of every live Canvas over the screen (by sort order, scene order within), shows the frame in the window
// and pumps the window's events into input.
//
// Back-ends: OpenGL 3.3 core (or OpenGL ES 3.0) through a window or an off-screen context without a
// display (EGL), and a null back-end for headless runs that draws nothing but counts the same draw calls.
//
//   ks::Renderer& r = ks::install_renderer(engine, {.offscreen = true, .width = 1280, .height = 720});
//   engine.frame();
//   r.screenshot("shot.png");
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "engine/render/light.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"

namespace ks {

class Camera;
class Font;
class GlContext;
class Material;
class PreparedContext;
class RenderTexture;
class RenderDevice;
class SdlInput;
class SdlWindow;
class UiPainter;
struct PassScratch;
struct PassSetup;

struct RenderOptions {
  /// No window and no GL: the null back-end.
  bool headless = false;
  /// GL without a window (EGL without a display; a hidden window when only an X display works).
  bool offscreen = false;
  /// The window's size or the off-screen picture's, in pixels.
  int width = 1280;
  int height = 720;
  bool vsync = true;
  bool fullscreen = false;
  /// An OpenGL ES 3.0 context (what phones have) instead of desktop OpenGL 3.3 core.
  bool gles = false;
  std::string title = "Kickstand";
  /// The UI's font. Without it texts are not drawn (a log line says so).
  std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  /// Where Image sprites and RawImage texture names are looked up: <dir>/<name> or <dir>/<name>.png.
  std::filesystem::path sprite_dir{};
  /// An off-screen context on its way (prepare_offscreen_context), taken when `offscreen` is set and it is
  /// of the kind `gles` asks for; let go otherwise.
  std::shared_ptr<PreparedContext> prepared{};
};

/// Starts making the off-screen OpenGL context of install_renderer({.offscreen = true, .gles = gles}) on a
/// thread of its own: a software driver takes tens of milliseconds to load and set up, time the game
/// spends meanwhile opening its saved game and building its first scene. Give it to the install in
/// RenderOptions::prepared; the renderer waits for it when it first draws or is asked for its back-end.
/// Dropped unused, it waits for the thread and frees the context.
[[nodiscard]] std::shared_ptr<PreparedContext> prepare_offscreen_context(bool gles = false);

enum class RenderBackend { Null, Offscreen, Window };

/// Figures of the last rendered frame. Times are CPU time on this thread (the GPU may still be working
/// unless finish() is called).
struct RenderStats {
  int draw_calls = 0;
  int ui_draw_calls = 0;
  int cameras = 0;
  int renderers_drawn = 0;
  int renderers_culled = 0;  // outside a frustum
  std::int64_t triangles = 0;
  double scene_ms = 0.0;    // cameras
  double ui_ms = 0.0;       // canvases
  double frame_ms = 0.0;    // both
  double present_ms = 0.0;  // showing it in the window (waits for vsync there)
  /// Wall time from the frame's start until the GPU had drawn all of it and copied it into the window,
  /// the showing (present_ms) excluded; only while set_frame_timing is on (it waits for the GPU every
  /// frame), else 0.
  double drawn_ms = 0.0;
  std::uint64_t frames = 0;
};

class Renderer final : public FrameStage {
 public:
  /// Use install_renderer().
  Renderer(Engine& engine, RenderSettings& settings, const RenderOptions& options);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// The render stage: renders the frame, presents it, pumps window events.
  void run(float dt) override;

  [[nodiscard]] RenderBackend backend() const;
  /// "OpenGL 4.5 (Core Profile) Mesa ... llvmpipe", or "null".
  [[nodiscard]] const std::string& description() const;
  [[nodiscard]] const RenderStats& stats() const { return stats_; }
  [[nodiscard]] RenderSettings& settings() { return settings_; }

  /// The per-pixel light budget, a quality setting: of the lights a pass shades (the kMaxLights brightest,
  /// brightest first), the first `count` are shaded per pixel and the rest per vertex (computed at the
  /// vertices and interpolated: the same brightness on flat faces, cheaper, softer on curved ones). 0
  /// shades every light per vertex. Clamped to 0..kMaxLights; kMaxLights by default. Read when each camera
  /// pass starts, so it may be changed between passes (a reflection lowers it for its own pass). The null
  /// back-end keeps the value and draws nothing.
  void set_pixel_light_count(int count);
  [[nodiscard]] int pixel_light_count() const { return pixel_light_count_; }

  /// Makes level `index` of quality_levels() the current one (clamped): the per-pixel light budget and the
  /// particles' share at once, the render scale from the next frame, the mirrors at their next render.
  /// Logs the change. Nothing is reloaded. The default is default_quality_level().
  void set_quality_level(int index);
  [[nodiscard]] int quality_level() const { return quality_; }
  /// The current level, with the render scale set_render_scale gave it.
  [[nodiscard]] const QualityLevel& quality() const { return current_; }
  /// Draws the 3D view at `scale` (kMinQualityScale..1) of the screen in place of the level's own scale,
  /// until the next set_quality_level: a step below the cheapest level for a machine too slow even for that.
  void set_render_scale(float scale);
  /// Draws the whole frame, UI included, at `scale` (kMinQualityScale..1) of the screen each way, stretched
  /// when shown, until the next set_quality_level: the last step for a machine too slow for a smaller 3D
  /// view alone. Screenshots and render_to_image still come at the screen's size.
  void set_frame_scale(float scale);

  /// Waits for the GPU at the end of every frame and records how long the frame took to draw
  /// (RenderStats::drawn_ms). For measuring a few frames: it takes away the overlap of CPU and GPU.
  void set_frame_timing(bool on) { frame_timing_ = on; }

  /// Writes the last rendered frame as a PNG. False with `error` filled (and a log line) when there is
  /// none (the null back-end, no frame yet) or the file cannot be written.
  bool screenshot(const std::filesystem::path& file, std::string* error = nullptr);
  /// Renders the scene and UI now at `width` x `height` and returns the picture (rows top first). The
  /// app's screen size reads as that size during the call. Empty with the null back-end. Call between
  /// frames.
  [[nodiscard]] Bitmap render_to_image(int width, int height);
  /// Renders one camera now into its target (Camera::render).
  void render_camera(Camera& camera);
  /// Waits for the GPU to finish the frame (benchmarks).
  void finish();

  /// Makes `texture` the sprite called `name`, in place of any file of that name (art the game draws in
  /// code). A null texture forgets the name, so the sprite folder is asked again.
  void add_sprite(std::string name, std::shared_ptr<Texture> texture);
  /// The same, made by `make` the first time the sprite is asked for (art that costs time to draw, so a
  /// start does not wait for sprites its first screens never show).
  void add_sprite_maker(std::string name, std::function<std::shared_ptr<Texture>()> make);
  /// The sprite texture called `name` (added, or loaded once from the sprite folder), or null.
  [[nodiscard]] Texture* sprite(std::string_view name);

 private:
  /// Picks the back-end (see install_renderer), from the context made ahead when there is one.
  void open_backend(const RenderOptions& options, std::shared_ptr<PreparedContext> prepared);
  /// Opens the back-end now if a context made ahead is still pending.
  void settle();
  void render_frame();
  // A camera pass, in the order it runs: cull the renderers by the (scissored) frustum, call their
  // will-render hooks (mirrors render their reflections there), gather what is drawn into sorted lists,
  // set the pass up (target, clears, lights), then draw the opaque lists, the sky and the see-through.
  struct PassView;
  void render_pass(Camera& camera);
  void cull(const Camera& camera, const PassView& view, PassScratch& scratch);
  void call_render_hooks(Camera& camera, PassScratch& scratch);
  void gather(const Camera& camera, const PassView& view, PassScratch& scratch);
  PassSetup setup_pass(const Camera& camera, const PassView& view, int level, const Material*& sky);
  void pick_lights(PassSetup& pass) const;
  void draw_opaque(const PassScratch& scratch);
  void draw_sky(const Camera& camera, const PassView& view, const PassSetup& pass, const Material& sky);
  void draw_transparent(const PassView& view, PassScratch& scratch);
  void draw_ui();
  void drain_releases();

  Engine& engine_;
  RenderSettings& settings_;
  RenderOptions options_;
  RenderBackend backend_ = RenderBackend::Null;
  std::string description_ = "null";
  std::unique_ptr<GlContext> context_;
  std::shared_ptr<PreparedContext> pending_;  // taken over at settle()
  SdlWindow* window_ = nullptr;               // the context, when it is a visible window
  std::unique_ptr<SdlInput> window_input_;
  std::unique_ptr<RenderDevice> device_;
  std::unique_ptr<Font> font_;
  std::unique_ptr<UiPainter> painter_;
  std::vector<std::unique_ptr<PassScratch>> scratch_;
  std::vector<std::pair<Camera*, std::size_t>> cameras_;  // with the order they came alive in
  std::vector<Ref<Camera>> camera_refs_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::shared_ptr<Texture>, NameHash, std::equal_to<>> sprites_;
  std::unordered_map<std::string, std::function<std::shared_ptr<Texture>()>, NameHash, std::equal_to<>>
      sprite_makers_;
  RenderStats stats_;
  RenderStats building_;
  bool have_frame_ = false;
  bool first_frame_logged_ = false;
  bool nesting_logged_ = false;
  int pass_depth_ = 0;
  int pixel_light_count_ = kMaxLights;
  int quality_ = default_quality_level();
  QualityLevel current_ = quality_levels()[static_cast<std::size_t>(default_quality_level())];
  bool frame_timing_ = false;
  // Screen cameras draw here when the quality's render scale is below 1; it is stretched over the frame
  // before the UI.
  std::shared_ptr<RenderTexture> scene_target_;
  bool scaling_ = false;
  bool scene_drawn_ = false;
  // The frame's size over the screen's while the screen's cameras draw (1 outside a frame), and the screen
  // the last frame was drawn for.
  float frame_scale_ = 1.0f;
  glm::ivec2 screen_size_{0};
  // What the UI lays over the screen's cameras this frame (UiPainter::screen_tint); zero outside a frame.
  glm::vec4 frame_tint_{0.0f};
};

/// Adds RenderSettings and the Renderer to `engine` as services and makes it the render stage. The
/// back-end is picked from the options and what the machine offers: a window, else off-screen GL, else
/// the null back-end, each step logged. Sets the app's screen size. A second call returns the first
/// renderer.
Renderer& install_renderer(Engine& engine, const RenderOptions& options);

}  // namespace ks

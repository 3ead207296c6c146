#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/app/app.h"
#include "engine/core/component.h"
#include "engine/input/sdl_input.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/png_writer.h"
#include "engine/render/quality.h"
#include "engine/render/render_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/sdl_window.h"
#include "engine/render/ui_painter.h"

namespace ks {

namespace {

// Reflection cameras render from will_render hooks; a mirror seen in a mirror stops here.
constexpr int kMaxNesting = 4;

using SteadyTime = std::chrono::steady_clock;
double ms_since(SteadyTime::time_point t) {
  return std::chrono::duration<double, std::milli>(SteadyTime::now() - t).count();
}

// A render or frame scale kept in its range; nonsense (NaN, infinity) is the whole screen.
float screen_share(float scale) {
  return std::isfinite(scale) ? std::clamp(scale, kMinQualityScale, 1.0f) : 1.0f;
}

// A picture `scale` the size of a `width` x `height` screen each way, at least a pixel.
glm::ivec2 scaled_size(int width, int height, float scale) {
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)))};
}

struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  [[nodiscard]] bool touches(const Bounds& b) const {
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      const glm::vec3 far_corner(n.x >= 0.0f ? b.max.x : b.min.x, n.y >= 0.0f ? b.max.y : b.min.y,
                                 n.z >= 0.0f ? b.max.z : b.min.z);
      if (glm::dot(n, far_corner) + p.w < 0.0f) return false;
    }
    return true;
  }
};

}  // namespace

/// What one camera pass collects; one per nesting level so a reflection rendered from a hook does not
/// clobber the pass that called it.
struct PassScratch {
  struct Item {
    const Mesh* mesh = nullptr;
    Submesh range;
    const Material* material = nullptr;
    const Material* overlay = nullptr;  // a mirror pass drawn with it (MeshDraw::overlay)
    const ParticleSystem* particles = nullptr;
    glm::mat4 model{1.0f};
    float depth = 0.0f;
    std::uint32_t order = 0;    // when it was gathered: ties keep it (std::stable_sort would allocate)
    bool reads_target = false;  // samples a texture a camera draws into (a mirror's reflection)
  };
  std::vector<Ref<MeshRenderer>> visible;
  std::vector<Ref<Component>> hooks;
  std::vector<Item> opaque;
  std::vector<Item> transparent;
  std::vector<ParticleVertex> particle_vertices;
};

/// A camera's matrices for one pass, and the part of its viewport it draws (Camera::scissor_rect).
struct Renderer::PassView {
  explicit PassView(const Camera& cam);
  glm::mat4 view, projection, view_projection, camera_to_world;
  glm::vec3 eye;
  glm::vec2 s0{0.0f}, s1{1.0f};  // the scissor's corners, as fractions of the viewport
  bool scissored = false;        // less than the whole viewport
  bool nothing = false;          // an empty rectangle: nothing is drawn
  // The fraction of the view's height `b` spans at `depth` in front of the camera (its bounding sphere).
  [[nodiscard]] float screen_span(const Bounds& b, float depth) const {
    const float radius = glm::length(b.max - b.min) * 0.5f;
    const bool perspective = projection[2][3] != 0.0f;
    return radius * std::abs(projection[1][1]) / (perspective ? std::max(depth, 1e-3f) : 1.0f);
  }
};

Renderer::Renderer(Engine& engine, RenderSettings& settings, const RenderOptions& options)
    : engine_(engine), settings_(settings), options_(options) {
  Log& log = engine.log();
  options_.prepared.reset();  // kept in pending_ until it is taken, and never past that
  if (!options.headless && options.offscreen && options.prepared && options.prepared->gles() == options.gles)
    pending_ = options.prepared;
  else
    open_backend(options, nullptr);

  font_ = std::make_unique<Font>();
  font_->load(options.font, log);
  painter_ = std::make_unique<UiPainter>(*font_, [this](std::string_view name) { return sprite(name); });

  if (window_) {
    const glm::ivec2 size = window_->drawable_size();
    engine.app().set_screen_size(size.x, size.y);
    window_input_ = std::make_unique<SdlInput>(engine, window_->handle());
    window_input_->on_toggle_fullscreen = [this] { window_->toggle_fullscreen(); };
  } else {
    engine.app().set_screen_size(options.width, options.height);
  }
}

void Renderer::open_backend(const RenderOptions& options, std::shared_ptr<PreparedContext> prepared) {
  Log& log = engine_.log();
  const auto adopt = [&](std::unique_ptr<GlContext> context, RenderBackend backend) {
    if (!context) return false;
    auto device = create_gl_device(*context, log, &description_);
    if (!device) return false;
    context_ = std::move(context);
    device_ = std::move(device);
    backend_ = backend;
    return true;
  };
  if (!options.headless) {
    WindowOptions w{.width = options.width,
                    .height = options.height,
                    .vsync = options.vsync,
                    .fullscreen = options.fullscreen,
                    .gles = options.gles,
                    .hidden = false,
                    .title = options.title};
    if (!options.offscreen) {
      auto window = SdlWindow::open(w, log);
      SdlWindow* raw = window.get();
      if (adopt(std::move(window), RenderBackend::Window))
        window_ = raw;
      else
        log.info("renderer: no window could be opened; rendering off screen instead");
    }
    if (!device_)
      adopt(prepared ? prepared->take(log) : create_egl_context(options.gles, log), RenderBackend::Offscreen);
    const char* display = std::getenv("DISPLAY");
    const bool has_display = display && *display;
    if (!device_ && has_display) {
      w.hidden = true;
      adopt(SdlWindow::open(w, log), RenderBackend::Offscreen);
    }
    if (!device_) {
      log.error(fmt::format("renderer: no OpenGL context could be made (EGL failed{}); nothing will be drawn",
                            has_display ? " and so did the X display" : ", and DISPLAY is not set"));
    }
  }
  if (device_) {
    log.info(fmt::format("renderer: {}", description_));
    auto& releases = detail::gpu_releases();
    releases = {};
    releases.collecting = true;
  } else {
    device_ = make_null_device();
    backend_ = RenderBackend::Null;
    description_ = "null";
  }
}

void Renderer::settle() {
  if (pending_) open_backend(options_, std::move(pending_));
}

RenderBackend Renderer::backend() const {
  // Asked before the first frame, the answer waits for the context made ahead.
  const_cast<Renderer*>(this)->settle();
  return backend_;
}

const std::string& Renderer::description() const {
  const_cast<Renderer*>(this)->settle();
  return description_;
}

std::shared_ptr<PreparedContext> prepare_offscreen_context(bool gles) {
  return std::make_shared<PreparedContext>(gles);
}

Renderer::~Renderer() {
  // The device frees everything it holds; textures that outlive it have nothing left to free.
  detail::gpu_releases() = {};
  painter_.reset();
  sprites_.clear();
  sprite_makers_.clear();
  font_.reset();
  device_.reset();
  window_input_.reset();
  context_.reset();
  if (Camera::current_) Camera::current_ = nullptr;
}

void Renderer::run(float /*dt*/) {
  const auto start = SteadyTime::now();
  render_frame();
  device_->copy_to_window();
  if (frame_timing_) {
    device_->finish();
    stats_.drawn_ms = ms_since(start);
  }
  const auto t = SteadyTime::now();
  device_->present();
  stats_.present_ms = ms_since(t);
  // Start-up is measured up to this line (the benchmarks read it from the trace).
  if (have_frame_ && !first_frame_logged_) {
    first_frame_logged_ = true;
    engine_.log().info(fmt::format("renderer: first frame drawn ({})", description()));
  }
  if (window_input_) window_input_->pump();
}

void Renderer::drain_releases() {
  auto& r = detail::gpu_releases();
  if (r.meshes.empty() && r.textures.empty()) return;
  device_->release(r.meshes, r.textures);
  r.meshes.clear();
  r.textures.clear();
}

void Renderer::render_frame() {
  settle();
  const auto start = SteadyTime::now();
  drain_releases();
  building_ = RenderStats{};
  ++MeshRenderer::frames_rendered_;
  const App& app = engine_.app();
  const int width = app.screen_width(), height = app.screen_height();
  font_->begin_frame();
  // The UI is laid out first: full-screen panels at its bottom tint the view as it is drawn, and one that is
  // opaque hides it, so the screen's cameras are not drawn at all.
  const auto ui_start = SteadyTime::now();
  painter_->build(engine_, width, height);
  const double ui_build_ms = ms_since(ui_start);
  frame_tint_ = painter_->screen_tint();
  const bool covered = frame_tint_.a >= 1.0f;
  // The slowest rung draws the whole frame smaller; showing it stretches it over the screen.
  frame_scale_ = device_->draws() ? quality().frame_scale : 1.0f;
  const glm::ivec2 frame = scaled_size(width, height, frame_scale_);
  device_->begin_frame(frame.x, frame.y, glm::vec3(frame_tint_), {width, height});
  screen_size_ = {width, height};

  // Cameras drawing into textures go first, so the screen's cameras can show what they drew.
  // Equal cameras keep the order they came alive in; sorted by index, not std::stable_sort, which
  // allocates a buffer every frame.
  cameras_.clear();
  for (Camera* c : Camera::all()) cameras_.emplace_back(c, cameras_.size());
  std::sort(cameras_.begin(), cameras_.end(), [](const auto& a, const auto& b) {
    const bool ta = a.first->target_texture != nullptr, tb = b.first->target_texture != nullptr;
    if (ta != tb) return ta;
    if (a.first->depth != b.first->depth) return a.first->depth < b.first->depth;
    return a.second < b.second;
  });
  std::vector<Ref<Camera>>& order = camera_refs_;
  order.clear();
  for (const auto& entry : cameras_) order.emplace_back(entry.first);
  // A render scale below the frame's draws the screen's cameras into a smaller picture, stretched over the
  // frame; at the frame's scale they draw straight into it.
  const float scale = quality().render_scale;
  scaling_ = scale < frame_scale_ && device_->draws();
  scene_drawn_ = false;
  if (scaling_) {
    const glm::ivec2 size = scaled_size(width, height, scale);
    if (!scene_target_)
      scene_target_ = std::make_shared<RenderTexture>(size.x, size.y, true);
    else if (scene_target_->width() != size.x || scene_target_->height() != size.y)
      scene_target_->resize(size.x, size.y);
  }
  for (const Ref<Camera>& ref : order)
    if (Camera* c = ref.get(); c && c->is_active_and_enabled() && !(covered && !c->target_texture))
      render_pass(*c);
  if (scaling_ && scene_drawn_) device_->blit_to_frame(*scene_target_);
  scaling_ = false;
  frame_scale_ = 1.0f;
  frame_tint_ = glm::vec4(0.0f);
  const auto scene_done = SteadyTime::now();

  draw_ui();
  building_.ui_ms = ui_build_ms + ms_since(scene_done);
  building_.scene_ms = std::chrono::duration<double, std::milli>(scene_done - start).count();
  building_.frame_ms = ms_since(start);
  building_.frames = stats_.frames + 1;
  stats_ = building_;
  have_frame_ = device_->draws();
}

void Renderer::render_camera(Camera& camera) {
  // A switched-off camera may still be rendered by hand (a reflection camera is kept off on purpose, so
  // the frame does not render it on its own).
  if (camera.object().destroy_pending()) return;
  settle();
  render_pass(camera);
}

void Renderer::render_pass(Camera& cam) {
  if (pass_depth_ >= kMaxNesting) {
    if (!nesting_logged_) {
      engine_.log().error(
          fmt::format("renderer: cameras nested more than {} deep; the inner ones are skipped", kMaxNesting));
      nesting_logged_ = true;
    }
    return;
  }
  const int level = pass_depth_++;
  while (scratch_.size() <= static_cast<std::size_t>(level))
    scratch_.push_back(std::make_unique<PassScratch>());
  PassScratch& s = *scratch_[static_cast<std::size_t>(level)];
  Camera* previous = Camera::current_;
  Camera::current_ = &cam;
  ++building_.cameras;

  const PassView v(cam);
  cull(cam, v, s);
  // Hooks first: a mirror renders its reflection camera from here, before this pass binds anything.
  call_render_hooks(cam, s);
  Camera::current_ = &cam;
  gather(cam, v, s);

  const Material* sky = nullptr;
  const PassSetup pass = setup_pass(cam, v, level, sky);
  device_->begin_pass(pass);
  draw_opaque(s);
  // The sky fills what the opaque objects left, before anything see-through is laid over it.
  if (sky) draw_sky(cam, v, pass, *sky);
  draw_transparent(v, s);

  Camera::current_ = previous;
  --pass_depth_;
}

Renderer::PassView::PassView(const Camera& cam)
    : view(cam.world_to_camera_matrix()),
      projection(cam.projection_matrix()),
      view_projection(projection * view),
      camera_to_world(glm::inverse(view)),
      eye(camera_to_world[3]) {
  // A scissor narrows what is drawn to part of the view, and the frustum objects are culled by with it:
  // the sub-rectangle's clip space stretched over the whole of it.
  const glm::vec4 sr = glm::clamp(cam.scissor_rect, glm::vec4(0.0f), glm::vec4(1.0f));
  s0 = {sr.x, sr.y};
  s1 = {std::min(sr.x + sr.z, 1.0f), std::min(sr.y + sr.w, 1.0f)};
  scissored = s0.x > 0.0f || s0.y > 0.0f || s1.x < 1.0f || s1.y < 1.0f;
  nothing = s1.x <= s0.x || s1.y <= s0.y;
}

void Renderer::cull(const Camera& cam, const PassView& v, PassScratch& s) {
  glm::mat4 crop(1.0f);
  if (v.scissored && !v.nothing) {
    crop[0][0] = 1.0f / (v.s1.x - v.s0.x);
    crop[1][1] = 1.0f / (v.s1.y - v.s0.y);
    crop[3][0] = -(v.s0.x + v.s1.x - 1.0f) / (v.s1.x - v.s0.x);
    crop[3][1] = -(v.s0.y + v.s1.y - 1.0f) / (v.s1.y - v.s0.y);
  }
  const Frustum frustum(crop * v.view_projection);
  s.visible.clear();
  const Transform::ReadScope reading;  // culling moves nothing
  for (MeshRenderer* r : MeshRenderer::all()) {
    if (v.nothing) break;
    if (!r->mesh || r->materials_.empty() || !cam.sees_layer(r->object().layer())) continue;
    if (!frustum.touches(r->world_bounds())) {
      ++building_.renderers_culled;
      continue;
    }
    s.visible.emplace_back(r);
  }
}

void Renderer::call_render_hooks(Camera& cam, PassScratch& s) {
  for (const Ref<MeshRenderer>& ref : s.visible) {
    MeshRenderer* r = ref.get();
    if (!r || !r->is_active_and_enabled()) continue;
    SceneObject& o = r->object();
    s.hooks.clear();
    for (std::size_t i = 0; i < o.component_count(); ++i) s.hooks.emplace_back(&o.component(i));
    for (const Ref<Component>& h : s.hooks)
      if (Component* c = h.get(); c && c->is_active_and_enabled()) HookCaller::will_render(*c, cam);
  }
}

void Renderer::gather(const Camera& cam, const PassView& v, PassScratch& s) {
  const std::uint64_t frame = MeshRenderer::frames_rendered_;
  s.opaque.clear();
  s.transparent.clear();
  std::optional<Transform::ReadScope> reading(std::in_place);
  for (const Ref<MeshRenderer>& ref : s.visible) {
    MeshRenderer* r = ref.get();
    if (!r || !r->is_active_and_enabled() || !r->mesh) continue;
    const glm::mat4 model = r->object().transform().world_matrix();
    const glm::vec3 centre = glm::vec3(model * glm::vec4(r->mesh->bounds().center(), 1.0f));
    const float depth = -(v.view * glm::vec4(centre, 1.0f)).z;
    bool drawn = false;
    const std::size_t own_opaque = s.opaque.size();
    const Mesh* mesh = r->mesh.get();
    if (r->coarse_mesh && r->coarse_mesh->submesh_count() == mesh->submesh_count() &&
        (cam.coarse_meshes || v.screen_span(r->world_bounds(), depth) < quality().coarse_below))
      mesh = r->coarse_mesh.get();
    for (std::size_t i = 0; i < r->materials_.size(); ++i) {
      const Material* m = r->materials_[i].get();
      if (!m || m->shader == ShaderKind::Sky) continue;
      // A mirror without a reflection this frame (the quality's budget, or switched off) lays nothing over
      // its surface.
      if (m->shader == ShaderKind::Mirror && !m->texture_ptr("_ReflectionTex")) continue;
      const Submesh range = mesh->submesh(i);
      // A see-through mirror pass over an opaque surface of this renderer is drawn with it: the same
      // picture, but the pixels are shaded once and nothing else can slip between the two.
      if (m->shader == ShaderKind::Mirror && m->blend == BlendMode::Transparent && !m->main_texture) {
        const auto base = std::find_if(s.opaque.begin() + static_cast<std::ptrdiff_t>(own_opaque),
                                       s.opaque.end(), [&](const PassScratch::Item& it) {
                                         return !it.overlay && it.material->shader != ShaderKind::Mirror &&
                                                it.material->double_sided == m->double_sided &&
                                                it.range.first == range.first &&
                                                it.range.count == range.count;
                                       });
        if (base != s.opaque.end()) {
          base->overlay = m;
          continue;
        }
      }
      auto& list = m->blend == BlendMode::Transparent ? s.transparent : s.opaque;
      list.push_back(
          {mesh, range, m, nullptr, nullptr, model, depth, static_cast<std::uint32_t>(list.size())});
      drawn = true;
    }
    if (drawn) {
      r->visible_frame_ = frame;
      ++building_.renderers_drawn;
    }
  }
  reading.reset();
  for (const ParticleSystem* p : ParticleSystem::all()) {
    if (p->particles().empty() || !cam.sees_layer(p->object().layer())) continue;
    const glm::vec3 at = p->object().transform().position();
    PassScratch::Item item;
    item.particles = p;
    item.depth = -(v.view * glm::vec4(at, 1.0f)).z;
    item.order = static_cast<std::uint32_t>(s.transparent.size());
    s.transparent.push_back(item);
  }
  // Surfaces that read what another camera drew go after the rest: a software renderer must finish that
  // picture before they can be drawn, and draws queued meanwhile overlap the wait. They also come out of
  // it behind more of what stands on them, so fewer of their pixels are shaded for nothing.
  for (auto& item : s.opaque) {
    const auto target = [](const Texture* t) { return t && t->is_render_texture(); };
    item.reads_target = target(item.material->main_texture.get()) ||
                        target(item.material->texture_ptr("_ReflectionTex")) ||
                        (item.overlay && target(item.overlay->texture_ptr("_ReflectionTex")));
  }
  std::sort(s.opaque.begin(), s.opaque.end(), [](const auto& a, const auto& b) {
    return a.reads_target != b.reads_target ? b.reads_target : a.depth < b.depth;
  });
  std::sort(s.transparent.begin(), s.transparent.end(), [](const auto& a, const auto& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
  });
}

PassSetup Renderer::setup_pass(const Camera& cam, const PassView& v, int level, const Material*& sky) {
  PassSetup pass;
  pass.target = cam.target_texture.get();
  pass.viewport = cam.pixel_rect();
  if (!pass.target && level == 0 && (scaling_ || frame_scale_ < 1.0f)) {
    const float scale = scaling_ ? quality().render_scale : frame_scale_;
    const glm::vec4 vp = glm::vec4(pass.viewport) * scale;
    pass.viewport = {static_cast<int>(vp.x), static_cast<int>(vp.y),
                     std::max(1, static_cast<int>(std::lround(vp.z))),
                     std::max(1, static_cast<int>(std::lround(vp.w)))};
    if (scaling_) {
      pass.target = scene_target_.get();
      scene_drawn_ = true;
    }
  }
  pass.scissor = pass.viewport;
  if (v.scissored) {
    // Whole pixels that cover the rectangle; an empty one draws nothing but stays a valid box.
    const glm::vec4 vp(pass.viewport);
    const int x0 = static_cast<int>(std::floor(vp.x + v.s0.x * vp.z));
    const int y0 = static_cast<int>(std::floor(vp.y + v.s0.y * vp.w));
    const int x1 = static_cast<int>(std::ceil(vp.x + v.s1.x * vp.z));
    const int y1 = static_cast<int>(std::ceil(vp.y + v.s1.y * vp.w));
    pass.scissor = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  pass.view = v.view;
  pass.projection = v.projection;
  pass.view_projection = v.view_projection;
  pass.camera_position = v.eye;
  pass.invert_culling = Camera::invert_culling;
  sky = nullptr;
  switch (cam.clear_flags) {
    case Camera::ClearFlags::Skybox:
      sky =
          settings_.skybox && settings_.skybox->shader == ShaderKind::Sky ? settings_.skybox.get() : nullptr;
      pass.clear_color = sky == nullptr;
      pass.clear_depth = true;
      break;
    case Camera::ClearFlags::SolidColor:
      pass.clear_color = true;
      pass.clear_depth = true;
      break;
    case Camera::ClearFlags::DepthOnly:
      pass.clear_depth = true;
      break;
    case Camera::ClearFlags::Nothing:
      break;
  }
  pass.color = cam.background_color;
  if (!cam.target_texture) pass.tint = frame_tint_;
  pick_lights(pass);
  pass.ambient = settings_.ambient_color;
  pass.fog = settings_.fog;
  pass.fog_color = settings_.fog_color;
  pass.fog_start = settings_.fog_start;
  pass.fog_end = settings_.fog_end;
  return pass;
}

void Renderer::pick_lights(PassSetup& pass) const {
  // The brightest lights take the slots, brightest first, so the per-pixel budget goes to the lights that
  // show most. Equal ones keep the order they came alive in, so the choice holds still from frame to frame.
  std::array<const Light*, kMaxLights> ranked{};
  std::array<float, kMaxLights> rank{};
  int ranked_count = 0;
  for (const Light* l : Light::all()) {
    const float b = l->brightness();
    int at = ranked_count;
    while (at > 0 && rank[static_cast<std::size_t>(at - 1)] < b) --at;
    if (at >= kMaxLights) continue;
    for (int i = std::min(ranked_count, kMaxLights - 1); i > at; --i) {
      ranked[static_cast<std::size_t>(i)] = ranked[static_cast<std::size_t>(i - 1)];
      rank[static_cast<std::size_t>(i)] = rank[static_cast<std::size_t>(i - 1)];
    }
    ranked[static_cast<std::size_t>(at)] = l;
    rank[static_cast<std::size_t>(at)] = b;
    ranked_count = std::min(ranked_count + 1, kMaxLights);
  }
  for (int i = 0; i < ranked_count; ++i) {
    const Light& l = *ranked[static_cast<std::size_t>(i)];
    auto& d = pass.lights[static_cast<std::size_t>(pass.light_count++)];
    d.to_light = -glm::normalize(l.direction());
    d.color = l.color * std::max(l.intensity, 0.0f);
  }
  pass.pixel_light_count = std::min(pixel_light_count_, pass.light_count);
}

void Renderer::draw_opaque(const PassScratch& s) {
  for (const auto& item : s.opaque) {
    device_->draw_mesh({item.mesh, item.range, item.material, item.model, item.overlay});
    ++building_.draw_calls;
    building_.triangles += item.range.count / 3;
  }
}

void Renderer::draw_sky(const Camera& cam, const PassView& v, const PassSetup& pass, const Material& sky) {
  SkyDraw d;
  d.material = &sky;
  d.camera_to_world = glm::inverse(glm::mat3(v.view));
  // An orthographic camera still sees the sky as a perspective one would.
  const glm::mat4 p = cam.projection == Camera::Projection::Orthographic && !cam.custom_projection_
                          ? glm::perspective(glm::radians(60.0f), cam.aspect(), 0.3f, 1000.0f)
                          : v.projection;
  d.projection_terms = {p[0][0], p[1][1], p[2][0], p[2][1]};
  d.clouds = quality().sky_clouds;
  if (pass.light_count > 0) {
    d.sun = true;
    d.sun_direction = pass.lights[0].to_light;
    d.sun_color = pass.lights[0].color;
  }
  device_->draw_sky(d);
  ++building_.draw_calls;
}

void Renderer::draw_transparent(const PassView& v, PassScratch& s) {
  const glm::vec3 right = glm::normalize(glm::vec3(v.camera_to_world[0]));
  const glm::vec3 up = glm::normalize(glm::vec3(v.camera_to_world[1]));
  for (const auto& item : s.transparent) {
    if (!item.particles) {
      device_->draw_mesh({item.mesh, item.range, item.material, item.model});
      ++building_.draw_calls;
      building_.triangles += item.range.count / 3;
      continue;
    }
    const ParticleSystem& p = *item.particles;
    const glm::mat4 local = p.world_space ? glm::mat4(1.0f) : p.object().transform().world_matrix();
    s.particle_vertices.clear();
    for (const ParticleSystem::Particle& q : p.particles()) {
      const float t = std::clamp(q.age / q.lifetime, 0.0f, 1.0f);
      const glm::vec4 c = glm::clamp(q.color * glm::mix(glm::vec4(1.0f), p.end_color, t), 0.0f, 1.0f);
      const glm::u8vec4 color(glm::round(c * 255.0f));
      const float half = 0.5f * q.size * glm::mix(1.0f, p.end_size, t);
      const float cs = std::cos(q.rotation), sn = std::sin(q.rotation);
      const glm::vec3 ax = (right * cs + up * sn) * half, ay = (up * cs - right * sn) * half;
      const glm::vec3 at = glm::vec3(local * glm::vec4(q.position, 1.0f));
      const ParticleVertex v0{at - ax - ay, {0, 0}, color}, v1{at + ax - ay, {1, 0}, color};
      const ParticleVertex v2{at + ax + ay, {1, 1}, color}, v3{at - ax + ay, {0, 1}, color};
      s.particle_vertices.insert(s.particle_vertices.end(), {v0, v1, v2, v0, v2, v3});
    }
    device_->draw_particles(s.particle_vertices, {p.material.get(), p.round});
    ++building_.draw_calls;
    building_.triangles += static_cast<std::int64_t>(s.particle_vertices.size() / 3);
  }
}

void Renderer::draw_ui() {
  device_->draw_ui(painter_->vertices(), painter_->batches());
  const int batches = static_cast<int>(painter_->batches().size());
  building_.ui_draw_calls = batches;
  building_.draw_calls += batches;
  building_.triangles += static_cast<std::int64_t>(painter_->vertices().size() / 3);
}

bool Renderer::screenshot(const std::filesystem::path& file, std::string* error) {
  const auto fail = [&](std::string why) {
    engine_.log().error(fmt::format("renderer: screenshot {} not written: {}", file.string(), why));
    if (error) *error = std::move(why);
    return false;
  };
  settle();
  if (!device_->draws()) return fail("the headless renderer draws no pixels");
  if (!have_frame_) return fail("no frame has been rendered yet");
  // Read and encoded a band of rows at a time: the picture is never held whole at the screen's size.
  const glm::ivec2 frame = device_->frame_size();
  if (frame.x <= 0 || frame.y <= 0) return fail("the frame could not be read back");
  PngRows rows = [this](int top, int count, std::uint8_t* out) {
    return device_->read_frame_rows(top, count, out);
  };
  // A frame drawn smaller than the screen is saved as the screen shows it: read whole (it is the smaller
  // picture), stretched a band at a time.
  glm::ivec2 size = frame;
  Bitmap small;
  if (screen_size_.x > frame.x || screen_size_.y > frame.y) {
    if (!device_->read_frame(small)) return fail("the frame could not be read back");
    size = screen_size_;
    rows = [&small, size](int top, int count, std::uint8_t* out) {
      resample_linear(small.rgba, small.width, small.height, 4, size.x, size.y, top, count, out);
      return true;
    };
  }
  if (std::string why; !write_png(file, size.x, size.y, rows, &why)) return fail(why);
  engine_.log().info(fmt::format("renderer: screenshot {} ({}x{})", file.string(), size.x, size.y));
  return true;
}

Bitmap Renderer::render_to_image(int width, int height) {
  App& app = engine_.app();
  const int old_w = app.screen_width(), old_h = app.screen_height();
  app.set_screen_size(width, height);
  render_frame();
  Bitmap b;
  if (device_->draws() && device_->read_frame(b) && (b.width < width || b.height < height)) {
    Bitmap shown(width, height);
    resample_linear(b.rgba, b.width, b.height, 4, width, height, 0, height, shown.rgba.data());
    b = std::move(shown);
  }
  app.set_screen_size(old_w, old_h);
  return b;
}

void Renderer::finish() {
  settle();
  device_->finish();
}

void Renderer::set_pixel_light_count(int count) { pixel_light_count_ = std::clamp(count, 0, kMaxLights); }

void Renderer::set_quality_level(int index) {
  const int last = static_cast<int>(quality_levels().size()) - 1;
  quality_ = std::clamp(index, 0, last);
  current_ = quality_levels()[static_cast<std::size_t>(quality_)];
  const QualityLevel& q = current_;
  set_pixel_light_count(q.pixel_lights);
  ParticleSystem::quality_scale = q.particles;
  engine_.log().info(fmt::format("renderer: quality {}", q.name));
}

void Renderer::set_frame_scale(float scale) {
  const float s = screen_share(scale);
  if (s == current_.frame_scale) return;
  current_.frame_scale = s;
  engine_.log().info(
      fmt::format("renderer: quality {} with the whole frame at {:.2f} of the screen", current_.name, s));
}

void Renderer::set_render_scale(float scale) {
  const float s = screen_share(scale);
  if (s == current_.render_scale) return;
  current_.render_scale = s;
  engine_.log().info(fmt::format("renderer: quality {} at {:.2f} of the screen", current_.name, s));
}

void Renderer::add_sprite(std::string name, std::shared_ptr<Texture> texture) {
  sprite_makers_.erase(name);
  if (!texture) {
    sprites_.erase(name);
    return;
  }
  sprites_.insert_or_assign(std::move(name), std::move(texture));
}

void Renderer::add_sprite_maker(std::string name, std::function<std::shared_ptr<Texture>()> make) {
  sprites_.erase(name);
  if (!make) {
    sprite_makers_.erase(name);
    return;
  }
  sprite_makers_.insert_or_assign(std::move(name), std::move(make));
}

Texture* Renderer::sprite(std::string_view name) {
  if (name.empty()) return nullptr;
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second.get();
  if (auto m = sprite_makers_.find(name); m != sprite_makers_.end()) {
    std::shared_ptr<Texture> made = m->second();
    sprite_makers_.erase(m);
    // A maker that made nothing leaves the name to the sprite folder.
    if (made) return sprites_.emplace(std::string(name), std::move(made)).first->second.get();
  }
  if (options_.sprite_dir.empty()) return nullptr;
  std::shared_ptr<Texture> found;
  std::error_code ec;
  for (const std::filesystem::path& p :
       {options_.sprite_dir / std::string(name), options_.sprite_dir / (std::string(name) + ".png")}) {
    if (std::filesystem::is_regular_file(p, ec)) {
      found = Texture::load(p, engine_.log());
      break;
    }
  }
  if (!found)
    engine_.log().error(fmt::format("renderer: sprite \"{}\" not found in {}; drawn as a plain rect", name,
                                    options_.sprite_dir.string()));
  return sprites_.emplace(std::string(name), std::move(found)).first->second.get();
}

Renderer& install_renderer(Engine& engine, const RenderOptions& options) {
  if (Renderer* existing = engine.service<Renderer>()) {
    engine.log().info("renderer: already installed; the options of the second install are ignored");
    return *existing;
  }
  RenderSettings* settings = engine.service<RenderSettings>();
  if (!settings) settings = &engine.add_service(std::make_unique<RenderSettings>());
  Renderer& r = engine.add_service(std::make_unique<Renderer>(engine, *settings, options));
  engine.set_render_stage(&r);
  return r;
}

}  // namespace ks

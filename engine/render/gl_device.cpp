#include "engine/render/gl_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace ks {

namespace {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  std::uint8_t color[4];
};

const void* byte_offset(std::size_t n) { return reinterpret_cast<const void*>(n); }

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

GLuint compile(GLenum type, const std::string& source, std::string& error) {
  const GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char info[2048] = {};
    glGetShaderInfoLog(s, sizeof info, nullptr, info);
    error = fmt::format("{} shader: {}", type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(std::string_view vs, std::string_view fs, bool es, const char* name, std::string& error,
            std::string_view defines = {}) {
  const GLuint v = compile(GL_VERTEX_SHADER, glsl::with_header(vs, es, defines), error);
  if (!v) {
    error = fmt::format("{}: {}", name, error);
    return 0;
  }
  const GLuint f = compile(GL_FRAGMENT_SHADER, glsl::with_header(fs, es, defines), error);
  if (!f) {
    glDeleteShader(v);
    error = fmt::format("{}: {}", name, error);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char info[2048] = {};
    glGetProgramInfoLog(p, sizeof info, nullptr, info);
    error = fmt::format("{}: link: {}", name, info);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The shader's light arrays are this long.
static_assert(kMaxLights == 4);

// What a surface program is specialised for; one program is built for each variant a frame asks for,
// the first time it does.
struct SurfaceVariant {
  enum Shading : std::uint8_t { Lit, Unlit, Mirror };
  Shading shading = Lit;
  std::uint8_t pixel_lights = 0;   // lit only
  std::uint8_t vertex_lights = 0;  // lit only
  bool textured = false;
  bool fog = false;
  bool reflect = false;  // a mirror pass laid over the surface in the same draw
  bool vertex_color = false;
  bool double_sided = false;

  [[nodiscard]] std::uint32_t key() const {
    return static_cast<std::uint32_t>(shading) | static_cast<std::uint32_t>(pixel_lights) << 2 |
           static_cast<std::uint32_t>(vertex_lights) << 5 | static_cast<std::uint32_t>(textured) << 8 |
           static_cast<std::uint32_t>(fog) << 9 | static_cast<std::uint32_t>(reflect) << 10 |
           static_cast<std::uint32_t>(vertex_color) << 11 | static_cast<std::uint32_t>(double_sided) << 12;
  }
  [[nodiscard]] std::string defines() const {
    std::string d = shading == Lit     ? "#define SHADING_LIT\n"
                    : shading == Unlit ? "#define SHADING_UNLIT\n"
                                       : "#define SHADING_MIRROR\n";
    d += fmt::format("#define PIXEL_LIGHTS {}\n#define VERTEX_LIGHTS {}\n", pixel_lights, vertex_lights);
    if (textured) d += "#define MAIN_TEX\n";
    if (fog) d += "#define FOG\n";
    if (reflect) d += "#define REFLECT\n";
    if (vertex_color) d += "#define VERTEX_COLOR\n";
    if (double_sided) d += "#define DOUBLE_SIDED\n";
    return d;
  }
  [[nodiscard]] std::string name() const {
    return fmt::format("surface ({}, {}+{} lights{}{}{}{}{})",
                       shading == Lit     ? "lit"
                       : shading == Unlit ? "unlit"
                                          : "mirror",
                       pixel_lights, vertex_lights, textured ? ", textured" : "", fog ? ", fog" : "",
                       reflect ? ", reflection" : "", vertex_color ? ", vertex colours" : "",
                       double_sided ? ", double-sided" : "");
  }
};

struct SurfaceProgram {
  GLuint id = 0;
  bool failed = false;     // did not build; its draws are skipped
  std::uint64_t pass = 0;  // the pass whose uniforms it holds
  GLint model, view_proj, normal_matrix, tex_st, color, main_tex, reflection_tex, reflect_tint, camera_pos,
      light_dir, light_color, ambient, specular, rim, fog, fog_range, viewport, tint;
  void locate() {
    const auto u = [this](const char* n) { return glGetUniformLocation(id, n); };
    model = u("u_model");
    view_proj = u("u_view_proj");
    normal_matrix = u("u_normal_matrix");
    tex_st = u("u_tex_st");
    color = u("u_color");
    main_tex = u("u_main_tex");
    reflection_tex = u("u_reflection_tex");
    reflect_tint = u("u_reflect_tint");
    camera_pos = u("u_camera_pos");
    light_dir = u("u_light_dir");
    light_color = u("u_light_color");
    ambient = u("u_ambient");
    specular = u("u_specular");
    rim = u("u_rim");
    fog = u("u_fog");
    fog_range = u("u_fog_range");
    viewport = u("u_viewport");
    tint = u("u_tint");
  }
};

struct SkyProgram {
  GLuint id = 0;
  bool failed = false;
  GLint camera_to_world, proj, top, horizon, ground, exposure, rotation, clouds, sun_dir, sun_color, tint;
  void locate() {
    const auto u = [this](const char* n) { return glGetUniformLocation(id, n); };
    clouds = u("u_clouds");
    camera_to_world = u("u_camera_to_world");
    proj = u("u_proj");
    top = u("u_top");
    horizon = u("u_horizon");
    ground = u("u_ground");
    exposure = u("u_exposure");
    rotation = u("u_rotation");
    sun_dir = u("u_sun_dir");
    sun_color = u("u_sun_color");
    tint = u("u_tint");
  }
};

struct ParticleProgram {
  GLuint id = 0;
  bool failed = false;
  std::uint64_t pass = 0;
  GLint view_proj, tex, textured, round, tint, screen_tint;
  void locate() {
    view_proj = glGetUniformLocation(id, "u_view_proj");
    tex = glGetUniformLocation(id, "u_tex");
    textured = glGetUniformLocation(id, "u_textured");
    round = glGetUniformLocation(id, "u_round");
    tint = glGetUniformLocation(id, "u_tint");
    screen_tint = glGetUniformLocation(id, "u_screen_tint");
  }
};

struct UiProgram {
  GLuint id = 0;
  GLint screen, tex;
  void locate() {
    screen = glGetUniformLocation(id, "u_screen");
    tex = glGetUniformLocation(id, "u_tex");
  }
};

class GlDevice final : public RenderDevice {
 public:
  GlDevice(GlContext& context, Log& log) : context_(context), log_(log), es_(context.is_es()) {}
  ~GlDevice() override;

  bool init(std::string& error);

  [[nodiscard]] bool draws() const override { return true; }
  void begin_frame(int width, int height, glm::vec3 clear) override;
  void begin_pass(const PassSetup& pass) override;
  void draw_sky(const SkyDraw& sky) override;
  void blit_to_frame(const RenderTexture& source) override;
  void draw_mesh(const MeshDraw& draw) override;
  void draw_particles(std::span<const ParticleVertex> vertices, const ParticleDraw& draw) override;
  void draw_ui(std::span<const UiVertex> vertices, std::span<const UiBatch> batches) override;
  void present() override;
  bool read_frame(Bitmap& out) override;
  void finish() override { glFinish(); }
  void release(std::span<const std::uint64_t> meshes, std::span<const std::uint64_t> textures) override;

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::uint32_t revision = 0;
  };
  struct GpuTexture {
    GLuint texture = 0, fbo = 0, depth = 0;
    std::uint32_t revision = 0;
    int width = 0, height = 0;
    // The sampling state last given to GL; -1 forces the first setting.
    int filter = -1, wrap = -1, mipmaps = -1;
  };

  GpuMesh* upload(const Mesh& mesh);
  GLuint upload(const Texture& texture);
  GpuTexture* target(const RenderTexture& texture);
  void bind(int unit, const Texture* texture);
  void use(GLuint program);
  void ensure_frame(int width, int height);
  void blend(bool on);
  void check_errors(const char* where);
  static void free(GpuTexture& t);

  GlContext& context_;
  Log& log_;
  bool es_;
  // Built on first use: a frame pays only for the programs it draws with, and a program is compiled
  // for exactly what it draws (see SurfaceVariant).
  SurfaceProgram* surface(const SurfaceVariant& v);
  SkyProgram* sky(bool clouds, bool sun);
  /// The cloud layer's cover for `cover` (see kCloudBakeFragment), drawn the first time it is asked for;
  /// 0 when it cannot be.
  GLuint cloud_map(float cover);
  bool build(GLuint& id, bool& failed, std::string_view vs, std::string_view fs, const std::string& name,
             const std::string& defines = {});
  void pass_uniforms(SurfaceProgram& s);

  std::unordered_map<std::uint32_t, SurfaceProgram> surfaces_;
  std::array<SkyProgram, 4> skies_{};  // clouds x sun
  struct CloudMap {
    float cover = -1.0f;
    GLuint texture = 0;
    std::uint64_t used = 0;  // the pass that last drew with it
  };
  // A few skies of a game (a level's, the menu's) are live in turn; each cover keeps its map.
  std::array<CloudMap, 4> cloud_maps_{};
  GLuint cloud_program_ = 0;
  bool cloud_program_failed_ = false;
  GLint cloud_cover_uniform_ = -1, cloud_size_uniform_ = -1;
  std::uint64_t pass_serial_ = 0;
  ParticleProgram particle_;
  UiProgram ui_;
  GLuint current_program_ = 0;
  GLuint white_ = 0;
  GLuint empty_vao_ = 0;
  GLuint ui_vao_ = 0, ui_vbo_ = 0;
  GLuint particle_vao_ = 0, particle_vbo_ = 0;
  GLuint frame_fbo_ = 0, frame_color_ = 0, frame_depth_ = 0;
  int frame_w_ = 0, frame_h_ = 0;
  bool frame_drawn_ = false;
  GLsync frame_fence_ = nullptr;
  const RenderTexture* pass_target_ = nullptr;
  PassSetup pass_;
  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  std::vector<MeshVertex> vertex_scratch_;
  std::vector<std::uint8_t> pixel_scratch_;
  int errors_logged_ = 0;

  // Scratch grown for one big upload or read-back is given back, not kept at its peak for the whole game.
  void release_large_scratch() {
    constexpr std::size_t kKeep = 256 * 1024;
    if (pixel_scratch_.capacity() > kKeep) std::vector<std::uint8_t>().swap(pixel_scratch_);
    if (vertex_scratch_.capacity() * sizeof(MeshVertex) > kKeep)
      std::vector<MeshVertex>().swap(vertex_scratch_);
  }
};

bool GlDevice::init(std::string& error) {
  const int version = epoxy_gl_version();
  if (version < (es_ ? 30 : 33)) {
    error = fmt::format("the context offers OpenGL{} {}.{}; {} is needed", es_ ? " ES" : "", version / 10,
                        version % 10, es_ ? "ES 3.0" : "3.3");
    return false;
  }
  // Only the UI's program is built here (every frame draws the UI, and a context that cannot build it
  // is no use); the scene's programs are built when a frame first needs each.
  ui_.id = link(glsl::kUiVertex, glsl::kUiFragment, es_, "ui", error);
  if (!ui_.id) return false;
  ui_.locate();
  use(ui_.id);
  glUniform1i(ui_.tex, 0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenVertexArrays(1, &empty_vao_);
  const auto stream = [](GLuint& vao, GLuint& vbo, bool three_d) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = three_d ? sizeof(ParticleVertex) : sizeof(UiVertex);
    const std::size_t uv = three_d ? offsetof(ParticleVertex, uv) : offsetof(UiVertex, uv);
    const std::size_t color = three_d ? offsetof(ParticleVertex, color) : offsetof(UiVertex, color);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, three_d ? 3 : 2, GL_FLOAT, GL_FALSE, stride, byte_offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, byte_offset(uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, byte_offset(color));
    glBindVertexArray(0);
  };
  stream(ui_vao_, ui_vbo_, false);
  stream(particle_vao_, particle_vbo_, true);
  check_errors("start-up");
  return true;
}

GlDevice::~GlDevice() {
  if (frame_fence_) glDeleteSync(frame_fence_);
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [id, t] : textures_) free(t);
  for (auto& [key, p] : surfaces_)
    if (p.id) glDeleteProgram(p.id);
  for (SkyProgram& p : skies_)
    if (p.id) glDeleteProgram(p.id);
  for (CloudMap& c : cloud_maps_)
    if (c.texture) glDeleteTextures(1, &c.texture);
  if (cloud_program_) glDeleteProgram(cloud_program_);
  for (GLuint p : {particle_.id, ui_.id})
    if (p) glDeleteProgram(p);
  glDeleteTextures(1, &white_);
  const GLuint vaos[] = {empty_vao_, ui_vao_, particle_vao_};
  glDeleteVertexArrays(3, vaos);
  const GLuint buffers[] = {ui_vbo_, particle_vbo_};
  glDeleteBuffers(2, buffers);
  if (frame_fbo_) glDeleteFramebuffers(1, &frame_fbo_);
  const GLuint rbos[] = {frame_color_, frame_depth_};
  glDeleteRenderbuffers(2, rbos);
}

void GlDevice::free(GpuTexture& t) {
  if (t.texture) glDeleteTextures(1, &t.texture);
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = GpuTexture{};
}

void GlDevice::check_errors(const char* where) {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (errors_logged_ < 8) log_.error(fmt::format("renderer: GL error 0x{:x} during {}", e, where));
    ++errors_logged_;
  }
}

bool GlDevice::build(GLuint& id, bool& failed, std::string_view vs, std::string_view fs,
                     const std::string& name, const std::string& defines) {
  if (id) return true;
  if (failed) return false;
  std::string error;
  id = link(vs, fs, es_, name.c_str(), error, defines);
  if (!id) {
    failed = true;
    log_.error(fmt::format("renderer: {}; what it draws is left out", error));
    return false;
  }
  return true;
}

SurfaceProgram* GlDevice::surface(const SurfaceVariant& v) {
  SurfaceProgram& p = surfaces_[v.key()];
  if (!p.id) {
    if (!build(p.id, p.failed, glsl::kSurfaceVertex, glsl::kSurfaceFragment, v.name(), v.defines()))
      return nullptr;
    p.locate();
    use(p.id);
    glUniform1i(p.main_tex, 0);
    glUniform1i(p.reflection_tex, 1);
  }
  return &p;
}

SkyProgram* GlDevice::sky(bool clouds, bool sun) {
  SkyProgram& p = skies_[static_cast<std::size_t>(clouds) * 2 + static_cast<std::size_t>(sun)];
  if (!p.id) {
    const std::string defines = std::string(clouds ? "#define CLOUDS\n" : "") + (sun ? "#define SUN\n" : "");
    if (!build(p.id, p.failed, glsl::kSkyVertex, glsl::kSkyFragment,
               fmt::format("sky{}{}", clouds ? " with clouds" : "", sun ? " and sun" : ""), defines))
      return nullptr;
    p.locate();
    use(p.id);
    glUniform1i(p.clouds, 0);
  }
  return &p;
}

GLuint GlDevice::cloud_map(float cover) {
  constexpr int kSize = 512;
  CloudMap* slot = &cloud_maps_[0];
  for (CloudMap& c : cloud_maps_) {
    if (c.texture && c.cover == cover) {
      c.used = pass_serial_;
      return c.texture;
    }
    if (c.used < slot->used) slot = &c;
  }
  if (!build(cloud_program_, cloud_program_failed_, glsl::kSkyVertex, glsl::kCloudBakeFragment,
             "cloud layer"))
    return 0;
  cloud_cover_uniform_ = glGetUniformLocation(cloud_program_, "u_cloud_cover");
  cloud_size_uniform_ = glGetUniformLocation(cloud_program_, "u_size");
  // Drawn in the middle of a pass: put back what the pass had bound.
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (!slot->texture) glGenTextures(1, &slot->texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, slot->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot->texture, 0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  blend(false);
  glViewport(0, 0, kSize, kSize);
  use(cloud_program_);
  glUniform1f(cloud_cover_uniform_, cover);
  glUniform2f(cloud_size_uniform_, static_cast<float>(kSize), static_cast<float>(kSize));
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glDeleteFramebuffers(1, &fbo);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // Every pass draws scissored to its viewport with depth testing and culling (the sky sets its own).
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  slot->cover = cover;
  slot->used = pass_serial_;
  check_errors("drawing the cloud layer");
  return slot->texture;
}

// The pass's camera, lights and fog, given to a surface program the first time a pass draws with it.
void GlDevice::pass_uniforms(SurfaceProgram& s) {
  if (s.pass == pass_serial_) return;
  s.pass = pass_serial_;
  const PassSetup& p = pass_;
  glUniformMatrix4fv(s.view_proj, 1, GL_FALSE, glm::value_ptr(p.view_projection));
  glUniform3fv(s.camera_pos, 1, glm::value_ptr(p.camera_position));
  float dirs[12] = {}, colors[12] = {};
  for (int i = 0; i < p.light_count && i < kMaxLights; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::memcpy(&dirs[i * 3], glm::value_ptr(p.lights[k].to_light), sizeof(float) * 3);
    std::memcpy(&colors[i * 3], glm::value_ptr(p.lights[k].color), sizeof(float) * 3);
  }
  glUniform3fv(s.light_dir, kMaxLights, dirs);
  glUniform3fv(s.light_color, kMaxLights, colors);
  glUniform3fv(s.ambient, 1, glm::value_ptr(p.ambient));
  glUniform4f(s.fog, p.fog_color.r, p.fog_color.g, p.fog_color.b, p.fog ? 1.0f : 0.0f);
  glUniform2f(s.fog_range, p.fog_start, p.fog_end);
  glUniform4f(s.viewport, static_cast<float>(p.viewport.x), static_cast<float>(p.viewport.y),
              static_cast<float>(p.viewport.z), static_cast<float>(p.viewport.w));
  glUniform4fv(s.tint, 1, glm::value_ptr(p.tint));
}

void GlDevice::use(GLuint program) {
  if (current_program_ == program) return;
  glUseProgram(program);
  current_program_ = program;
}

void GlDevice::blend(bool on) {
  if (on) {
    glEnable(GL_BLEND);
    // Straight alpha for colour; the frame's alpha stays a coverage value.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

void GlDevice::ensure_frame(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (frame_fbo_ && width == frame_w_ && height == frame_h_) return;
  if (!frame_fbo_) {
    glGenFramebuffers(1, &frame_fbo_);
    glGenRenderbuffers(1, &frame_color_);
    glGenRenderbuffers(1, &frame_depth_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, frame_color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, frame_depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame_color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frame_depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log_.error(fmt::format("renderer: the {}x{} frame buffer is incomplete", width, height));
  frame_w_ = width;
  frame_h_ = height;
}

void GlDevice::begin_frame(int width, int height, glm::vec3 clear) {
  ensure_frame(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, frame_w_, frame_h_);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame_drawn_ = true;
}

GlDevice::GpuTexture* GlDevice::target(const RenderTexture& rt) {
  GpuTexture& g = textures_[rt.id()];
  if (g.texture && g.revision == rt.revision()) return &g;
  free(g);
  // Made on first use, possibly in the middle of a pass: put back what was bound.
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  g.width = rt.width();
  g.height = rt.height();
  glGenTextures(1, &g.texture);
  glBindTexture(GL_TEXTURE_2D, g.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &g.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.texture, 0);
  if (rt.has_depth()) {
    glGenRenderbuffers(1, &g.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, g.width, g.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log_.error(fmt::format("renderer: a {}x{} render texture is incomplete", g.width, g.height));
  // A texture nobody has drawn into yet shows as transparent black, not whatever memory held.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, g.width, g.height);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  g.revision = rt.revision();
  g.filter = g.wrap = g.mipmaps = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  return &g;
}

GLuint GlDevice::upload(const Texture& t) {
  GpuTexture& g = textures_[t.id()];
  const Bitmap& px = t.pixels();
  if (!g.texture) glGenTextures(1, &g.texture);
  glBindTexture(GL_TEXTURE_2D, g.texture);
  const bool mips = t.mipmaps && t.filter == TextureFilter::Linear;
  if (g.revision != t.revision() && t.is_coverage()) {
    // One channel, read as white with that alpha.
    const std::vector<std::uint8_t>& a = t.alpha();
    const std::size_t row = static_cast<std::size_t>(t.width());
    pixel_scratch_.resize(row * static_cast<std::size_t>(t.height()));
    for (int y = 0; y < t.height(); ++y)
      std::memcpy(&pixel_scratch_[static_cast<std::size_t>(t.height() - 1 - y) * row],
                  &a[static_cast<std::size_t>(y) * row], row);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (g.width == t.width() && g.height == t.height()) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RED, GL_UNSIGNED_BYTE,
                      pixel_scratch_.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width(), t.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                   pixel_scratch_.data());
      const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      for (int i = 0; i < 4; ++i)
        glTexParameteri(GL_TEXTURE_2D, static_cast<GLenum>(GL_TEXTURE_SWIZZLE_R + i), swizzle[i]);
      g.width = t.width();
      g.height = t.height();
    }
    release_large_scratch();
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    g.revision = t.revision();
  } else if (g.revision != t.revision() && !px.empty()) {
    // Bitmaps keep rows top first; GL wants the bottom row first.
    const std::size_t row = static_cast<std::size_t>(px.width) * 4;
    pixel_scratch_.resize(row * static_cast<std::size_t>(px.height));
    for (int y = 0; y < px.height; ++y)
      std::memcpy(&pixel_scratch_[static_cast<std::size_t>(px.height - 1 - y) * row],
                  &px.rgba[static_cast<std::size_t>(y) * row], row);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (g.width == px.width && g.height == px.height) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, px.width, px.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixel_scratch_.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px.width, px.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   pixel_scratch_.data());
      g.width = px.width;
      g.height = px.height;
    }
    release_large_scratch();
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    g.revision = t.revision();
  }
  const int filter = static_cast<int>(t.filter), wrap = static_cast<int>(t.wrap);
  if (g.filter != filter || g.wrap != wrap || g.mipmaps != static_cast<int>(mips)) {
    const bool nearest = t.filter == TextureFilter::Nearest;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    nearest ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    const GLint w = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    g.filter = filter;
    g.wrap = wrap;
    g.mipmaps = static_cast<int>(mips);
  }
  return g.texture;
}

void GlDevice::bind(int unit, const Texture* t) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  if (!t || t == pass_target_) {  // a pass never samples what it draws into
    glBindTexture(GL_TEXTURE_2D, white_);
    return;
  }
  if (!t->is_render_texture()) {
    upload(*t);  // leaves it bound
    return;
  }
  GpuTexture* g = target(static_cast<const RenderTexture&>(*t));
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, g->texture);
  const int filter = static_cast<int>(t->filter), wrap = static_cast<int>(t->wrap);
  if (g->filter != filter || g->wrap != wrap) {
    const bool nearest = t->filter == TextureFilter::Nearest;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    const GLint w = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    g->filter = filter;
    g->wrap = wrap;
  }
}

void GlDevice::begin_pass(const PassSetup& p) {
  pass_ = p;
  pass_target_ = p.target;
  // A camera rendered by hand before the first frame still needs the frame to draw into.
  if (!p.target && !frame_fbo_) ensure_frame(p.viewport.x + p.viewport.z, p.viewport.y + p.viewport.w);
  GLuint fbo = frame_fbo_;
  if (p.target) fbo = target(*p.target)->fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(p.viewport.x, p.viewport.y, p.viewport.z, p.viewport.w);
  glScissor(p.scissor.x, p.scissor.y, p.scissor.z, p.scissor.w);
  glEnable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  GLbitfield bits = 0;
  if (p.clear_color) {
    const glm::vec3 c = glm::vec3(p.color) * (1.0f - p.tint.a) + glm::vec3(p.tint);
    glClearColor(c.r, c.g, c.b, p.color.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (p.clear_depth) bits |= GL_DEPTH_BUFFER_BIT;
  if (bits) glClear(bits);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Our world is left-handed: a front face winds clockwise on screen (counter-clockwise in a mirror).
  glFrontFace(p.invert_culling ? GL_CCW : GL_CW);
  blend(false);

  // Programs pick up the pass's camera and lights when they first draw in it.
  ++pass_serial_;
}

void GlDevice::draw_sky(const SkyDraw& s) {
  const Material& m = *s.material;
  const float cover = s.clouds ? std::clamp(m.get_float("_CloudCover", 0.5f), 0.0f, 1.0f) : 0.0f;
  const GLuint clouds = cover > 0.0f ? cloud_map(cover) : 0;
  SkyProgram* program = sky(clouds != 0, s.sun);
  if (!program) return;
  const SkyProgram& sky_ = *program;
  use(sky_.id);
  glUniformMatrix3fv(sky_.camera_to_world, 1, GL_FALSE, glm::value_ptr(s.camera_to_world));
  glUniform4fv(sky_.proj, 1, glm::value_ptr(s.projection_terms));
  const glm::vec4 top = m.get_color("_SkyTint", {0.24f, 0.47f, 0.85f, 1.0f});
  const glm::vec4 horizon = m.get_color("_HorizonColor", {0.78f, 0.87f, 0.96f, 1.0f});
  const glm::vec4 ground = m.get_color("_GroundColor", {0.36f, 0.33f, 0.3f, 1.0f});
  glUniform3f(sky_.top, top.r, top.g, top.b);
  glUniform3f(sky_.horizon, horizon.r, horizon.g, horizon.b);
  glUniform3f(sky_.ground, ground.r, ground.g, ground.b);
  glUniform1f(sky_.exposure, m.get_float("_Exposure", 1.0f));
  const float turn = glm::radians(m.get_float("_Rotation", 0.0f));
  glUniform2f(sky_.rotation, std::cos(turn), std::sin(turn));
  if (clouds) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, clouds);
  }
  glUniform3fv(sky_.sun_dir, 1, glm::value_ptr(s.sun_direction));
  glUniform3fv(sky_.sun_color, 1, glm::value_ptr(s.sun_color));
  glUniform4fv(sky_.tint, 1, glm::value_ptr(pass_.tint));
  // Drawn after the opaque objects at the far plane, so the depth test leaves out every pixel they
  // cover: the sky's shader is the dearest per pixel, and a software renderer pays for each one.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  blend(false);
  glBindVertexArray(empty_vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void GlDevice::blit_to_frame(const RenderTexture& source) {
  GpuTexture* from = target(source);
  if (!from || !from->fbo || !frame_fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_fbo_);
  glDisable(GL_SCISSOR_TEST);  // the blit honours the scissor of the last pass
  glBlitFramebuffer(0, 0, from->width, from->height, 0, 0, frame_w_, frame_h_, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  pass_target_ = nullptr;
}

GlDevice::GpuMesh* GlDevice::upload(const Mesh& mesh) {
  auto found = meshes_.find(mesh.id());
  if (found != meshes_.end() && found->second.vao && found->second.revision == mesh.revision())
    return &found->second;
  if (mesh.positions.empty() || mesh.indices.empty()) return nullptr;
  GpuMesh& g = meshes_[mesh.id()];
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  const std::size_t n = mesh.positions.size();
  vertex_scratch_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    MeshVertex& v = vertex_scratch_[i];
    const glm::vec3 p = mesh.positions[i];
    const glm::vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
    const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
    const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
    v = {{p.x, p.y, p.z},
         {nn.x, nn.y, nn.z},
         {uv.x, uv.y},
         {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)}};
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), vertex_scratch_.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  release_large_scratch();
  constexpr GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, byte_offset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, byte_offset(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, byte_offset(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, byte_offset(offsetof(MeshVertex, color)));
  glBindVertexArray(0);
  g.revision = mesh.revision();
  // The mesh asked for it: the GPU copy is the only one from now on. Meshes are made mutable (shared_ptr
  // to Mesh); the draw list only sees them through const.
  if (mesh.release_after_upload) const_cast<Mesh&>(mesh).release_arrays();
  return &g;
}

void GlDevice::draw_mesh(const MeshDraw& d) {
  GpuMesh* g = upload(*d.mesh);
  if (!g || d.range.count == 0) return;
  const Material& m = *d.material;
  SurfaceVariant v;
  v.shading = m.shader == ShaderKind::Unlit    ? SurfaceVariant::Unlit
              : m.shader == ShaderKind::Mirror ? SurfaceVariant::Mirror
                                               : SurfaceVariant::Lit;
  if (v.shading == SurfaceVariant::Lit) {
    const int lights = std::clamp(pass_.light_count, 0, kMaxLights);
    const int pixel = std::clamp(pass_.pixel_light_count, 0, lights);
    v.pixel_lights = static_cast<std::uint8_t>(pixel);
    v.vertex_lights = static_cast<std::uint8_t>(lights - pixel);
  }
  // A texture the pass draws into is read as white, as if there were none.
  const Texture* main = m.main_texture.get();
  v.textured = main && main != pass_target_;
  v.fog = pass_.fog;
  v.vertex_color = d.mesh->has_colors();
  v.double_sided = m.double_sided && v.shading == SurfaceVariant::Lit;
  const Texture* reflection = nullptr;
  if (v.shading == SurfaceVariant::Mirror) {
    reflection = m.texture_ptr("_ReflectionTex");
  } else if (d.overlay) {
    reflection = d.overlay->texture_ptr("_ReflectionTex");
    v.reflect = true;
  }
  SurfaceProgram* program = surface(v);
  if (!program) return;
  SurfaceProgram& s = *program;
  use(s.id);
  pass_uniforms(s);
  const bool transparent = m.blend == BlendMode::Transparent;
  blend(transparent);
  glDepthMask(transparent ? GL_FALSE : GL_TRUE);
  if (m.double_sided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);

  glUniformMatrix4fv(s.model, 1, GL_FALSE, glm::value_ptr(d.model));
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(d.model)));
  glUniformMatrix3fv(s.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform4f(s.tex_st, m.texture_scale.x, m.texture_scale.y, m.texture_offset.x, m.texture_offset.y);
  glUniform4fv(s.color, 1, glm::value_ptr(m.color));
  if (v.shading == SurfaceVariant::Lit) {
    glUniform1f(s.specular, m.get_float("_Specular", 0.2f));
    glUniform1f(s.rim, m.get_float("_Rim", 0.15f));
  }
  if (v.reflect) glUniform4fv(s.reflect_tint, 1, glm::value_ptr(d.overlay->color));
  if (v.textured) bind(0, main);
  if (v.shading == SurfaceVariant::Mirror || v.reflect) bind(1, reflection);

  glBindVertexArray(g->vao);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.range.count), GL_UNSIGNED_INT,
                 byte_offset(static_cast<std::size_t>(d.range.first) * sizeof(std::uint32_t)));
}

void GlDevice::draw_particles(std::span<const ParticleVertex> vertices, const ParticleDraw& d) {
  if (vertices.empty()) return;
  if (!particle_.id) {
    if (!build(particle_.id, particle_.failed, glsl::kParticleVertex, glsl::kParticleFragment, "particles"))
      return;
    particle_.locate();
    use(particle_.id);
    glUniform1i(particle_.tex, 0);
  }
  use(particle_.id);
  if (particle_.pass != pass_serial_) {
    particle_.pass = pass_serial_;
    glUniformMatrix4fv(particle_.view_proj, 1, GL_FALSE, glm::value_ptr(pass_.view_projection));
    glUniform4fv(particle_.screen_tint, 1, glm::value_ptr(pass_.tint));
  }
  blend(true);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  const glm::vec4 tint = d.material ? d.material->color : glm::vec4(1.0f);
  glUniform4fv(particle_.tint, 1, glm::value_ptr(tint));
  const Texture* tex = d.material ? d.material->main_texture.get() : nullptr;
  glUniform1i(particle_.textured, tex ? 1 : 0);
  glUniform1i(particle_.round, d.round ? 1 : 0);
  bind(0, tex);
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

void GlDevice::draw_ui(std::span<const UiVertex> vertices, std::span<const UiBatch> batches) {
  pass_target_ = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  glViewport(0, 0, frame_w_, frame_h_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  blend(true);
  if (!vertices.empty()) {
    use(ui_.id);
    glUniform2f(ui_.screen, static_cast<float>(frame_w_), static_cast<float>(frame_h_));
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STREAM_DRAW);
    for (const UiBatch& b : batches) {
      bind(0, b.texture);
      glBindVertexArray(ui_vao_);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
  }
  glDepthMask(GL_TRUE);
  check_errors("the frame");
}

void GlDevice::present() {
  if (!context_.visible() || !frame_fbo_) {
    // Nothing swaps an off-screen frame, so nothing holds the game back: the software driver queues
    // frame after frame (hundreds of megabytes). Like a swap chain, allow one frame in flight.
    if (frame_fence_) {
      glClientWaitSync(frame_fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
      glDeleteSync(frame_fence_);
    }
    frame_fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return;
  }
  const glm::ivec2 size = context_.drawable_size();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  const bool same = size.x == frame_w_ && size.y == frame_h_;
  glBlitFramebuffer(0, 0, frame_w_, frame_h_, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  context_.swap();
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  check_errors("presenting");
}

bool GlDevice::read_frame(Bitmap& out) {
  if (!frame_fbo_ || !frame_drawn_) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const std::size_t row = static_cast<std::size_t>(frame_w_) * 4;
  pixel_scratch_.resize(row * static_cast<std::size_t>(frame_h_));
  glReadPixels(0, 0, frame_w_, frame_h_, GL_RGBA, GL_UNSIGNED_BYTE, pixel_scratch_.data());
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  out.width = frame_w_;
  out.height = frame_h_;
  out.rgba.resize(pixel_scratch_.size());
  for (int y = 0; y < frame_h_; ++y)
    std::memcpy(&out.rgba[static_cast<std::size_t>(y) * row],
                &pixel_scratch_[static_cast<std::size_t>(frame_h_ - 1 - y) * row], row);
  // What the screen shows is opaque, whatever alpha the clears and blends left behind.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  release_large_scratch();
  check_errors("reading the frame");
  return true;
}

void GlDevice::release(std::span<const std::uint64_t> meshes, std::span<const std::uint64_t> textures) {
  for (std::uint64_t id : meshes) {
    auto it = meshes_.find(id);
    if (it == meshes_.end()) continue;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
  }
  for (std::uint64_t id : textures) {
    auto it = textures_.find(id);
    if (it == textures_.end()) continue;
    free(it->second);
    textures_.erase(it);
  }
}

}  // namespace

std::unique_ptr<RenderDevice> create_gl_device(GlContext& context, Log& log, std::string* description) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string what = fmt::format("OpenGL {} on {}", version ? version : "?", renderer ? renderer : "?");
  auto device = std::make_unique<GlDevice>(context, log);
  std::string error;
  if (!device->init(error)) {
    log.error(fmt::format("renderer: {} cannot be used: {}", what, error));
    return nullptr;
  }
  if (description) *description = what;
  return device;
}

}  // namespace ks

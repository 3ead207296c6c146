#pragma once
// The OpenGL back-end's own types, shared by its two halves: gl_device.cpp (programs, frames, passes and
// draws) and gl_resources.cpp (textures, render targets, meshes and read-back). Internal to the render
// module.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/glm.hpp>

#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/material.h"
#include "engine/render/render_device.h"
#include "engine/render/render_texture.h"

namespace ks::gl_detail {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  std::uint8_t color[4];
};

inline const void* byte_offset(std::size_t n) { return reinterpret_cast<const void*>(n); }

inline std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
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
      light_dir, light_color, ambient, specular, rim, fog, fog_range, reflect_vp, tint;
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
    reflect_vp = u("u_reflect_vp");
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
  void begin_frame(int width, int height, glm::vec3 clear, glm::ivec2 screen) override;
  void begin_pass(const PassSetup& pass) override;
  void draw_sky(const SkyDraw& sky) override;
  void blit_to_frame(const RenderTexture& source) override;
  void draw_mesh(const MeshDraw& draw) override;
  void draw_particles(std::span<const ParticleVertex> vertices, const ParticleDraw& draw) override;
  void draw_ui(std::span<const UiVertex> vertices, std::span<const UiBatch> batches) override;
  void copy_to_window() override;
  void present() override;
  bool read_frame(Bitmap& out) override;
  [[nodiscard]] glm::ivec2 frame_size() const override {
    return frame_fbo_ && frame_drawn_ ? glm::ivec2(frame_w_, frame_h_) : glm::ivec2(0);
  }
  bool read_frame_rows(int top, int count, std::uint8_t* out) override;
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
  /// Levels 1 and down of the bound texture, from level 0's texels in pixel_scratch_ (which it uses up).
  void upload_levels(GLenum internal, GLenum format, int channels, int width, int height);
  // Screen-space quads over the frame with the UI's program (the UI itself, the stretched 3D view).
  void draw_over_frame(std::span<const UiVertex> vertices, std::span<const UiBatch> batches, bool blended);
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
  // The screen the UI's vertices are laid out in (begin_frame's); 0 x 0 for the frame's own size.
  glm::ivec2 ui_screen_{0};
  [[nodiscard]] glm::vec2 ui_space() const {
    return ui_screen_.x > 0 && ui_screen_.y > 0 ? glm::vec2(ui_screen_) : glm::vec2(frame_w_, frame_h_);
  }
  bool frame_drawn_ = false;
  GLsync frame_fence_ = nullptr;
  const RenderTexture* pass_target_ = nullptr;
  PassSetup pass_;
  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  std::vector<MeshVertex> vertex_scratch_;
  std::vector<std::uint8_t> pixel_scratch_;
  std::vector<std::uint8_t> mip_scratch_;
  int errors_logged_ = 0;

  // Scratch grown for one big upload or read-back is given back, not kept at its peak for the whole game.
  void release_large_scratch() {
    constexpr std::size_t kKeep = 256 * 1024;
    if (pixel_scratch_.capacity() > kKeep) std::vector<std::uint8_t>().swap(pixel_scratch_);
    if (mip_scratch_.capacity() > kKeep) std::vector<std::uint8_t>().swap(mip_scratch_);
    if (vertex_scratch_.capacity() * sizeof(MeshVertex) > kKeep)
      std::vector<MeshVertex>().swap(vertex_scratch_);
  }
};

}  // namespace ks::gl_detail

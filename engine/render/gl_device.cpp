/*
 * Draws scene passes and the UI with OpenGL into an off-screen framebuffer, which is then copied
 * to the window or, without one, paced by a fence. A frame starts with begin_frame; begin_pass
 * stores a camera's settings in `pass_` and raises `pass_serial_`, and the sky, mesh and particle
 * draws that follow read them. Surface and particle programs upload the pass's values at their
 * first draw in it. Programs other than the UI's are built on first use and kept, and failures are
 * remembered. `current_program_` mirrors the bound program, so programs are bound through use().
 * The context must be current throughout.
 */
#include "engine/render/gl_device.h"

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
#include "engine/render/gl_device_impl.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace ks::gl_detail {

namespace {

// Returns 0 and puts the driver's message, cut to 2047 characters, in `error`; the failed shader
// is already deleted, so the caller has nothing to free.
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

// Both stages get the same header and defines, so their shared inputs and outputs agree for a
// given variant. On failure `error` is prefixed with `name` and 0 is returned.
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
  // An attached shader is merely marked for deletion and goes with its program, so from here the
  // program is the one handle to keep.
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
}  // namespace

bool GlDevice::init(std::string& error) {
  const int version = epoxy_gl_version();
  // Epoxy gives the version as major times ten plus minor: desktop 3.2 is 32, below 33, and is
  // reported as 32 / 10 = 3 and 32 % 10 = 2.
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
  // The texture unit is stored in the program and lasts as long as it does, so it is set once,
  // after use() has bound the program.
  glUniform1i(ui_.tex, 0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter wants mipmaps; with this texture's single level it would count as
  // incomplete and not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // A core profile refuses to draw without a vertex array bound, even when no attribute is read,
  // as with the sky.
  glGenVertexArrays(1, &empty_vao_);
  // The vertex array records the layout and the buffer bound at each glVertexAttribPointer call,
  // so later draws bind the array and refill the buffer without describing it again. Locations 0,
  // 1 and 2 are position, texture coordinates and colour.
  const auto stream = [](GLuint& vao, GLuint& vbo, bool three_d) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLsizei stride = three_d ? sizeof(ParticleVertex) : sizeof(UiVertex);
    const std::size_t uv = three_d ? offsetof(ParticleVertex, uv) : offsetof(UiVertex, uv);
    const std::size_t color = three_d ? offsetof(ParticleVertex, color) : offsetof(UiVertex, color);
    glEnableVertexAttribArray(0);
    // The offset is 0 for both layouts, so the position has to stay the first member of
    // ParticleVertex and UiVertex.
    glVertexAttribPointer(0, three_d ? 3 : 2, GL_FLOAT, GL_FALSE, stride, byte_offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, byte_offset(uv));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1: 255 arrives in the shader as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, byte_offset(color));
    glBindVertexArray(0);
  };
  stream(ui_vao_, ui_vbo_, false);
  stream(particle_vao_, particle_vbo_, true);
  check_errors("start-up");
  return true;
}

// Also runs after a failed init, when just some objects exist. GL's delete calls ignore the name
// 0, so names still at 0 need no test.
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

// GL may hold several error flags, so it is asked until it has none. An error belongs to any call
// since the previous check, not just to `where`. Eight are logged; the rest are counted, so a
// fault in every frame does not flood the log.
void GlDevice::check_errors(const char* where) {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (errors_logged_ < 8) log_.error(fmt::format("renderer: GL error 0x{:x} during {}", e, where));
    ++errors_logged_;
  }
}

// A nonzero `id` means built and `failed` means given up: a program that does not build is logged
// once, and later draws skip it without compiling again.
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

// Looking the key up creates an empty entry the first time, which build() then fills or marks as
// failed. Variants with different defines must therefore have different keys.
SurfaceProgram* GlDevice::surface(const SurfaceVariant& v) {
  SurfaceProgram& p = surfaces_[v.key()];
  if (!p.id) {
    if (!build(p.id, p.failed, glsl::kSurfaceVertex, glsl::kSurfaceFragment, v.name(), v.defines()))
      return nullptr;
    p.locate();
    use(p.id);
    // Units 0 and 1 are the ones draw_mesh binds the main texture and the reflection to; change
    // them together.
    glUniform1i(p.main_tex, 0);
    glUniform1i(p.reflection_tex, 1);
  }
  return &p;
}

SkyProgram* GlDevice::sky(bool clouds, bool sun) {
  // Four slots: clouds count 2 and the sun 1, so clouds without a sun is slot 2 and both together
  // slot 3.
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

// Uniforms go to the bound program, so use() must come first. The serial lets the second and later
// draws of a program in one pass skip all of this.
void GlDevice::pass_uniforms(SurfaceProgram& s) {
  if (s.pass == pass_serial_) return;
  s.pass = pass_serial_;
  const PassSetup& p = pass_;
  glUniformMatrix4fv(s.view_proj, 1, GL_FALSE, glm::value_ptr(p.view_projection));
  glUniform3fv(s.camera_pos, 1, glm::value_ptr(p.camera_position));
  // All kMaxLights slots are sent, the unused ones as zero, so lights from an earlier pass do not
  // linger in the program. Light 2 fills floats 6 to 8; twelve floats hold four lights, so raising
  // kMaxLights past 4 needs larger arrays.
  float dirs[12] = {}, colors[12] = {};
  for (int i = 0; i < p.light_count && i < kMaxLights; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::memcpy(&dirs[i * 3], glm::value_ptr(p.lights[k].to_light), sizeof(float) * 3);
    std::memcpy(&colors[i * 3], glm::value_ptr(p.lights[k].color), sizeof(float) * 3);
  }
  glUniform3fv(s.light_dir, kMaxLights, dirs);
  glUniform3fv(s.light_color, kMaxLights, colors);
  glUniform3fv(s.ambient, 1, glm::value_ptr(p.ambient));
  // The fourth component is not an alpha but the fog switch, 1 or 0.
  glUniform4f(s.fog, p.fog_color.r, p.fog_color.g, p.fog_color.b, p.fog ? 1.0f : 0.0f);
  glUniform2f(s.fog_range, p.fog_start, p.fog_end);
  glUniform4fv(s.tint, 1, glm::value_ptr(p.tint));
}

// Skips the call when the program is already bound. A glUseProgram made past this function would
// leave the record stale and send later uniforms to the wrong program.
void GlDevice::use(GLuint program) {
  if (current_program_ == program) return;
  glUseProgram(program);
  current_program_ = program;
}

// Drawing alpha 0.5 over a frame alpha of 1 gives 0.5 + 1 * 0.5 = 1, still opaque; with the
// colour's factors it would be 0.25 + 0.5 = 0.75.
void GlDevice::blend(bool on) {
  if (on) {
    glEnable(GL_BLEND);
    // Straight alpha for colour; the frame's alpha stays a coverage value.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

// Sizes below 1 are raised to 1, as a framebuffer without pixels is not complete. Nothing happens
// while the size stays the same.
void GlDevice::ensure_frame(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (frame_fbo_ && width == frame_w_ && height == frame_h_) return;
  if (!frame_fbo_) {
    glGenFramebuffers(1, &frame_fbo_);
    glGenRenderbuffers(1, &frame_color_);
    glGenRenderbuffers(1, &frame_depth_);
  }
  // New storage is given to the same renderbuffer names, which loses the old picture: the contents
  // are undefined until something clears or draws.
  glBindRenderbuffer(GL_RENDERBUFFER, frame_color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, frame_depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame_color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frame_depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log_.error(fmt::format("renderer: the {}x{} frame buffer is incomplete", width, height));
  // The size is recorded even when the framebuffer is incomplete, so the error is logged once for
  // a size and not at every frame.
  frame_w_ = width;
  frame_h_ = height;
}

void GlDevice::begin_frame(int width, int height, glm::vec3 clear, glm::ivec2 screen) {
  ensure_frame(width, height);
  ui_screen_ = screen;
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  // glClear obeys the scissor and the write masks, and the passes before leave the scissor on and
  // may leave depth writes off, so all of them are reset before clearing.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, frame_w_, frame_h_);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame_drawn_ = true;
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
  // The viewport does not limit glClear but the scissor does, so a camera that covers part of the
  // frame clears its own part alone.
  glEnable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  GLbitfield bits = 0;
  if (p.clear_color) {
    // The tint is mixed in here because no shader runs on cleared pixels. Its colour is added as
    // it is, already weighted by its alpha: a background of 0.8 under a tint of 0.25 with alpha
    // 0.5 becomes 0.8 * 0.5 + 0.25 = 0.65.
    const glm::vec3 c = glm::vec3(p.color) * (1.0f - p.tint.a) + glm::vec3(p.tint);
    glClearColor(c.r, c.g, c.b, p.color.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (p.clear_depth) bits |= GL_DEPTH_BUFFER_BIT;
  if (bits) glClear(bits);

  glEnable(GL_DEPTH_TEST);
  // Less-or-equal, so that the sky, drawn at the far plane, passes where the depth is still the
  // cleared 1.0.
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
  // A cover of 0, or a cloud map that comes back as 0, picks the program built without clouds, so
  // the shader does no cloud work.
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
  // The turn is the same for every pixel, so its cosine and sine are worked out once here: 90
  // degrees is sent as (0, 1).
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
  // The sky is tested against the depth but leaves it alone. Writing and culling are turned back
  // on afterwards for the draws that follow.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  blend(false);
  glBindVertexArray(empty_vao_);
  // One triangle with no vertex data: the vertex shader has just the vertex number to place the
  // corners by.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void GlDevice::blit_to_frame(const RenderTexture& source) {
  GpuTexture* from = target(source);
  // Leaves the frame as it is when the picture has no framebuffer of its own or there is no frame
  // to draw into.
  if (!from || !from->fbo || !frame_fbo_) return;
  // Drawn as one textured quad, not blitted: a software renderer waits for the picture to be finished
  // before it blits it, while a draw that samples it just queues behind it, so the UI is laid out
  // meanwhile.
  const glm::vec2 space = ui_space();
  const float w = space.x, h = space.y;
  const glm::u8vec4 white(255);
  // Screen rows go down, the picture's go up.
  const UiVertex quad[6] = {{{0, 0}, {0, 1}, white}, {{w, 0}, {1, 1}, white}, {{w, h}, {1, 0}, white},
                            {{0, 0}, {0, 1}, white}, {{w, h}, {1, 0}, white}, {{0, h}, {0, 0}, white}};
  const UiBatch whole{&source, 0, 6};
  // Unblended, so the picture replaces what the frame held whatever its alpha is.
  draw_over_frame(quad, {&whole, 1}, false);
}

// Picks the shader variant from the material, the pass and the overlay, then sets the pass's
// uniforms, this object's uniforms and the textures, and draws one index range. A mesh that cannot
// be uploaded, an empty range or a program that did not build draws nothing.
void GlDevice::draw_mesh(const MeshDraw& d) {
  GpuMesh* g = upload(*d.mesh);
  if (!g || d.range.count == 0) return;
  const Material& m = *d.material;
  SurfaceVariant v;
  v.shading = m.shader == ShaderKind::Unlit    ? SurfaceVariant::Unlit
              : m.shader == ShaderKind::Mirror ? SurfaceVariant::Mirror
                                               : SurfaceVariant::Lit;
  if (v.shading == SurfaceVariant::Lit) {
    // The clamps keep the two counts from going negative or adding up to more than kMaxLights: 3
    // lights with 2 per pixel leave 1 per vertex, and 3 lights with 5 asked for per pixel give 3
    // and 0.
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
  // The variant differs for lit surfaces alone; culling is switched off further down for a
  // double-sided material of any shading.
  v.double_sided = m.double_sided && v.shading == SurfaceVariant::Lit;
  const Texture* reflection = nullptr;
  // A mirror takes the reflection from its own material, so an overlay on a mirror is ignored;
  // other surfaces take it from the overlay.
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
  // Transparent surfaces are hidden by nearer ones but write no depth, so they do not block what
  // is drawn behind them later. Depth writes and culling are set for each mesh because the draw
  // before may have left them otherwise.
  glDepthMask(transparent ? GL_FALSE : GL_TRUE);
  if (m.double_sided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);

  glUniformMatrix4fv(s.model, 1, GL_FALSE, glm::value_ptr(d.model));
  // The inverse transpose keeps normals at right angles to the surface under uneven scale:
  // stretching x by 2 scales the normal's x by 0.5.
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
  if (v.shading == SurfaceVariant::Mirror || v.reflect) {
    bind(1, reflection);
    // A reflection is laid out as the viewer it was rendered for saw the surface; without one, as this
    // pass sees it.
    const auto* picture = reflection && reflection->is_render_texture()
                              ? static_cast<const RenderTexture*>(reflection)
                              : nullptr;
    const glm::mat4& vp = picture && picture->seen_from ? *picture->seen_from : pass_.view_projection;
    glUniformMatrix4fv(s.reflect_vp, 1, GL_FALSE, glm::value_ptr(vp));
  }

  glBindVertexArray(g->vao);
  // The range counts indices while GL wants bytes: a range starting at index 300 starts at byte
  // 1200.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.range.count), GL_UNSIGNED_INT,
                 byte_offset(static_cast<std::size_t>(d.range.first) * sizeof(std::uint32_t)));
}

// Draws all the vertices with one call in the order given. The program is built on the first call
// that has any.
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
  // The same once-per-pass rule as in pass_uniforms, for the two pass values this program takes.
  if (particle_.pass != pass_serial_) {
    particle_.pass = pass_serial_;
    glUniformMatrix4fv(particle_.view_proj, 1, GL_FALSE, glm::value_ptr(pass_.view_projection));
    glUniform4fv(particle_.screen_tint, 1, glm::value_ptr(pass_.tint));
  }
  blend(true);
  // Particles are hidden by solid objects but not by one another. Depth writes stay off
  // afterwards; draw_mesh, begin_pass and begin_frame each set them again.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Without a material the particles are untextured and their tint is white, which leaves the
  // vertex colours as they are under multiplication.
  const glm::vec4 tint = d.material ? d.material->color : glm::vec4(1.0f);
  glUniform4fv(particle_.tint, 1, glm::value_ptr(tint));
  const Texture* tex = d.material ? d.material->main_texture.get() : nullptr;
  glUniform1i(particle_.textured, tex ? 1 : 0);
  glUniform1i(particle_.round, d.round ? 1 : 0);
  bind(0, tex);
  glBindVertexArray(particle_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  // Respecifying the whole buffer lets the driver hand out new memory, so it need not wait for an
  // earlier draw that still reads the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

void GlDevice::draw_ui(std::span<const UiVertex> vertices, std::span<const UiBatch> batches) {
  draw_over_frame(vertices, batches, true);
  check_errors("the frame");
}

// Shared by the UI and blit_to_frame. It ends the pass's state, with no target, scissor, depth
// test or culling, and covers the whole frame. With no vertices just that state is set.
void GlDevice::draw_over_frame(std::span<const UiVertex> vertices, std::span<const UiBatch> batches,
                               bool blended) {
  pass_target_ = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  glViewport(0, 0, frame_w_, frame_h_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  blend(blended);
  if (!vertices.empty()) {
    use(ui_.id);
    const glm::vec2 space = ui_space();
    glUniform2f(ui_.screen, space.x, space.y);
    glBindVertexArray(ui_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STREAM_DRAW);
    // All batches index into the one upload, so `first` and `count` are in vertices; they draw in
    // order, later ones on top.
    for (const UiBatch& b : batches) {
      bind(0, b.texture);
      glBindVertexArray(ui_vao_);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
  }
  // A depth clear obeys this mask, so it is not left off.
  glDepthMask(GL_TRUE);
}

void GlDevice::copy_to_window() {
  if (!context_.visible() || !frame_fbo_) return;
  const glm::ivec2 size = context_.drawable_size();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor would cut the blit as well.
  glDisable(GL_SCISSOR_TEST);
  // At equal sizes nearest copies the pixels exactly; otherwise linear smooths the scaling.
  const bool same = size.x == frame_w_ && size.y == frame_h_;
  glBlitFramebuffer(0, 0, frame_w_, frame_h_, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  check_errors("copying the frame to the window");
}

void GlDevice::present() {
  if (!context_.visible() || !frame_fbo_) {
    // Nothing swaps an off-screen frame, so nothing holds the game back: the software driver queues
    // frame after frame (hundreds of megabytes). Like a swap chain, allow one frame in flight.
    if (frame_fence_) {
      // Waits for the previous frame's fence, at most a second (the time is in nanoseconds), then
      // goes on even if it has not been reached. The flag makes sure the fence was submitted,
      // without which the wait could run its full length.
      glClientWaitSync(frame_fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
      glDeleteSync(frame_fence_);
    }
    // The new fence stands behind this frame's commands, and the flush sets the driver to work on
    // them before the next call waits.
    frame_fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return;
  }
  context_.swap();
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  check_errors("presenting");
}

}  // namespace ks::gl_detail

namespace ks {

// The context has to be current already, since the strings are read at once. `description` may be
// null and is written on success alone; on failure the half-built device is freed and null
// returned.
std::unique_ptr<RenderDevice> create_gl_device(GlContext& context, Log& log, std::string* description) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string what = fmt::format("OpenGL {} on {}", version ? version : "?", renderer ? renderer : "?");
  auto device = std::make_unique<gl_detail::GlDevice>(context, log);
  std::string error;
  if (!device->init(error)) {
    log.error(fmt::format("renderer: {} cannot be used: {}", what, error));
    return nullptr;
  }
  if (description) *description = what;
  return device;
}

}  // namespace ks

/*
 * Makes and keeps the GL copies of textures, render textures, meshes and cloud maps, and reads the
 * drawn frame back to memory. Textures and meshes live in maps keyed by the resource's id, and the
 * stored revision is compared with the resource's own to decide whether a use costs any work.
 * Texture use goes through bind(), which hands ordinary pictures to upload() and render textures
 * to target(); both work on whatever texture unit is active. The scratch vectors are shared by the
 * uploads, so their contents mean nothing after the call that filled them. An entry stays until
 * release() is given its id.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// Zero names are skipped, so a half-filled entry can be passed. The reset puts the size, revision
// and sampling state back to their starting values, which makes the next use build everything
// again. The map entry itself stays.
void GlDevice::free(GpuTexture& t) {
  if (t.texture) glDeleteTextures(1, &t.texture);
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = GpuTexture{};
}

// Looks for a map baked with exactly this cover value and otherwise bakes one into the least
// recently used slot. The caller must set its own program, vertex array, blending and unit 0
// texture afterwards, because a bake changes those and does not put them back.
GLuint GlDevice::cloud_map(float cover) {
  constexpr int kSize = 512;
  CloudMap* slot = &cloud_maps_[0];
  for (CloudMap& c : cloud_maps_) {
    if (c.texture && c.cover == cover) {
      c.used = pass_serial_;
      return c.texture;
    }
    // An empty slot has used == 0, so it is taken before a filled one that a later pass has drawn
    // with. With used values 7, 3, 0, 0 the third slot is chosen, since a tie keeps the earlier
    // one.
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
  // A reused slot keeps its texture name; the glTexImage2D below replaces the old contents.
  if (!slot->texture) glGenTextures(1, &slot->texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, slot->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 exists, and GL's default minifying filter wants mipmaps, so without this the
  // texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot->texture, 0);
  // The pass's scissor box would otherwise cut the bake down to the pass's own rectangle.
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
  // Deleting the framebuffer only detaches the texture, which lives on in the slot.
  glDeleteFramebuffers(1, &fbo);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // Every pass draws scissored to its viewport with depth testing and culling (the sky sets its own).
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // Recorded only after the bake, so a slot does not claim a cover it was not drawn with when the
  // program fails to build.
  slot->cover = cover;
  slot->used = pass_serial_;
  check_errors("drawing the cloud layer");
  return slot->texture;
}

// The pass's camera, lights and fog, given to a surface program the first time a pass draws with it.

GlDevice::GpuTexture* GlDevice::target(const RenderTexture& rt) {
  // Creates the entry if there is none. References into an unordered_map survive later insertions,
  // so the returned pointer holds until release() erases this id.
  GpuTexture& g = textures_[rt.id()];
  // The texture name is tested as well as the revision, because a new entry starts at revision 0
  // and could match without having any storage.
  if (g.texture && g.revision == rt.revision()) return &g;
  free(g);
  // Made on first use, possibly in the middle of a pass: put back what was bound.
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Scissoring is queried here, not assumed on, since a target may also be made outside a pass.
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
  // The depth and stencil share one renderbuffer, which can be drawn against but not sampled.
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
  // The new texture has GL's default sampling, including a mipmapped minifying filter it has no
  // levels for; -1 makes bind() set the real state.
  g.filter = g.wrap = g.mipmaps = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  return &g;
}

// The smaller levels are made here rather than by glGenerateMipmap: the software driver makes them with
// blits whose shaders it compiles on first use, about 100 ms of the game's start for three small textures.
void GlDevice::upload_levels(GLenum internal, GLenum format, int channels, int width, int height) {
  // Runs until both sides are 1, as mipmapped sampling needs the whole chain. A side that reaches
  // 1 stays there: 8x2 gives 4x1, 2x1 and 1x1. Odd sizes round down, so 5x3 gives 2x1 and then
  // 1x1, and a 1x1 texture adds no levels.
  for (int level = 1; width > 1 || height > 1; ++level) {
    // Takes the size of the level being read, so it must come before the halving.
    next_mip_level(pixel_scratch_, width, height, channels, mip_scratch_);
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), width, height, 0, format,
                 GL_UNSIGNED_BYTE, mip_scratch_.data());
    // The level just made becomes the source of the next one.
    pixel_scratch_.swap(mip_scratch_);
  }
}

// Brings the GL copy up to date in two independent steps, texels when the revision differs and
// sampling state when a setting differs, and returns with the texture bound to the active unit.
// bind() relies on that binding.
GLuint GlDevice::upload(const Texture& t) {
  GpuTexture& g = textures_[t.id()];
  // An encoded picture is decoded for its upload and let go of after it: the texture's own business, so
  // done through const, like a mesh's arrays.
  const bool encoded = t.is_encoded() && g.revision != t.revision();
  if (encoded) const_cast<Texture&>(t).decode();
  const Bitmap& px = t.pixels();
  if (!g.texture) glGenTextures(1, &g.texture);
  glBindTexture(GL_TEXTURE_2D, g.texture);
  // Nearest filtering uses level 0 alone, so no smaller levels are made for it.
  const bool mips = t.mipmaps && t.filter == TextureFilter::Linear;
  if (g.revision != t.revision() && t.is_coverage()) {
    // One channel, read as white with that alpha.
    const std::vector<std::uint8_t>& a = t.alpha();
    const std::size_t row = static_cast<std::size_t>(t.width());
    pixel_scratch_.resize(row * static_cast<std::size_t>(t.height()));
    // Row 0 is the top one and goes last: in a picture 4 rows high, row 0 lands in row 3 and row 1
    // in row 2.
    for (int y = 0; y < t.height(); ++y)
      std::memcpy(&pixel_scratch_[static_cast<std::size_t>(t.height() - 1 - y) * row],
                  &a[static_cast<std::size_t>(y) * row], row);
    // GL's default alignment of 4 would read a 5-texel row of single bytes as 8 bytes and skew the
    // picture. The setting also covers the narrow rows of the smaller levels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage of the same size is refilled in place instead of being allocated again.
    if (g.width == t.width() && g.height == t.height()) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RED, GL_UNSIGNED_BYTE,
                      pixel_scratch_.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width(), t.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                   pixel_scratch_.data());
      // A stored value of 0.5 is sampled as (1, 1, 1, 0.5). The swizzle belongs to the texture
      // object and survives refills, so it is set only with new storage. It goes in one channel at
      // a time because ES 3.0 has no call that sets all four.
      const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      for (int i = 0; i < 4; ++i)
        glTexParameteri(GL_TEXTURE_2D, static_cast<GLenum>(GL_TEXTURE_SWIZZLE_R + i), swizzle[i]);
      g.width = t.width();
      g.height = t.height();
    }
    // Must follow the level 0 upload, because it overwrites pixel_scratch_.
    if (mips) upload_levels(GL_R8, GL_RED, 1, t.width(), t.height());
    release_large_scratch();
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
    if (mips) upload_levels(GL_RGBA8, GL_RGBA, 4, px.width, px.height);
    release_large_scratch();
    g.revision = t.revision();
    // GL has taken its copy by now. `px` refers to the texture's own bitmap and must not be read
    // after this.
    if (encoded) const_cast<Texture&>(t).drop_decoded();
  }
  const int filter = static_cast<int>(t.filter), wrap = static_cast<int>(t.wrap);
  if (g.filter != filter || g.wrap != wrap || g.mipmaps != static_cast<int>(mips)) {
    const bool nearest = t.filter == TextureFilter::Nearest;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // Only minifying has mipmapped modes; the magnifying filter above is plain nearest or linear.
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

// Puts `t` on the given unit with its sampling state applied. The unit is made active first
// because upload() and target() bind to the active one.
void GlDevice::bind(int unit, const Texture* t) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  // Sampling a texture while drawing into it is undefined in GL, so the pass's own target is
  // replaced by white_, as a null texture is.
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
  // Needed even after target(), which binds nothing when the render texture is already up to date.
  glBindTexture(GL_TEXTURE_2D, g->texture);
  const int filter = static_cast<int>(t->filter), wrap = static_cast<int>(t->wrap);
  if (g->filter != filter || g->wrap != wrap) {
    const bool nearest = t->filter == TextureFilter::Nearest;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // Render textures have level 0 only, so their mipmaps setting is not consulted here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    const GLint w = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    g->filter = filter;
    g->wrap = wrap;
  }
}

// Interleaves the mesh's separate arrays into one vertex buffer and records the layout in a vertex
// array object. Returns null when there is nothing to upload; the pointer otherwise holds until
// release() erases the id.
GlDevice::GpuMesh* GlDevice::upload(const Mesh& mesh) {
  auto found = meshes_.find(mesh.id());
  // This test must come before the one for empty arrays: a mesh that released its arrays after
  // uploading is still drawable from its GPU copy.
  if (found != meshes_.end() && found->second.vao && found->second.revision == mesh.revision())
    return &found->second;
  // Checked before meshes_[] so that an empty mesh does not leave an entry behind.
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
    // Arrays shorter than the positions are filled out with defaults: an upward normal, zero
    // texture coordinates and opaque white.
    const glm::vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
    const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
    const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
    v = {{p.x, p.y, p.z},
         {nn.x, nn.y, nn.z},
         {uv.x, uv.y},
         {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)}};
  }
  // Bound first because the vertex array object records the index buffer binding and the attribute
  // pointers made below. Each pointer also captures the vertex buffer bound at the time.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), vertex_scratch_.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  // Indices are 32 bits wide, so draws from this buffer must use GL_UNSIGNED_INT.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  // glBufferData has copied the vertices by now. At 36 bytes each, a capacity above 7281 vertices
  // passes the 256 KiB limit and is given back.
  release_large_scratch();
  // The attributes start at bytes 0, 12, 24 and 32 of each vertex. Their locations, 0 to 3, have
  // to agree with the vertex shader's inputs.
  constexpr GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, byte_offset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, byte_offset(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, byte_offset(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  // Normalised, so a byte of 255 reaches the shader as 1.0 and 128 as about 0.502.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, byte_offset(offsetof(MeshVertex, color)));
  // Unbound so that a later index buffer binding cannot change this mesh's record.
  glBindVertexArray(0);
  g.revision = mesh.revision();
  // The mesh asked for it: the GPU copy is the only one from now on. Meshes are made mutable (shared_ptr
  // to Mesh); the draw list only sees them through const.
  if (mesh.release_after_upload) const_cast<Mesh&>(mesh).release_arrays();
  return &g;
}

// Sizes the bitmap to the frame and reads all rows in one go. With no drawn frame it returns false
// and leaves `out` untouched.
bool GlDevice::read_frame(Bitmap& out) {
  if (!frame_fbo_ || !frame_drawn_) return false;
  out.width = frame_w_;
  out.height = frame_h_;
  out.rgba.resize(static_cast<std::size_t>(frame_w_) * 4 * static_cast<std::size_t>(frame_h_));
  return read_frame_rows(0, frame_h_, out.rgba.data());
}

// Rows are counted from the top of the picture and come out top first. `out` must have room for
// frame width * 4 * count bytes; a range that is empty or runs outside the frame is refused before
// anything is written.
bool GlDevice::read_frame_rows(int top, int count, std::uint8_t* out) {
  if (!frame_fbo_ || !frame_drawn_ || top < 0 || count <= 0 || top + count > frame_h_) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts from the bottom, so the block's lowest row is the start: in a frame 720 high, top 0
  // and count 100 read from y = 620.
  glReadPixels(0, frame_h_ - top - count, frame_w_, count, GL_RGBA, GL_UNSIGNED_BYTE, out);
  // Leaves the frame bound for both reading and drawing, whatever was bound before the call.
  glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo_);
  // GL's rows run bottom up; turned over in place, so reading costs no second copy.
  const std::size_t row = static_cast<std::size_t>(frame_w_) * 4;
  std::vector<std::uint8_t> swap(row);
  // Works inward from both ends: of 5 rows, 0 swaps with 4 and 1 with 3, while row 2 is already in
  // place.
  for (int a = 0, b = count - 1; a < b; ++a, --b) {
    std::uint8_t* upper = out + static_cast<std::size_t>(a) * row;
    std::uint8_t* lower = out + static_cast<std::size_t>(b) * row;
    std::memcpy(swap.data(), upper, row);
    std::memcpy(upper, lower, row);
    std::memcpy(lower, swap.data(), row);
  }
  // What the screen shows is opaque, whatever alpha the clears and blends left behind.
  const std::size_t bytes = row * static_cast<std::size_t>(count);
  // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and so on.
  for (std::size_t i = 3; i < bytes; i += 4) out[i] = 255;
  check_errors("reading the frame");
  return true;
}

// Ids without an entry are skipped, so a resource that was not uploaded can be listed. The entries
// have no destructors that free GL objects, so the names are deleted before the erase. Pointers
// earlier returned for these ids become invalid.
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

}  // namespace ks::gl_detail

/*
 * Holds the CPU side of textures: pixel storage, linear resizing, image decoding and the
 * bookkeeping a renderer needs to keep GPU copies in step. A picture lives as plain RGBA, as
 * one-byte coverage, or as compressed file bytes that decode() expands and drop_decoded() lets
 * shrink again. Edits raise the revision through bump(), while construction and destruction
 * maintain a set of live addresses and a queue of ids to free. None of that shared state is
 * locked, so textures must be made and destroyed on one thread at a time.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include "engine/core/log.h"
#include "engine/render/render_texture.h"

namespace ks {

namespace {
// Addresses of the live textures, so a RawImage's untyped pointer is only ever read as a Texture when it
// is one.
std::unordered_set<const void*>& live_textures() {
  static std::unordered_set<const void*> set;
  return set;
}
}  // namespace

namespace detail {
GpuReleases& gpu_releases() {
  static GpuReleases releases;
  return releases;
}
std::uint64_t next_resource_id() {
  // Counts up from 1 without reuse, so an id waiting in the release queue cannot match a texture
  // made later.
  static std::uint64_t next = 1;
  return next++;
}
}  // namespace detail

Bitmap::Bitmap(int w, int h, glm::u8vec4 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], &fill[0], 4);
}

glm::u8vec4 Bitmap::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Bitmap::set(int x, int y, glm::u8vec4 c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  std::memcpy(&rgba[i], &c[0], 4);
}

void next_mip_level(std::span<const std::uint8_t> src, int width, int height, int channels,
                    std::vector<std::uint8_t>& out) {
  // Halving rounds down: 4 texels average in pairs, while 5 become 2 with centres at 0.75 and
  // 3.25, so the middle texel adds nothing.
  const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
  out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(channels));
  resample_linear(src, width, height, channels, w, h, 0, h, out.data());
}

void resample_linear(std::span<const std::uint8_t> src, int width, int height, int channels, int to_width,
                     int to_height, int first, int count, std::uint8_t* out) {
  const auto c = static_cast<std::size_t>(channels);
  if (width <= 0 || height <= 0 || to_width <= 0 || first < 0 || count <= 0 || first + count > to_height ||
      src.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * c)
    return;
  // Where each texel's centre falls in the source: its two neighbours and the weight of the second.
  struct Tap {
    std::size_t a, b;
    float t;
  };
  // Going from 2 texels to 4, the centres land at -0.25, 0.25, 0.75 and 1.25, and the outer two
  // are clamped to 0 and 1.
  const auto taps = [](int from, int to) {
    std::vector<Tap> list(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
      // Past the outer centres (a picture made larger) the edge texel holds, as a clamped sampler's does.
      const float at = std::clamp(
          (static_cast<float>(i) + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f, 0.0f,
          static_cast<float>(from - 1));
      const float lo = std::floor(at);
      // At the last texel b equals a, which keeps the second read inside the picture.
      const int a = std::clamp(static_cast<int>(lo), 0, from - 1), b = std::min(a + 1, from - 1);
      list[static_cast<std::size_t>(i)] = {static_cast<std::size_t>(a), static_cast<std::size_t>(b), at - lo};
    }
    return list;
  };
  // Row taps cover the full target height even for a partial range, so a picture resized in bands
  // matches one resized whole.
  const std::vector<Tap> xs = taps(width, to_width), ys = taps(height, to_height);
  const std::size_t row = static_cast<std::size_t>(width) * c;
  std::uint8_t* to = out;
  for (auto y_at = ys.begin() + first; y_at != ys.begin() + first + count; ++y_at) {
    const Tap& y = *y_at;
    const std::uint8_t* r0 = src.data() + y.a * row;
    const std::uint8_t* r1 = src.data() + y.b * row;
    for (const Tap& x : xs)
      for (std::size_t k = 0; k < c; ++k) {
        // Blends across both rows, then down between them. The final 0.5 makes the cast round:
        // halfway between 10 and 13 is 11.5, stored as 12.
        const float top =
            static_cast<float>(r0[x.a * c + k]) * (1.0f - x.t) + static_cast<float>(r0[x.b * c + k]) * x.t;
        const float bottom =
            static_cast<float>(r1[x.a * c + k]) * (1.0f - x.t) + static_cast<float>(r1[x.b * c + k]) * x.t;
        *to++ = static_cast<std::uint8_t>(top * (1.0f - y.t) + bottom * y.t + 0.5f);
      }
  }
}

Texture::Texture(int width, int height) : Texture(Bitmap(std::max(width, 1), std::max(height, 1))) {}

Texture::Texture(Bitmap pixels) : id_(detail::next_resource_id()) {
  // A virtual call made from this constructor reaches Texture's own is_render_texture(), which is
  // false, so an empty bitmap becomes one transparent pixel.
  set_pixels(std::move(pixels));
  live_textures().insert(static_cast<const void*>(this));
}

Texture::Texture(int width, int height, Coverage) : coverage_(true), id_(detail::next_resource_id()) {
  set_size(width, height);
  // Sized from the members, which set_size() has already raised to at least 1.
  alpha_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  live_textures().insert(static_cast<const void*>(this));
}

Texture::~Texture() {
  live_textures().erase(static_cast<const void*>(this));
  auto& releases = detail::gpu_releases();
  // Only the id is queued, since the GL context may not be current here. With nobody collecting,
  // the list would just grow.
  if (releases.collecting) releases.textures.push_back(id_);
}

namespace {
// What stb decoded (RGBA, `w` x `h`) as a bitmap; stb's buffer is freed.
Bitmap take_decoded(stbi_uc* data, int w, int h) {
  Bitmap b;
  b.width = w;
  b.height = h;
  b.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return b;
}
}  // namespace

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& file, Log& log) {
  int w = 0, h = 0, channels = 0;
  // The 4 forces RGBA output whatever the file holds; channels receives the file's own count.
  stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
  if (!data) {
    log.error(fmt::format("texture {} could not be read: {}", file.string(), stbi_failure_reason()));
    return nullptr;
  }
  return std::make_shared<Texture>(take_decoded(data, w, h));
}

std::shared_ptr<Texture> Texture::encoded(std::vector<std::uint8_t> bytes, int width, int height) {
  auto t = std::make_shared<Texture>(Bitmap());
  // Removes the placeholder pixel directly, as set_pixels() would put it back and decode() skips a
  // texture that already has pixels.
  t->pixels_ = Bitmap();
  t->set_size(width, height);
  t->encoded_ = std::move(bytes);
  return t;
}

void Texture::decode() {
  if (encoded_.empty() || !pixels_.empty()) return;
  int w = 0, h = 0, channels = 0;
  stbi_uc* data =
      stbi_load_from_memory(encoded_.data(), static_cast<int>(encoded_.size()), &w, &h, &channels, 4);
  // The decoded size must match the one announced to users of width() and height(). Otherwise a
  // transparent picture of that size stands in, which also stops repeated decoding until it is
  // dropped.
  if (data && w == width_ && h == height_) {
    pixels_ = take_decoded(data, w, h);
  } else {
    if (data) stbi_image_free(data);
    pixels_ = Bitmap(width_, height_);
  }
}

void Texture::drop_decoded() {
  // Plain textures are left alone because pixels_ is their only copy.
  if (!encoded_.empty()) pixels_ = Bitmap();
}

void Texture::set_pixels(Bitmap pixels) {
  encoded_.clear();
  if (pixels.empty() && !is_render_texture()) pixels = Bitmap(1, 1);
  pixels_ = std::move(pixels);
  if (!pixels_.empty()) set_size(pixels_.width, pixels_.height);
  bump();
}

Bitmap& Texture::edit_pixels() {
  decode();  // an encoded picture is edited as the pixels it stands for, and is plain pixels from then on
  // Must follow decode(), which reads these bytes. If they stayed, drop_decoded() would throw the
  // edits away.
  encoded_.clear();
  // Counted before the caller writes, so ask for the reference again for each later round of
  // edits.
  bump();
  return pixels_;
}

std::vector<std::uint8_t>& Texture::edit_alpha() {
  bump();
  return alpha_;
}

void Texture::set_size(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

Texture* Texture::from_widget(const std::shared_ptr<void>& texture) {
  const void* p = texture.get();
  // The address is looked up before any cast. A derived texture is found only while its Texture
  // base shares its address.
  if (!p || !live_textures().contains(p)) return nullptr;
  return static_cast<Texture*>(const_cast<void*>(p));
}

RenderTexture::RenderTexture(int width, int height, bool depth) : Texture(1, 1), depth_(depth) {
  // Drops the base's 1x1 pixel now that is_render_texture() answers for the derived class;
  // resize() then sets the real size.
  set_pixels(Bitmap());
  resize(width, height);
}

void RenderTexture::resize(int width, int height) {
  set_size(width, height);
  bump();
}

}  // namespace ks

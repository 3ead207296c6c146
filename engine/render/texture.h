#pragma once
// Textures: pixels the game makes or loads (sprites, pictures, the font atlas). They are shared
// (std::shared_ptr) between whoever made them and the materials and widgets that show them; the renderer
// keeps the GPU copy, refreshes it when the pixels change and frees it when the texture is destroyed.
// Texture coordinates follow the GL habit: (0, 0) is the bottom-left corner of the picture.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec4.hpp>

namespace ks {

class Log;

/// RGBA8 pixels, rows top first (the order of image files and screenshots).
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  Bitmap() = default;
  /// Filled with `fill`. Sizes below 0 read as 0.
  Bitmap(int w, int h, glm::u8vec4 fill = {0, 0, 0, 0});
  [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
  /// The pixel at column x, row y (top first); transparent black outside the picture.
  [[nodiscard]] glm::u8vec4 at(int x, int y) const;
  void set(int x, int y, glm::u8vec4 c);
};

/// The next level of a mip chain: `src` (`width` x `height` texels of `channels` bytes) at half the size,
/// at least 1 each way, into `out`. Each texel is what a linear blit of the whole level samples at its
/// centre: the average of the 2x2 it covers when a size is even. Rows may run either way up.
void next_mip_level(std::span<const std::uint8_t> src, int width, int height, int channels,
                    std::vector<std::uint8_t>& out);
/// `src` (`width` x `height` texels of `channels` bytes) resized to `to_width` x `to_height` the way a
/// linear blit samples it, each texel at its centre; rows [first, first + count) of the result into `out`
/// (count rows of to_width texels). Rows run the same way up in both. Nothing is written when `src` is
/// short or the rows are not all in the result.
void resample_linear(std::span<const std::uint8_t> src, int width, int height, int channels, int to_width,
                     int to_height, int first, int count, std::uint8_t* out);

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Clamp, Repeat };

class Texture {
 public:
  /// Transparent black pixels; sizes below 1 read as 1.
  Texture(int width, int height);
  explicit Texture(Bitmap pixels);
  /// One channel of coverage (glyphs): drawn as white with that alpha, a quarter of the memory of RGBA.
  /// Its pixels() stay empty; alpha() holds one byte a pixel, rows top first, all 0 to begin with.
  struct Coverage {};
  Texture(int width, int height, Coverage);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Decodes an image file (PNG, JPEG, TGA, BMP). Null, with a log line, when it is missing or unreadable.
  [[nodiscard]] static std::shared_ptr<Texture> load(const std::filesystem::path& file, Log& log);
  /// A picture kept as its file's bytes (`width` x `height` once decoded, which the caller has checked):
  /// the renderer decodes it when it first draws it and lets the pixels go once they are on the GPU, so a
  /// picture that may never be shown costs its compressed size. pixels() is empty meanwhile.
  [[nodiscard]] static std::shared_ptr<Texture> encoded(std::vector<std::uint8_t> bytes, int width,
                                                        int height);
  [[nodiscard]] bool is_encoded() const { return !encoded_.empty(); }
  /// An encoded picture's pixels, decoded from its bytes (transparent if they no longer decode). The
  /// renderer's, before it uploads; not a change.
  void decode();
  /// Lets go of an encoded picture's decoded pixels; not a change.
  void drop_decoded();

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  /// The CPU pixels (empty for a render texture, whose pixels live on the GPU only).
  [[nodiscard]] const Bitmap& pixels() const { return pixels_; }
  /// Replaces the pixels (and the size); the GPU copy follows at the next draw.
  void set_pixels(Bitmap pixels);
  /// The pixels for editing in place; counts as a change.
  Bitmap& edit_pixels();
  [[nodiscard]] bool is_coverage() const { return coverage_; }
  /// A coverage texture's bytes (empty for the others).
  [[nodiscard]] const std::vector<std::uint8_t>& alpha() const { return alpha_; }
  /// For editing in place; counts as a change.
  std::vector<std::uint8_t>& edit_alpha();

  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Clamp;
  /// Smaller copies for drawing it small (linear filtering only); render textures have none.
  bool mipmaps = true;

  /// Unique for the process; the renderer's GPU copies are keyed by it.
  [[nodiscard]] std::uint64_t id() const { return id_; }
  /// Grows with every change of pixels or size.
  [[nodiscard]] std::uint32_t revision() const { return revision_; }
  [[nodiscard]] virtual bool is_render_texture() const { return false; }

  /// The Texture behind a RawImage's `texture`: a shared_ptr<Texture> or <RenderTexture> stored there.
  /// Null when it holds anything else (or nothing), so a stray pointer is never drawn.
  [[nodiscard]] static Texture* from_widget(const std::shared_ptr<void>& texture);

 protected:
  void set_size(int width, int height);
  void bump() { ++revision_; }

 private:
  Bitmap pixels_;
  std::vector<std::uint8_t> alpha_;
  std::vector<std::uint8_t> encoded_;
  bool coverage_ = false;
  int width_ = 1;
  int height_ = 1;
  std::uint64_t id_;
  std::uint32_t revision_ = 1;
};

namespace detail {
/// GPU resources whose owner went away, waiting for the renderer to free them with its context current.
/// Only collected while a GL renderer is alive; otherwise there is nothing to free.
struct GpuReleases {
  std::vector<std::uint64_t> meshes;
  std::vector<std::uint64_t> textures;
  bool collecting = false;
};
GpuReleases& gpu_releases();
std::uint64_t next_resource_id();
}  // namespace detail

}  // namespace ks

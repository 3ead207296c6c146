#pragma once
// The UI's font: a TrueType file rasterised with stb_truetype into one glyph atlas on demand, at a set of
// pixel sizes a little apart (the nearest one at or above the wanted size is scaled down), and text laid
// out in a rect: UTF-8, line breaks, word wrap, nine alignments. The atlas also holds a white block, so
// plain rects and text share one texture and draw together. Internal to the render module.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/texture.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

struct stbtt_fontinfo;

namespace ks {

class Log;

class Font {
 public:
  /// A glyph's rect in pixels (y down) and its place in the atlas (texture coordinates, v up).
  struct GlyphQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 uv_min{0.0f};  // at `min`
    glm::vec2 uv_max{0.0f};  // at `max`
  };

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// Reads the font file. False, with a log line, when it is missing or not a font; texts then lay out
  /// to nothing.
  bool load(const std::filesystem::path& file, Log& log);
  [[nodiscard]] bool loaded() const { return info_ != nullptr; }

  [[nodiscard]] Texture& atlas() { return *atlas_; }
  [[nodiscard]] std::shared_ptr<Texture> atlas_ptr() const { return atlas_; }
  /// Texture coordinates of the white block.
  [[nodiscard]] glm::vec2 white_uv() const { return white_uv_; }

  /// Call once per frame before laying out: an atlas that filled up is started afresh.
  void begin_frame();

  /// Appends the glyphs of `text` at `pixel_size` placed in `rect` (pixels, y down) to `out`. Lines
  /// longer than the rect wrap at spaces when `wrap` is set; lines past the rect still draw.
  void layout(std::string_view text, float pixel_size, const LayoutRect& rect, TextAlign align, bool wrap,
              std::vector<GlyphQuad>& out);
  /// The distance between baselines at `pixel_size`.
  [[nodiscard]] float line_height(float pixel_size) const;
  /// The width of the widest line, unwrapped.
  [[nodiscard]] float measure(std::string_view text, float pixel_size);

 private:
  struct Glyph {
    std::uint16_t x = 0, y = 0, w = 0, h = 0;  // in the atlas
    std::int16_t left = 0, top = 0;  // bitmap offset from the pen on the baseline, at the bucket size
    bool placed = false;
  };
  struct Line {
    std::size_t begin = 0, end = 0;  // into codepoints_
    float width = 0.0f;
  };

  [[nodiscard]] int glyph_index(std::uint32_t codepoint);
  const Glyph* glyph(int index, int bucket);
  void reset_atlas();
  void decode(std::string_view text);
  void break_lines(float scale, float max_width, bool wrap);
  [[nodiscard]] float advance(int glyph, int next, float scale) const;

  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  int ascent_ = 0, descent_ = 0, line_gap_ = 0;
  std::shared_ptr<Texture> atlas_;
  glm::vec2 white_uv_{0.0f};
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  bool full_ = false;
  bool full_logged_ = false;
  Log* log_ = nullptr;
  std::unordered_map<std::uint32_t, int> indices_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::vector<unsigned char> scratch_;
  std::vector<std::uint32_t> codepoints_;
  std::vector<int> glyph_ids_;
  std::vector<Line> lines_;
};

}  // namespace ks

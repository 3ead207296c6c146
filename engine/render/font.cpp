/*
 * Lays out UTF-8 text as textured quads, rasterising glyphs on demand into one shared atlas.
 * layout() decodes the text into codepoints and glyph indices, breaks them into lines, then places
 * each glyph, fetching its atlas slot through glyph(). measure() takes the same first two steps
 * but draws nothing into the atlas. Both reuse the same member buffers, so each call overwrites
 * the previous call's decoded text and lines. A full atlas is emptied only in begin_frame(), which
 * has to run before a frame's first layout(), because quads already handed out hold coordinates
 * into it.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include <fmt/format.h>
#include <stb/stb_truetype.h>

#include "engine/core/log.h"

namespace ks {

namespace {

constexpr int kAtlasSize = 1024;
constexpr int kWhiteBlock = 4;
constexpr int kPadding = 1;
// Glyphs are rasterised at these pixel sizes (about 12% apart) and scaled down to the size wanted, so a
// tween that grows a label over many frames does not fill the atlas with a size per frame.
constexpr std::array<int, 23> kBuckets = {8,  10, 12, 14, 16, 18, 20, 23, 26,  29,  32, 36,
                                          40, 45, 51, 57, 64, 72, 81, 91, 102, 114, 128};

int bucket_for(float pixels) {
  // Picks the first size that is large enough, which relies on the table being in ascending order.
  // A wish for 24 pixels gets 26 and is scaled down; anything above 128 gets 128 and is scaled up.
  for (int b : kBuckets)
    if (static_cast<float>(b) >= pixels) return b;
  return kBuckets.back();
}

// Decodes one UTF-8 sequence at `i`; a malformed one reads as U+FFFD and skips one byte.
std::uint32_t next_codepoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k]));
  };
  const std::uint32_t c = byte(i);
  int extra = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The last byte of the sequence would be at i + extra, so a sequence cut off by the end of the
  // text stops here before anything is read past it.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const std::uint32_t b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  const std::uint32_t min_for[4] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms, surrogates and values past U+10FFFF are refused. Their bytes had the right
  // shape, so i has already moved past the whole sequence and one replacement character covers it.
  if (cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

Font::Font() : atlas_(std::make_shared<Texture>(kAtlasSize, kAtlasSize, Texture::Coverage{})) {
  atlas_->mipmaps = false;
  reset_atlas();
}

Font::~Font() = default;

bool Font::load(const std::filesystem::path& file, Log& log) {
  log_ = &log;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  // The stream opens at its end, so tellg() gives the file size; a file that did not open becomes
  // -1.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) {
    log.error(fmt::format("renderer: font {} could not be read; texts will not be drawn", file.string()));
    return false;
  }
  data_.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data_.data()), size);
  auto info = std::make_unique<stbtt_fontinfo>();
  const int offset = data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(info.get(), data_.data(), offset)) {
    log.error(fmt::format("renderer: {} is not a font stb_truetype can read; texts will not be drawn",
                          file.string()));
    data_.clear();
    return false;
  }
  stbtt_GetFontVMetrics(info.get(), &ascent_, &descent_, &line_gap_);
  // stb_truetype reads the font from the bytes in data_ instead of copying them, so data_ must
  // stay in place for as long as info_ is used.
  info_ = std::move(info);
  // Glyph indices and atlas slots belong to one font and carry no mark of which, so both caches
  // must go when the font changes.
  indices_.clear();
  reset_atlas();
  return true;
}

void Font::reset_atlas() {
  std::vector<std::uint8_t>& a = atlas_->edit_alpha();
  std::fill(a.begin(), a.end(), std::uint8_t{0});
  for (int y = 0; y < kWhiteBlock; ++y)
    std::fill_n(a.begin() + static_cast<std::ptrdiff_t>(y) * kAtlasSize, kWhiteBlock, std::uint8_t{255});
  const float s = static_cast<float>(kAtlasSize);
  // The middle of the white block, so a filtered read touches only white texels and solid shapes
  // can share the glyph texture. Row 0 of the atlas is at v = 1, hence the flip.
  white_uv_ = {static_cast<float>(kWhiteBlock / 2) / s, 1.0f - static_cast<float>(kWhiteBlock / 2) / s};
  glyphs_.clear();
  // The first shelf begins beside the white block and starts out as tall as the block, so the next
  // shelf begins below it and no glyph overwrites it.
  shelf_x_ = kWhiteBlock + kPadding;
  shelf_y_ = 0;
  shelf_h_ = kWhiteBlock;
  full_ = false;
}

void Font::begin_frame() {
  if (!full_) return;
  if (log_ && !full_logged_) {
    log_->info("renderer: the glyph atlas filled up; it starts afresh (this is logged once)");
    full_logged_ = true;
  }
  reset_atlas();
}

int Font::glyph_index(std::uint32_t codepoint) {
  auto it = indices_.find(codepoint);
  if (it != indices_.end()) return it->second;
  const int g = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(codepoint));
  // A codepoint the font lacks gets index 0, the font's missing-glyph shape, and that answer is
  // cached as well.
  indices_.emplace(codepoint, g);
  return g;
}

const Font::Glyph* Font::glyph(int index, int bucket) {
  // The bucket takes the low 8 bits, which its largest value, 128, fits; the index sits above
  // them. One glyph therefore has a separate slot for each bucket it is drawn at.
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 8) |
                            static_cast<std::uint64_t>(bucket);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  // Glyphs already in the atlas are still found above, so when it is full only new ones go missing
  // until the next reset.
  if (full_) return nullptr;
  const float scale = stbtt_ScaleForMappingEmToPixels(info_.get(), static_cast<float>(bucket));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(info_.get(), index, scale, scale, &x0, &y0, &x1, &y1);
  Glyph g;
  g.left = static_cast<std::int16_t>(x0);
  g.top = static_cast<std::int16_t>(y0);
  const int w = x1 - x0, h = y1 - y0;
  // A glyph with no ink, such as a space, skips the packing but is still cached, without being
  // marked as placed.
  if (w > 0 && h > 0) {
    // Glyphs fill a shelf from left to right. When one does not fit, a new shelf opens below the
    // tallest glyph of the current one, with a pixel of padding between them.
    if (shelf_x_ + w + kPadding > kAtlasSize) {
      shelf_x_ = 0;
      shelf_y_ += shelf_h_ + kPadding;
      shelf_h_ = 0;
    }
    if (shelf_y_ + h + kPadding > kAtlasSize || w + kPadding > kAtlasSize) {
      full_ = true;
      return nullptr;
    }
    scratch_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    stbtt_MakeGlyphBitmap(info_.get(), scratch_.data(), w, h, w, scale, scale, index);
    std::vector<std::uint8_t>& a = atlas_->edit_alpha();
    for (int y = 0; y < h; ++y)
      std::copy_n(scratch_.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                  a.begin() + static_cast<std::ptrdiff_t>(shelf_y_ + y) * kAtlasSize + shelf_x_);
    g.x = static_cast<std::uint16_t>(shelf_x_);
    g.y = static_cast<std::uint16_t>(shelf_y_);
    g.w = static_cast<std::uint16_t>(w);
    g.h = static_cast<std::uint16_t>(h);
    g.placed = true;
    shelf_x_ += w + kPadding;
    shelf_h_ = std::max(shelf_h_, h);
  }
  return &glyphs_.emplace(key, g).first->second;
}

float Font::line_height(float pixel_size) const {
  if (!info_) return 0.0f;
  const float scale = stbtt_ScaleForMappingEmToPixels(info_.get(), pixel_size);
  // The descent is negative in stb_truetype, so subtracting it adds the depth below the baseline.
  // With ascent 1500, descent -500 and gap 100, a line is 2100 font units before scaling.
  return static_cast<float>(ascent_ - descent_ + line_gap_) * scale;
}

float Font::advance(int g, int next, float scale) const {
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(info_.get(), g, &adv, &lsb);
  float a = static_cast<float>(adv) * scale;
  // A negative next means there is no neighbour to kern against, as at the end of a line.
  if (next >= 0) a += static_cast<float>(stbtt_GetGlyphKernAdvance(info_.get(), g, next)) * scale;
  return a;
}

void Font::decode(std::string_view text) {
  codepoints_.clear();
  glyph_ids_.clear();
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t cp = next_codepoint(text, i);
    // Dropping carriage returns makes a CR LF pair count as one line break.
    if (cp == '\r') continue;
    codepoints_.push_back(cp);
    // A line break gets -1, which keeps it out of kerning. A tab borrows the space's glyph and so
    // advances by one space, but break_lines() does not break at it.
    glyph_ids_.push_back(cp == '\n' ? -1 : glyph_index(cp == '\t' ? ' ' : cp));
  }
}

void Font::break_lines(float scale, float max_width, bool wrap) {
  lines_.clear();
  const std::size_t n = codepoints_.size();
  std::size_t start = 0;
  // Reaching n is allowed, so text ending in a line break gets a last empty line, and empty text
  // gets one empty line.
  while (start <= n) {
    std::size_t end = start;
    float width = 0.0f;
    std::size_t last_space = SIZE_MAX;
    float width_at_space = 0.0f;
    bool broke = false;
    while (end < n && codepoints_[end] != '\n') {
      const int next = end + 1 < n && glyph_ids_[end + 1] >= 0 ? glyph_ids_[end + 1] : -1;
      const float a = advance(glyph_ids_[end], next, scale);
      if (codepoints_[end] == ' ') {
        last_space = end;
        // Widths are kept up to the space, so a line broken there needs no second measuring. With
        // advances of 10 and a limit of 35, "ab cd" overflows at c (30 + 10) and breaks into "ab"
        // and "cd", each 20 wide. A word with no space before it on its line is never split and
        // runs past the limit.
        width_at_space = width;
      } else if (wrap && width + a > max_width + 0.5f && last_space != SIZE_MAX) {
        // Break at the last space; the space itself is dropped.
        lines_.push_back({start, last_space, width_at_space});
        start = last_space + 1;
        broke = true;
        break;
      }
      width += a;
      ++end;
    }
    if (broke) continue;
    // Trailing spaces do not count toward the width alignment sees.
    float trimmed = width;
    for (std::size_t k = end; k > start && codepoints_[k - 1] == ' ';) {
      --k;
      trimmed -= advance(glyph_ids_[k], -1, scale);
    }
    lines_.push_back({start, end, std::max(trimmed, 0.0f)});
    if (end >= n) break;
    start = end + 1;  // past the line break
  }
}

void Font::layout(std::string_view text, float pixel_size, const LayoutRect& rect, TextAlign align, bool wrap,
                  std::vector<GlyphQuad>& out) {
  // Written as a negated comparison so that a NaN size is turned away too. Quads are appended to
  // out, and what it already holds is kept.
  if (!info_ || text.empty() || !(pixel_size > 0.5f)) return;
  const int bucket = bucket_for(pixel_size);
  const float scale = stbtt_ScaleForMappingEmToPixels(info_.get(), pixel_size);
  // Glyph boxes are in bucket pixels and k brings them to the wanted size, while advances use
  // scale directly. At 24 pixels the bucket is 26 and k is about 0.92.
  const float k = pixel_size / static_cast<float>(bucket);
  decode(text);
  break_lines(scale, rect.size.x, wrap);

  const float line_h = static_cast<float>(ascent_ - descent_ + line_gap_) * scale;
  const float block = line_h * static_cast<float>(lines_.size());
  const int a = static_cast<int>(align);
  // Value 5, for example, gives column 2 and row 1: flush right and centred vertically.
  const int column = a % 3, row = a / 3;  // TextAlign runs TopLeft, Top, TopRight, Left, ...
  float top = rect.position.y;
  if (row == 1)
    top += (rect.size.y - block) * 0.5f;
  else if (row == 2)
    top += rect.size.y - block;
  const float atlas = static_cast<float>(kAtlasSize);

  for (std::size_t li = 0; li < lines_.size(); ++li) {
    const Line& line = lines_[li];
    float x = rect.position.x;
    if (column == 1)
      x += (rect.size.x - line.width) * 0.5f;
    else if (column == 2)
      x += rect.size.x - line.width;
    // Each line starts on a whole pixel, and so does its baseline; the pen then moves on by
    // unrounded advances.
    x = std::round(x);
    const float baseline =
        std::round(top + line_h * static_cast<float>(li) + static_cast<float>(ascent_) * scale);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const int g = glyph_ids_[i];
      const int next = i + 1 < line.end ? glyph_ids_[i + 1] : -1;
      if (codepoints_[i] != ' ' && codepoints_[i] != '\t') {
        // The slot is null once the atlas has no room. Such a glyph is not drawn, but the pen
        // still advances, so the rest of the line keeps its place.
        if (const Glyph* gl = glyph(g, bucket); gl && gl->placed) {
          GlyphQuad q;
          q.min = {x + static_cast<float>(gl->left) * k, baseline + static_cast<float>(gl->top) * k};
          q.max = q.min + glm::vec2(static_cast<float>(gl->w), static_cast<float>(gl->h)) * k;
          q.uv_min = {static_cast<float>(gl->x) / atlas, 1.0f - static_cast<float>(gl->y) / atlas};
          q.uv_max = {static_cast<float>(gl->x + gl->w) / atlas,
                      1.0f - static_cast<float>(gl->y + gl->h) / atlas};
          out.push_back(q);
        }
      }
      x += advance(g, next, scale);
    }
  }
}

float Font::measure(std::string_view text, float pixel_size) {
  if (!info_ || text.empty()) return 0.0f;
  decode(text);
  // With wrapping off the width limit is ignored, so lines end only at line breaks in the text and
  // the widest one is the result.
  break_lines(stbtt_ScaleForMappingEmToPixels(info_.get(), pixel_size), 0.0f, false);
  float w = 0.0f;
  for (const Line& l : lines_) w = std::max(w, l.width);
  return w;
}

}  // namespace ks

#pragma once
// Writes a picture as a PNG file a band of rows at a time, so saving a frame never holds the whole
// picture, its filtered copy and its compressed copy at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace ks {

/// Fills `count` rows of RGBA pixels from row `top` (top first) into `out`; false when they cannot be had.
using PngRows = std::function<bool(int top, int count, std::uint8_t* out)>;

/// Writes a `width` x `height` RGBA picture to `file`, asking `rows` for bands of at most `band` rows.
/// Every step is checked: on failure `error` says why and no cut-off file is left behind.
bool write_png(const std::filesystem::path& file, int width, int height, const PngRows& rows,
               std::string* error, int band = 32);

}  // namespace ks

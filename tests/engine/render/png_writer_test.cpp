// The banded PNG writer: what it writes reads back pixel for pixel, and a failure leaves no file.
#include "engine/render/png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "tests/support/temp_dir.h"

namespace {

// A picture every filter has something to do with: gradients, noise, flat runs and alpha.
std::uint8_t pixel(int x, int y, int c) {
  if (c == 3) return static_cast<std::uint8_t>(255 - (x * 7 + y) % 90);
  // Blocks 5 wide and 3 high take turns; one in three is flat.
  if ((x / 5 + y / 3) % 3 == 0) return 40;
  // The cast wraps the sum at 256: x 200, y 0, c 0 gives 600 + 5 = 605, stored as 93.
  return static_cast<std::uint8_t>(x * (c + 3) + y * (5 - c) + ((x * 131 + y * 71 + c * 17) % 13));
}

TEST(PngWriter, WhatItWritesReadsBackExactlyWhateverTheBands) {
  ks::test::TempDir dir;
  // Width, height, band: 23 rows in fives leave a last band of three, 64 fit one band exactly, and
  // a single row is far shorter than its band of 32.
  for (const auto [w, h, band] :
       {std::array{37, 23, 5}, std::array{64, 64, 64}, std::array{1, 1, 32}, std::array{300, 41, 7}}) {
    const std::filesystem::path file = dir.path() / ("p" + std::to_string(w) + ".png");
    // The init-captures copy the structured bindings, which a plain capture could not name before
    // C++20.
    const ks::PngRows rows = [w = w, h = h](int top, int count, std::uint8_t* out) {
      // An ASSERT would not compile here, since it returns nothing from a lambda that returns
      // bool.
      EXPECT_LE(top + count, h);
      for (int y = top; y < top + count; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 4; ++c) *out++ = pixel(x, y, c);
      return true;
    };
    std::string error;
    ASSERT_TRUE(ks::write_png(file, w, h, rows, &error, band)) << error;
    int rw = 0, rh = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &rw, &rh, &n, 4);
    ASSERT_NE(px, nullptr) << w << "x" << h << ": " << stbi_failure_reason();
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    // Counting mismatches first gives one failure per picture instead of one per channel.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) wrong += px[(y * w + x) * 4 + c] != pixel(x, y, c);
    stbi_image_free(px);
    EXPECT_EQ(wrong, 0) << w << "x" << h << " in bands of " << band;
  }
}

TEST(PngWriter, RowsThatCannotBeReadLeaveNoFile) {
  ks::test::TempDir dir;
  const std::filesystem::path file = dir.path() / "cut.png";
  const ks::PngRows rows = [](int top, int count, std::uint8_t* out) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(count) * 16 * 4, std::uint8_t{9});
    // Sixteen rows in bands of eight ask for top 0, which succeeds, then top 8, which fails after
    // a good band was already delivered.
    return top < 8;  // the second band fails
  };
  std::string error;
  EXPECT_FALSE(ks::write_png(file, 16, 16, rows, &error, 8));
  EXPECT_EQ(error, "the frame could not be read back");
  EXPECT_FALSE(std::filesystem::exists(file)) << "a cut-off picture is worse than none";
}

}  // namespace

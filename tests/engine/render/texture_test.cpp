// The smaller levels of a mip chain, made on the CPU.
#include "engine/render/texture.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace ks {
namespace {

struct MipCase {
  const char* name;
  int width, height, channels;
  std::vector<std::uint8_t> texels;
  std::vector<std::uint8_t> want;
};

class NextMipLevelTest : public ::testing::TestWithParam<MipCase> {};

TEST_P(NextMipLevelTest, EachTexelIsWhatALinearBlitSamplesAtItsCentre) {
  const MipCase& c = GetParam();
  std::vector<std::uint8_t> out{1, 2, 3};  // whatever it held is replaced
  next_mip_level(c.texels, c.width, c.height, c.channels, out);
  EXPECT_EQ(out, c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextMipLevelTest,
                         ::testing::Values(
                             // Even sizes: each texel is its 2x2's average, rounded; channels stay apart.
                             MipCase{
                                 "TwoByTwoAverages", 2, 2, 2, {0, 255, 255, 0, 255, 0, 1, 255}, {128, 128}},
                             MipCase{"FourByTwo", 4, 2, 1, {0, 10, 200, 200, 20, 30, 100, 0}, {15, 125}},
                             // An odd width: the middle of three texels is where the one texel left samples.
                             MipCase{"ThreeByOne", 3, 1, 1, {10, 90, 250}, {90}},
                             // Five to two: centres at 0.75 and 3.25 of the level above.
                             MipCase{"FiveByOne", 5, 1, 1, {0, 100, 0, 200, 0}, {75, 150}},
                             // A one-texel side stays one texel; the other halves.
                             MipCase{"OneByFour", 1, 4, 1, {0, 100, 50, 51}, {50, 51}},
                             MipCase{"OneByOne", 1, 1, 4, {1, 2, 3, 4}, {1, 2, 3, 4}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NextMipLevel, TooFewTexelsGiveALevelOfTheRightSizeNotAReadPastTheEnd) {
  std::vector<std::uint8_t> out;
  next_mip_level(std::vector<std::uint8_t>(5), 4, 4, 1, out);
  EXPECT_EQ(out.size(), 4u);
}

TEST(ResampleLinear, MadeLargerTheEdgesHoldAndABandIsTheRowsOfTheWhole) {
  // Two texels to four: centres at -0.25, 0.25, 0.75 and 1.25 of the source; outside it the edge holds.
  std::vector<std::uint8_t> out(4, 7);
  resample_linear(std::vector<std::uint8_t>{0, 200}, 2, 1, 1, 4, 1, 0, 1, out.data());
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 50, 150, 200}));
  // Rows 1..2 of a 1x2 picture made 1x4: the same as those rows of the whole.
  const std::vector<std::uint8_t> column{100, 20};
  std::vector<std::uint8_t> whole(4), band(2);
  resample_linear(column, 1, 2, 1, 1, 4, 0, 4, whole.data());
  resample_linear(column, 1, 2, 1, 1, 4, 1, 2, band.data());
  EXPECT_EQ(band, (std::vector<std::uint8_t>{whole[1], whole[2]}));
  // Rows past the result, or a short source, write nothing.
  std::vector<std::uint8_t> untouched(2, 9);
  resample_linear(column, 1, 2, 1, 1, 4, 3, 2, untouched.data());
  resample_linear(std::vector<std::uint8_t>{1}, 1, 2, 1, 1, 4, 0, 2, untouched.data());
  EXPECT_EQ(untouched, (std::vector<std::uint8_t>{9, 9}));
}

}  // namespace
}  // namespace ks

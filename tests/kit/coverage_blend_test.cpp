// Text coverage mixed into 32-bit pixels: exact at no and full coverage,
// cut to the pixels at every edge, and always opaque.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/coverage_blend.h"

namespace {

TEST(CoverageBlend, MixesByCoverageAndClipsAtEveryEdge) {
  // A 2 x 2 bitmap in a 3-byte pitch (the third byte of each row is padding).
  const uint8_t bytes[] = {0, 255, 99, 128, 64, 99};
  const kit::CoverageBitmap coverage{bytes, 2, 2, 3};
  constexpr uint32_t kUnder = 0x00204080u;  // transparent: coverage makes it opaque
  constexpr uint32_t kColour = 0xFFFFFFFFu;
  struct Case {
    int left, top;
    std::vector<uint32_t> expected;  // 2 x 2 pixels
  };
  const uint32_t none = 0xFF204080u;
  const uint32_t full = 0xFFFFFFFFu;
  const uint32_t half = 0xFF8F9FBFu;     // (c * 127 + 255 * 128) / 255 per channel
  const uint32_t quarter = 0xFF576F9Fu;  // (c * 191 + 255 * 64) / 255 per channel
  const Case cases[] = {
      {0, 0, {none, full, half, quarter}},
      {1, 1, {kUnder, kUnder, kUnder, none}},     // only the top-left byte lands
      {-1, -1, {quarter, kUnder, kUnder, kUnder}},  // only the bottom-right byte lands
      {2, 0, {kUnder, kUnder, kUnder, kUnder}},   // wholly outside
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels(4, kUnder);
    kit::blend_coverage(pixels.data(), 2, 2, coverage, c.left, c.top, kColour);
    EXPECT_EQ(pixels, c.expected) << c.left << "," << c.top;
  }
}

}  // namespace

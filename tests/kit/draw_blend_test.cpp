// DrawBlendGraph: a graph drawn through a rule graph's levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "kit/draw_test_support.h"
#include "kit/picture.h"

namespace {

using namespace kit_test;

// A 256 x 1 palette rule graph whose pixel x has level x, and a white
// graph of the same size drawn over black.
class DrawBlendTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    kit::resize_back_buffer(256, 1);
    const int levels = kit::MakePAL8ColorSoftImage(256, 1);
    auto* indices = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(levels));
    for (int i = 0; i < 256; ++i) {
      indices[i] = static_cast<uint8_t>(i);
      // A palette that is not grey: the level must come from the index.
      kit::SetPaletteSoftImage(levels, i, 255 - i, 0, 0, 0);
    }
    rule = kit::CreateBlendGraphFromSoftImage(levels);
    white = solid_graph(256, 1, kWhite);
  }

  // The opacity each level got, read back from the red channel.
  std::vector<int> drawn_levels(int border, int range) {
    fill_screen(kBlack);
    EXPECT_EQ(kit::DrawBlendGraph(0, 0, white, 1, rule, border, range), 0);
    std::vector<int> out;
    for (int x = 0; x < 256; ++x) out.push_back(static_cast<int>(screen_pixel(x, 0) >> 16 & 255));
    return out;
  }

  int rule = -1;
  int white = -1;
};

TEST_F(DrawBlendTest, BordersAtTheEnds) {
  EXPECT_EQ(drawn_levels(0, 64), std::vector<int>(256, 255));
  EXPECT_EQ(drawn_levels(-5, 64), std::vector<int>(256, 255));
  EXPECT_EQ(drawn_levels(255, 64), std::vector<int>(256, 0));
  EXPECT_EQ(drawn_levels(400, 1), std::vector<int>(256, 0));
}

TEST_F(DrawBlendTest, SoftBandBelowTheBorderRisesMonotonically) {
  for (int range : {1, 16, 64, 300}) {
    const std::vector<int> levels = drawn_levels(128, range);
    for (int x = 1; x < 256; ++x) EXPECT_LE(levels[x - 1], levels[x]) << "range " << range << " level " << x;
    for (int x = 128; x < 256; ++x) EXPECT_EQ(levels[x], 255) << "at or above the border: opaque";
    const int band_start = 128 - std::min(range, 255) - 1;
    for (int x = 0; x <= std::max(band_start, -1); ++x) EXPECT_EQ(levels[x], 0) << "below the band: clear";
  }
  // A range of 2 keeps its three levels: two partly drawn between clear and opaque.
  const std::vector<int> soft = drawn_levels(100, 2);
  EXPECT_EQ(soft[97], 0);
  EXPECT_GT(soft[98], 0);
  EXPECT_LT(soft[99], 255);
  EXPECT_EQ(soft[100], 255);
}

// A range of 1 or less is a hard edge: every level below the border clear,
// the border and above opaque.
TEST_F(DrawBlendTest, RangeOfOneOrLessIsAHardEdge) {
  std::vector<int> hard(256, 0);
  std::fill(hard.begin() + 100, hard.end(), 255);
  for (int range : {1, 0, -7}) EXPECT_EQ(drawn_levels(100, range), hard) << "range " << range;
}

TEST_F(DrawBlendTest, RuleLevelsFromGreyPictures) {
  std::vector<uint32_t> greys;
  for (int i = 0; i < 256; ++i) greys.push_back(argb(255, i, i, i));
  const int image = soft_image_of(256, 1, greys);
  rule = kit::CreateBlendGraphFromSoftImage(image);
  const std::vector<int> levels = drawn_levels(200, 1);
  EXPECT_EQ(levels[198], 0);
  EXPECT_EQ(levels[200], 255);
}

TEST_F(DrawBlendTest, RuleGraphSmallerThanTheGraphDrawsNothing) {
  const int small_rule = kit::CreateBlendGraphFromSoftImage(kit::MakePAL8ColorSoftImage(255, 1));
  fill_screen(kBlack);
  EXPECT_EQ(kit::DrawBlendGraph(0, 0, white, 1, small_rule, 0, 64), -1);
  EXPECT_EQ(kit::DrawBlendGraph(0, 0, white, 1, white, 0, 64), -1);  // not a rule graph
  EXPECT_EQ(screen_pixels(), std::vector<uint32_t>(256, kBlack));
  // A larger rule graph is fine: its top-left part is used.
  const int tall_rule = kit::CreateBlendGraphFromSoftImage(kit::MakePAL8ColorSoftImage(300, 3));
  EXPECT_EQ(kit::DrawBlendGraph(0, 0, white, 1, tall_rule, 1, 0), 0);
  EXPECT_EQ(screen_pixel(0, 0), kBlack);  // its level 0 lies below border 1 with a band of one level
}

TEST_F(DrawBlendTest, ClipsAndFollowsTheRulePixelUnderEachGraphPixel) {
  fill_screen(kBlack);
  kit::DrawBlendGraph(-100, 0, white, 1, rule, 128, 1);
  // Screen column x shows graph column x + 100, whose level is x + 100.
  EXPECT_EQ(screen_pixel(26, 0) >> 16 & 255, 0u);
  EXPECT_EQ(screen_pixel(28, 0), kWhite);
  EXPECT_EQ(screen_pixel(200, 0), kBlack);  // past the graph's right edge

  // Far off on any side nothing is drawn, whatever the border.
  for (int x : {INT_MIN, -256, 256, INT_MAX}) {
    for (int y : {INT_MIN, -1, 1, INT_MAX}) {
      for (int border : {0, 128}) {
        EXPECT_EQ(kit::DrawBlendGraph(x, y, white, 1, rule, border, 1), 0);
        EXPECT_EQ(kit::DrawBlendGraph(x, 0, white, 1, rule, border, 1), 0);
      }
    }
  }
  EXPECT_EQ(screen_pixel(200, 0), kBlack);
  EXPECT_EQ(screen_pixel(26, 0) >> 16 & 255, 0u);
}

TEST_F(DrawBlendTest, BlendValueAndSourceAlphaStillApply) {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 0);
  EXPECT_EQ(drawn_levels(0, 64), std::vector<int>(256, 0));
  EXPECT_EQ(drawn_levels(128, 64), std::vector<int>(256, 0));
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  white = solid_graph(256, 1, argb(0, 255, 255, 255));
  EXPECT_EQ(drawn_levels(128, 64), std::vector<int>(256, 0));
}

}  // namespace

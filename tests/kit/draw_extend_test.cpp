// DrawExtendGraph by nearest pixel and bilinearly.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kit/draw_test_support.h"
#include "kit/picture.h"

namespace {

using namespace kit_test;
using DrawExtendTest = DrawTest;

// Shifts the ARGB word right 16 bits and keeps the low byte, which is the red channel; for
// example, 0xFF804020 gives 0x80, or 128.
int red_of(uint32_t pixel) { return static_cast<int>(pixel >> 16 & 255); }

// A 2 x 1 graph stretched over (1, 1) to (5, 3) gives each source column two screen columns and
// its single row two screen rows.
TEST_F(DrawExtendTest, NearestRepeatsPixels) {
  const int graph = graph_of(2, 1, {kRed, kWhite});
  EXPECT_EQ(kit::DrawExtendGraph(1, 1, 5, 3, graph, 1), 0);
  for (int y : {1, 2}) {
    EXPECT_EQ(screen_pixel(1, y), kRed);
    EXPECT_EQ(screen_pixel(2, y), kRed);
    EXPECT_EQ(screen_pixel(3, y), kWhite);
    EXPECT_EQ(screen_pixel(4, y), kWhite);
  }
  // The far corner (5, 3) is exclusive, so column 5 and row 3 keep the fixture's blue.
  EXPECT_EQ(screen_pixel(5, 1), kBlue);
  EXPECT_EQ(screen_pixel(1, 3), kBlue);
}

// Source rows drawn twice blend twice over what lay below, with or without
// the graph's transparency.
TEST_F(DrawExtendTest, NearestRepeatedRowsAreDrawnLikeTheFirst) {
  // The half-red pixels sit on the diagonal, so after doubling they fill the quadrants where (x <
  // 2) equals (y < 2).
  const uint32_t half_red = argb(128, 255, 0, 0);
  const int graph = graph_of(2, 2, {half_red, kWhite, kWhite, half_red});
  kit::DrawExtendGraph(0, 0, 4, 4, graph, 1);
  // This takes one blended pixel as the reference, and the loop below requires every copy to equal
  // it. The two checks that follow show that a real mix with the blue took place.
  const uint32_t mixed = screen_pixel(0, 0);
  EXPECT_NE(mixed, kBlue);
  EXPECT_NE(mixed, kRed);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(screen_pixel(x, y), (x < 2) == (y < 2) ? mixed : kWhite) << x << "," << y;
  }
  // At blend value 128 an opaque white graph must still give column 3, drawn from the second
  // source column, the same colour as (0, 0) in every row.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 128);
  fill_screen(kBlue);
  kit::DrawExtendGraph(0, 0, 4, 4, solid_graph(2, 2, kWhite), 1);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(screen_pixel(3, y), screen_pixel(0, 0));
}

// These cover an inverted x, an inverted y, a zero width, and corners INT_MAX and INT_MIN, whose
// difference does not fit an int. Every call must return 0 and change nothing.
TEST_F(DrawExtendTest, EmptyOrInvertedRectanglesDrawNothing) {
  const int graph = solid_graph(2, 2, kRed);
  const std::vector<uint32_t> before = screen_pixels();
  for (int mode : {kit::DX_DRAWMODE_NEAREST, kit::DX_DRAWMODE_BILINEAR}) {
    kit::SetDrawMode(mode);
    EXPECT_EQ(kit::DrawExtendGraph(4, 4, 1, 1, graph, 1), 0);
    EXPECT_EQ(kit::DrawExtendGraph(1, 4, 4, 1, graph, 1), 0);
    EXPECT_EQ(kit::DrawExtendGraph(2, 2, 2, 5, graph, 1), 0);
    EXPECT_EQ(kit::DrawExtendGraph(INT_MAX, 0, INT_MIN, 5, graph, 1), 0);
  }
  EXPECT_EQ(screen_pixels(), before);
}

TEST_F(DrawExtendTest, HugeRectanglesAreCutBeforeDrawing) {
  // The screen sees only the middle of a rectangle four billion pixels wide:
  // the graph's bottom-right pixel, in both samplings of a uniform picture.
  const int graph = graph_of(2, 2, {kRed, kRed, kRed, kWhite});
  // Screen columns 0 to 7 lie about 2^31 pixels into a span of 2^32 - 1, just past its half, so
  // nearest sampling picks column 1 and row 1.
  kit::DrawExtendGraph(INT_MIN, INT_MIN, INT_MAX, INT_MAX, graph, 1);
  EXPECT_EQ(screen_pixels(), std::vector<uint32_t>(48, kWhite));
  // Every weighted mix of one opaque colour must give back that colour exactly, whatever fraction
  // the huge rectangle produces.
  const int uniform = solid_graph(3, 3, argb(255, 10, 200, 30));
  kit::SetDrawMode(kit::DX_DRAWMODE_BILINEAR);
  kit::DrawExtendGraph(INT_MIN, -10, INT_MAX, INT_MAX, uniform, 1);
  EXPECT_EQ(screen_pixels(), std::vector<uint32_t>(48, argb(255, 10, 200, 30)));
}

TEST_F(DrawExtendTest, BilinearBlendsNeighboursSmoothly) {
  kit::resize_back_buffer(8, 1);
  kit::SetDrawMode(kit::DX_DRAWMODE_BILINEAR);
  const int graph = graph_of(2, 1, {kBlack, kWhite});
  // Transparency is off, so only the sampling weights shape the gradient.
  kit::DrawExtendGraph(0, 0, 8, 1, graph, 0);
  EXPECT_EQ(screen_pixel(0, 0), kBlack);  // the ends hold the graph's own pixels
  EXPECT_EQ(screen_pixel(7, 0), kWhite);
  // Red must never fall from left to right, and the middle pixels 3 and 4 must lie strictly
  // between black and white.
  for (int x = 1; x < 8; ++x) EXPECT_LE(red_of(screen_pixel(x - 1, 0)), red_of(screen_pixel(x, 0)));
  EXPECT_GT(red_of(screen_pixel(3, 0)), 0);
  EXPECT_LT(red_of(screen_pixel(4, 0)), 255);
}

TEST_F(DrawExtendTest, BilinearLendsNoColourFromTransparentPixels) {
  kit::resize_back_buffer(8, 1);
  fill_screen(kBlack);
  kit::SetDrawMode(kit::DX_DRAWMODE_BILINEAR);
  // The left pixel is fully transparent but carries red 255, which the weights must not spread
  // into its neighbours.
  const int graph = graph_of(2, 1, {argb(0, 255, 0, 0), argb(255, 0, 255, 0)});
  kit::DrawExtendGraph(0, 0, 8, 1, graph, 1);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(red_of(screen_pixel(x, 0)), 0) << x;
  EXPECT_EQ(screen_pixel(0, 0), kBlack);
  EXPECT_EQ(screen_pixel(7, 0), argb(255, 0, 255, 0));
}

// Opacity 0 must leave the screen blue in both samplings.
TEST_F(DrawExtendTest, ExactAtOpacityZeroAndAtTheGraphsOwnSize) {
  const std::vector<uint32_t> pixels = {argb(128, 255, 0, 0), kWhite, argb(0, 1, 1, 1), kRed};
  const int graph = graph_of(2, 2, pixels);
  for (int mode : {kit::DX_DRAWMODE_NEAREST, kit::DX_DRAWMODE_BILINEAR}) {
    kit::SetDrawMode(mode);
    fill_screen(kBlue);
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 0);
    kit::DrawExtendGraph(0, 0, 7, 5, graph, 1);
    EXPECT_EQ(screen_pixels(), std::vector<uint32_t>(48, kBlue));

    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
    // A stretch to the graph's own 2 x 2 size, partly cut on the left, must match a plain
    // DrawGraph at the same spot bit for bit.
    kit::DrawExtendGraph(-1, 3, 1, 5, graph, 1);
    const std::vector<uint32_t> stretched = screen_pixels();
    fill_screen(kBlue);
    kit::DrawGraph(-1, 3, graph, 1);
    EXPECT_EQ(stretched, screen_pixels());
  }
}

// A uniform opaque 3 x 2 graph stretched to 6 x 4 must keep its colour exactly at both corners and
// leave the outside untouched.
TEST_F(DrawExtendTest, OpaqueStretchWritesTheSourceExactly) {
  kit::SetDrawMode(kit::DX_DRAWMODE_BILINEAR);
  const int graph = solid_graph(3, 2, argb(255, 9, 99, 199));
  kit::DrawExtendGraph(1, 1, 7, 5, graph, 1);
  EXPECT_EQ(screen_pixel(1, 1), argb(255, 9, 99, 199));
  EXPECT_EQ(screen_pixel(6, 4), argb(255, 9, 99, 199));
  EXPECT_EQ(screen_pixel(0, 0), kBlue);
}

}  // namespace

// GetDrawScreenGraph: the back buffer captured into a graph.
#include <gtest/gtest.h>

#include <vector>

#include "kit/draw_test_support.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"

namespace {

using namespace kit_test;
using DrawCaptureTest = DrawTest;

TEST_F(DrawCaptureTest, LastFrameStaysReadableAfterAFlip) {
  kit::set_headless(true);
  kit::DrawBox(0, 0, 4, 6, kit::GetColor(255, 0, 0), 1);
  const std::vector<uint32_t> frame = screen_pixels();
  kit::ScreenFlip();
  const int capture = kit::MakeGraph(8, 6);
  ASSERT_EQ(kit::GetDrawScreenGraph(0, 0, 8, 6, capture), 0);
  fill_screen(kWhite);
  kit::DrawGraph(0, 0, capture, 1);  // a capture is opaque: it replaces everything
  EXPECT_EQ(screen_pixels(), frame);
}

TEST_F(DrawCaptureTest, RectangleCutToTheScreenAndTheGraph) {
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) kit::DrawBox(x, y, x + 1, y + 1, static_cast<unsigned>(y * 8 + x), 1);
  const int capture = kit::MakeGraph(4, 3);
  ASSERT_EQ(kit::GetDrawScreenGraph(-2, -1, 6, 5, capture), 0);
  fill_screen(kWhite);
  kit::DrawGraph(0, 0, capture, 1);
  // Graph pixel (2, 1) holds screen pixel (0, 0); the parts of the graph
  // that lay off screen stay transparent.
  EXPECT_EQ(screen_pixel(2, 1), kBlack | 0u);
  EXPECT_EQ(screen_pixel(3, 2), kBlack | 9u);
  EXPECT_EQ(screen_pixel(1, 1), kWhite);
  EXPECT_EQ(screen_pixel(2, 0), kWhite);
  EXPECT_EQ(screen_pixel(4, 1), kWhite);  // past the graph's own size
}

TEST_F(DrawCaptureTest, EmptyRectangleCopiesNothing) {
  const int capture = kit::MakeGraph(2, 2);
  EXPECT_EQ(kit::GetDrawScreenGraph(5, 5, 1, 1, capture), 0);
  EXPECT_EQ(kit::GetDrawScreenGraph(100, 0, 200, 6, capture), 0);
  kit::DrawGraph(0, 0, capture, 1);
  EXPECT_EQ(screen_pixel(0, 0), kBlue);
}

}  // namespace

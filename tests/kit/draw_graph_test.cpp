// DrawGraph, DrawRectGraph, DrawBox, ClsDrawScreen and the blend settings,
// on a small back buffer.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "kit/draw_test_support.h"
#include "kit/picture.h"

namespace {

using namespace kit_test;
using DrawGraphTest = DrawTest;

// At blend value 0, nothing changes whether transparency is on or off, and both calls still return
// 0.
TEST_F(DrawGraphTest, ExactAtOpacityZeroAndFull) {
  const uint32_t half_red = argb(128, 255, 0, 0);
  const int graph = graph_of(2, 1, {half_red, kWhite});
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 0);
  const std::vector<uint32_t> before = screen_pixels();
  EXPECT_EQ(kit::DrawGraph(0, 0, graph, 1), 0);
  EXPECT_EQ(kit::DrawGraph(0, 0, graph, 0), 0);
  EXPECT_EQ(screen_pixels(), before);

  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  kit::DrawGraph(0, 0, graph, 0);  // without transparency the colour is written as it stands
  EXPECT_EQ(screen_pixel(0, 0), kRed);
  EXPECT_EQ(screen_pixel(1, 0), kWhite);

  fill_screen(kBlue);
  kit::DrawGraph(0, 0, graph, 1);
  EXPECT_EQ(screen_pixel(1, 0), kWhite);
  const uint32_t mixed = screen_pixel(0, 0);
  // Half red over blue gives red about 255 * 128 / 255 = 128 and blue about 255 * 127 / 255 = 127;
  // the tolerance of 1 allows for rounding.
  EXPECT_NEAR(static_cast<int>(mixed >> 16 & 255), 128, 1);
  EXPECT_NEAR(static_cast<int>(mixed & 255), 127, 1);
  EXPECT_EQ(mixed >> 24, 255u);  // the back buffer stays opaque
}

// Blend value 64 scales white over black to about 64. NOBLEND writes full white whatever the
// value, and mode 7 is refused with -1.
TEST_F(DrawGraphTest, BlendValueScalesOpacityAndNoBlendIgnoresIt) {
  const int graph = solid_graph(1, 1, kWhite);
  fill_screen(kBlack);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 64);
  kit::DrawGraph(0, 0, graph, 1);
  EXPECT_NEAR(static_cast<int>(screen_pixel(0, 0) & 255), 64, 1);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 64);
  kit::DrawGraph(1, 0, graph, 1);
  EXPECT_EQ(screen_pixel(1, 0), kWhite);
  EXPECT_EQ(kit::SetDrawBlendMode(7, 255), -1);
}

TEST_F(DrawGraphTest, ClipsOnEveryEdge) {
  // A 3 x 2 graph of distinct opaque pixels drawn at every kind of position.
  const std::vector<uint32_t> pixels = {kBlack | 1, kBlack | 2, kBlack | 3, kBlack | 4, kBlack | 5, kBlack | 6};
  const int graph = graph_of(3, 2, pixels);
  // The positions cover partial cuts on each edge, graphs wholly off screen, INT_MIN and INT_MAX,
  // and one placement wholly inside.
  const int positions[][2] = {{-2, 0}, {-1, -1}, {6, 5}, {7, 0}, {0, 5}, {-3, 0}, {8, 0}, {0, -2},
                              {INT_MIN, 0}, {INT_MAX, INT_MAX}, {3, 2}};
  for (const auto& position : positions) {
    fill_screen(kBlue);
    EXPECT_EQ(kit::DrawGraph(position[0], position[1], graph, 1), 0);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Differences are taken in 64 bits because x - INT_MIN would not fit an int.
        const int64_t gx = int64_t{x} - position[0], gy = int64_t{y} - position[1];
        const bool inside = gx >= 0 && gx < 3 && gy >= 0 && gy < 2;
        EXPECT_EQ(screen_pixel(x, y), inside ? pixels[gy * 3 + gx] : kBlue)
            << "graph at (" << position[0] << "," << position[1] << "), pixel (" << x << "," << y << ")";
      }
    }
  }
}

TEST_F(DrawGraphTest, TransparentAndOpaqueRunsOfLongRows) {
  // A row long enough to split into skipped, copied and blended runs.
  kit::resize_back_buffer(64, 1);
  // The row holds transparent columns 0 to 19, opaque red 20 to 39, a half-transparent white at
  // 40, a gap, a lone white at 45, and transparency to the end.
  std::vector<uint32_t> row(64, 0);
  for (int x = 20; x < 40; ++x) row[x] = kRed;
  row[40] = argb(100, 255, 255, 255);
  row[45] = kWhite;  // a lone opaque pixel between transparent ones
  const int graph = graph_of(64, 1, row);
  // Blue stays 255 because both white and blue hold 255 there.
  const uint32_t kTinted = argb(255, 99, 99, 255);  // white at alpha 100 over blue
  fill_screen(kBlue);
  kit::DrawGraph(0, 0, graph, 1);
  for (int x = 0; x < 64; ++x) {
    const uint32_t expected = (x >= 20 && x < 40) ? kRed : x == 45 ? kWhite : x == 40 ? kTinted : kBlue;
    EXPECT_EQ(screen_pixel(x, 0), expected) << x;
  }
  // Cut in the middle of the runs: columns 30 to 49 of the graph.
  fill_screen(kBlue);
  // Source columns 30 to 49 land on screen columns 0 to 19. Column 39 is red at 9, 40 is tinted at
  // 10, and 45 is white at 15. Screen column 20 lies past the width of 20.
  kit::DrawRectGraph(0, 0, 30, 0, 20, 1, graph, 1, 0);
  EXPECT_EQ(screen_pixel(9, 0), kRed);
  EXPECT_EQ(screen_pixel(10, 0), kTinted);
  EXPECT_EQ(screen_pixel(15, 0), kWhite);
  EXPECT_EQ(screen_pixel(20, 0), kBlue);
}

TEST_F(DrawGraphTest, RectGraphCutsItsRectangleToTheGraphAndMirrorsWithTurn) {
  const int graph = graph_of(3, 2, {kBlack | 1, kBlack | 2, kBlack | 3, kBlack | 4, kBlack | 5, kBlack | 6});
  // The 5 x 5 request from source (1, 0) is cut to 2 x 2. Screen (0, 0) shows pixel 2 and (1, 1)
  // shows row 1, column 2, which is pixel 6.
  kit::DrawRectGraph(0, 0, 1, 0, 5, 5, graph, 1, 0);  // reaches past the graph's right and bottom
  EXPECT_EQ(screen_pixel(0, 0), kBlack | 2);
  EXPECT_EQ(screen_pixel(1, 1), kBlack | 6);
  EXPECT_EQ(screen_pixel(2, 0), kBlue);
  EXPECT_EQ(screen_pixel(0, 2), kBlue);

  fill_screen(kBlue);
  // Turn 1 mirrors the graph, so screen column 4 shows source column 2 and column 6 shows source
  // column 0.
  kit::DrawRectGraph(4, 0, 0, 0, 3, 2, graph, 1, 1);
  EXPECT_EQ(screen_pixel(4, 0), kBlack | 3);
  EXPECT_EQ(screen_pixel(6, 0), kBlack | 1);
  EXPECT_EQ(screen_pixel(5, 1), kBlack | 5);

  fill_screen(kBlue);
  // Mirrored at x = -1, the off-screen column shows source column 2, so screen 0 shows column 1
  // and screen 1 shows column 0.
  kit::DrawRectGraph(-1, 0, 0, 0, 3, 1, graph, 1, 1);  // mirrored and cut on the left
  EXPECT_EQ(screen_pixel(0, 0), kBlack | 2);
  EXPECT_EQ(screen_pixel(1, 0), kBlack | 1);
  EXPECT_EQ(screen_pixel(2, 0), kBlue);
}

// Every combination of far-off, edge and ordinary values for one axis of a
// rectangle draw, plain and mirrored, against pixels worked out one by one.
TEST_F(DrawGraphTest, RectGraphAtExtremeArgumentsDrawsExactlyTheVisiblePart) {
  const std::vector<uint32_t> pixels = {kBlack | 1, kBlack | 2, kBlack | 3, kBlack | 4, kBlack | 5, kBlack | 6};
  const int graph = graph_of(3, 2, pixels);
  const int values[] = {INT_MIN, -4, -1, 0, 2, 7, INT_MAX};
  // The graph column (or row) that back-buffer column x shows, or -1.
  auto source_of = [](int64_t x, int64_t dest, int64_t src, int64_t width, int64_t size, bool mirrored) {
    // Mirroring counts back from the destination's right end. For dest -1, src 0, width 3 and x =
    // 0, from_start is 1, which gives column 1 as in the test above.
    const int64_t from_start = mirrored ? dest + width - 1 - x : x - dest;
    const int64_t c = src + from_start;
    const bool inside = from_start >= 0 && from_start < width && c >= 0 && c < size;
    return inside ? c : int64_t{-1};
  };
  // The across pass varies x with the height fixed at 2. The other pass varies y with the width
  // fixed at 3. Seven values each for dest, src and size give 343 draws per pass, doubled for
  // mirroring across.
  for (const bool across : {true, false}) {
    for (int dest : values) {
      for (int src : values) {
        for (int width : values) {
          for (const bool mirrored : {false, true}) {
            if (!across && mirrored) continue;  // mirroring is left to right only
            fill_screen(kBlue);
            if (across) {
              kit::DrawRectGraph(dest, 0, src, 0, width, 2, graph, 1, mirrored);
            } else {
              kit::DrawRectGraph(0, dest, 0, src, 3, width, graph, 1, 0);
            }
            std::vector<uint32_t> expected(48, kBlue);
            for (int y = 0; y < 6; ++y) {
              for (int x = 0; x < 8; ++x) {
                // On the fixed axis, anything past the graph (x >= 3 or y >= 2) is expected to
                // stay blue.
                const int64_t gx = across ? source_of(x, dest, src, width, 3, mirrored) : (x < 3 ? x : -1);
                const int64_t gy = across ? (y < 2 ? y : -1) : source_of(y, dest, src, width, 2, false);
                if (gx >= 0 && gy >= 0) expected[y * 8 + x] = pixels[gy * 3 + gx];
              }
            }
            EXPECT_EQ(screen_pixels(), expected) << (across ? "x" : "y") << " dest " << dest << " src " << src
                                                 << " size " << width << (mirrored ? " mirrored" : "");
          }
        }
      }
    }
  }
}

TEST_F(DrawGraphTest, StaleAndMissingHandlesAreHarmless) {
  const int graph = solid_graph(2, 2, kRed);
  ASSERT_EQ(kit::DeleteGraph(graph), 0);
  const int newer = solid_graph(2, 2, kWhite);
  // The handle of a deleted graph is not handed out again at once, so the stale handle below
  // really names nothing.
  EXPECT_NE(newer, graph);
  const std::vector<uint32_t> before = screen_pixels();
  // Each handle must make every graph call return -1 without touching the screen or the output
  // pointers.
  for (int handle : {graph, -1, 0, 123456}) {
    EXPECT_EQ(kit::DrawGraph(0, 0, handle, 1), -1);
    EXPECT_EQ(kit::DrawRectGraph(0, 0, 0, 0, 1, 1, handle, 1, 0), -1);
    EXPECT_EQ(kit::DrawExtendGraph(0, 0, 4, 4, handle, 1), -1);
    EXPECT_EQ(kit::DrawBlendGraph(0, 0, handle, 1, newer, 128, 64), -1);
    EXPECT_EQ(kit::GetDrawScreenGraph(0, 0, 2, 2, handle), -1);
    EXPECT_EQ(kit::GetGraphSize(handle, nullptr, nullptr), -1);
    EXPECT_EQ(kit::DeleteGraph(handle), -1);
  }
  EXPECT_EQ(screen_pixels(), before);
  // A draw cut away entirely is no failure.
  EXPECT_EQ(kit::DrawGraph(100, 100, newer, 1), 0);
  // InitGraph invalidates graphs made earlier as well.
  kit::InitGraph();
  EXPECT_EQ(kit::DrawGraph(0, 0, newer, 1), -1);
}

TEST_F(DrawGraphTest, BoxesFilledAndOutlinedInEitherCornerOrder) {
  // Corners given in reverse order fill columns 1 to 5 and rows 1 to 3.
  kit::DrawBox(6, 4, 1, 1, kit::GetColor(255, 0, 0), 1);
  EXPECT_EQ(screen_pixel(1, 1), kRed);
  EXPECT_EQ(screen_pixel(5, 3), kRed);
  EXPECT_EQ(screen_pixel(6, 3), kBlue);  // right and bottom edges excluded
  EXPECT_EQ(screen_pixel(5, 4), kBlue);

  fill_screen(kBlue);
  // The outline's left edge lies off screen, while its top row 0, bottom row 3 and right column 3
  // are drawn. The inside stays blue.
  kit::DrawBox(-5, 0, 4, 4, kit::GetColor(255, 255, 255), 0);
  EXPECT_EQ(screen_pixel(0, 0), kWhite);
  EXPECT_EQ(screen_pixel(3, 2), kWhite);
  EXPECT_EQ(screen_pixel(0, 3), kWhite);
  EXPECT_EQ(screen_pixel(1, 1), kBlue);
  EXPECT_EQ(screen_pixel(2, 2), kBlue);

  fill_screen(kBlack);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 128);
  // A box spanning the whole int range at blend value 128 over black gives a blue byte of about
  // 128 at the far corner.
  kit::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kit::GetColor(255, 255, 255), 1);
  EXPECT_NEAR(static_cast<int>(screen_pixel(7, 5) & 255), 128, 1);
  // GetColor clamps each channel, so 300 becomes 255, -4 becomes 0 and 16 stays, giving 0xFF0010.
  EXPECT_EQ(kit::GetColor(300, -4, 16), 0xFF0010u);
}

TEST_F(DrawGraphTest, ClearMakesTheScreenOpaqueBlack) {
  kit::ClsDrawScreen();
  EXPECT_EQ(screen_pixels(), std::vector<uint32_t>(48, kBlack));
}

// The clear may be left to the first draw that covers the whole screen with
// its own opaque pixels; every other first draw lands on black.
TEST_F(DrawGraphTest, ClearBeforeADrawLeavesNothingOfTheOldScreen) {
  const uint32_t half_red = argb(128, 255, 0, 0);
  const int opaque = solid_graph(8, 6, kWhite);
  const int with_alpha = graph_of(8, 6, std::vector<uint32_t>(48, half_red));
  // Half red over black keeps red at 128 with the other channels at 0.
  const uint32_t red_over_black = kBlack | (128u << 16);
  struct Case {
    const char* what;
    int blend_value;
    // A captureless lambda that receives both handles and uses the one its case needs.
    void (*draw)(int opaque, int with_alpha);
    uint32_t first, last;  // pixels (0, 0) and (7, 5) afterwards
  };
  const Case cases[] = {
      {"covering opaque graph", 255, [](int g, int) { kit::DrawGraph(0, 0, g, 1); }, kWhite, kWhite},
      {"covering graph without alpha", 255, [](int, int g) { kit::DrawGraph(0, 0, g, 0); }, kRed, kRed},
      {"covering graph with alpha", 255, [](int, int g) { kit::DrawGraph(0, 0, g, 1); }, red_over_black,
       red_over_black},
      {"shifted graph", 255, [](int g, int) { kit::DrawGraph(1, 0, g, 1); }, kBlack, kWhite},
      {"half-opaque draw", 128, [](int g, int) { kit::DrawGraph(0, 0, g, 1); }, kBlack | 0x808080u,
       kBlack | 0x808080u},
      {"stretched over the screen", 255, [](int g, int) { kit::DrawExtendGraph(-2, -2, 10, 8, g, 1); }, kWhite,
       kWhite},
      {"stretched short of the edge", 255, [](int g, int) { kit::DrawExtendGraph(0, 0, 8, 5, g, 1); }, kWhite,
       kBlack},
      {"covering box", 255, [](int, int) { kit::DrawBox(0, 0, 8, 6, kit::GetColor(255, 0, 0), 1); }, kRed, kRed},
      {"box outline", 255, [](int, int) { kit::DrawBox(1, 1, 7, 5, kit::GetColor(255, 0, 0), 0); }, kBlack,
       kBlack},
  };
  // The screen is first filled with blue, so any blue left after clear and draw would show old
  // contents that were not replaced, whether the clear ran at once or was deferred.
  for (const Case& c : cases) {
    fill_screen(kBlue);
    kit::ClsDrawScreen();
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, c.blend_value);
    // For example, the shifted graph leaves column 0 black, the short stretch leaves row 5 black,
    // and the outline does not reach either checked corner.
    c.draw(opaque, with_alpha);
    EXPECT_EQ(screen_pixel(0, 0), c.first) << c.what;
    EXPECT_EQ(screen_pixel(7, 5), c.last) << c.what;
    for (uint32_t pixel : screen_pixels()) ASSERT_NE(pixel, kBlue) << c.what;
  }
}

}  // namespace

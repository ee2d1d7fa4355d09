// A batch of graphs gives the very pixels of the graphs drawn one by one,
// frame after frame, whatever changed between the frames: the pixels under
// it, the batch, the opacity or a graph's own pixels.
#include <functional>
#include <vector>

#include "draw_test_support.h"

namespace {

using namespace kit_test;

class DrawBatchTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    kit::resize_back_buffer(16, 12);
    // Soft rims over opaque middles, like glyphs, and a wholly translucent one.
    const uint32_t rim = argb(90, 200, 40, 10);
    const uint32_t middle = argb(255, 20, 220, 90);
    std::vector<uint32_t> disc(36, 0);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = (x > 0 && x < 5) || (y > 0 && y < 5);
        const bool edge = x == 0 || x == 5 || y == 0 || y == 5;
        if (inside) disc[y * 6 + x] = edge ? rim : middle;
      }
    }
    disc_ = graph_of(6, 6, disc);
    haze_ = graph_of(5, 3, std::vector<uint32_t>(15, argb(128, 255, 255, 0)));
  }

  // Draws one frame over the given pixels with the batch and with plain
  // draws, and expects the same screen from both.
  void expect_frame_as_drawn(const char* what, uint32_t under, const std::vector<kit::GraphAt>& draws,
                             int blend = 255) {
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, blend);
    fill_screen(under);
    kit::DrawGraphs(draws, 1, memo_);
    const std::vector<uint32_t> batched = screen_pixels();
    fill_screen(under);
    for (const kit::GraphAt& draw : draws) kit::DrawGraph(draw.x, draw.y, draw.graph, 1);
    EXPECT_EQ(batched, screen_pixels()) << what;
  }

  int disc_ = -1;
  int haze_ = -1;
  kit::DrawBatchMemo memo_;
};

TEST_F(DrawBatchTest, EveryFrameShowsWhatTheGraphsDraw) {
  const std::vector<kit::GraphAt> page = {{1, 1, disc_}, {4, 2, disc_}, {3, 5, haze_}, {-2, 8, disc_}};
  // The same frame three times: remembered, kept, then copied.
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("the same frame", kBlue, page);
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("new pixels under the batch", kRed, page);

  std::vector<kit::GraphAt> moved = page;
  moved[1].x += 1;
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("a graph moved", kRed, moved);
  std::vector<kit::GraphAt> longer = moved;
  longer.push_back({9, 3, haze_});
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("one more graph", kRed, longer);
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("another opacity", kRed, longer, 140);

  // A graph whose pixels were changed since (here from the screen) is drawn as it is now.
  fill_screen(kWhite);
  kit::GetDrawScreenGraph(0, 0, 5, 3, haze_);
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("a graph's pixels changed", kRed, longer, 140);

  kit::DeleteGraph(disc_);
  for (int frame = 0; frame < 3; ++frame) expect_frame_as_drawn("a graph deleted", kRed, longer);
}

// Pixels that change under the batch each frame never bring back an old frame.
TEST_F(DrawBatchTest, ChangingPixelsUnderTheBatchShowEachFrame) {
  const std::vector<kit::GraphAt> page = {{2, 2, disc_}, {5, 4, haze_}};
  for (uint32_t under : {kBlue, kRed, kBlue, kBlue, kWhite, kBlue, kBlue, kBlue, kRed}) {
    expect_frame_as_drawn("changing pixels", under, page);
  }
}

}  // namespace

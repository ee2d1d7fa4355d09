/*
 * Tests soft images, which are memory images of 32-bit words or of 8-bit palette indices. They are
 * made zero-filled, filled, copied between with clipping to both images, and turned into graphs.
 * Stale handles stay refused after deletion, after InitSoftImage and after an engine reset,
 * because numbers are never reused. Graphs keep the pixels an image had at their creation. For a
 * 32-bit image with alpha they share its words until it may be written, and picture memory
 * accounting shows each copy.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "kit/draw_test_support.h"
#include "kit/picture.h"
#include "shell/state.h"

namespace {

using namespace kit_test;

class SoftImageTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

// Rows are width * 4 bytes apart, as the 24 zero bytes of a 3 x 2 image show. memcpy reads the
// word without assuming the address's alignment.
uint32_t word_at(int image, int x, int y) {
  int width = 0;
  // The height pointer may be null when only the width is wanted.
  kit::GetSoftImageSize(image, &width, nullptr);
  uint32_t word;
  std::memcpy(&word, static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image)) + (y * width + x) * 4, 4);
  return word;
}

TEST_F(SoftImageTest, MadeZeroFilledWithTheirSizeAndPitch) {
  const int argb = kit::MakeARGB8ColorSoftImage(3, 2);
  const int pal = kit::MakePAL8ColorSoftImage(5, 4);
  int width = -1, height = -1;
  ASSERT_EQ(kit::GetSoftImageSize(argb, &width, &height), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  const auto* bytes = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(argb));
  // 3 x 2 words is 24 bytes, and 5 x 4 palette indices is 20 bytes, one byte per pixel.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 24), std::vector<uint8_t>(24, 0));
  const auto* indices = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(pal));
  EXPECT_EQ(std::vector<uint8_t>(indices, indices + 20), std::vector<uint8_t>(20, 0));
}

TEST_F(SoftImageTest, RefusesSizesNoneCanHold) {
  // Zero or negative sides are refused, and so are sizes whose bytes cannot be held: INT_MAX x 2
  // words, or 10^10 pixels of 4 bytes each.
  for (auto [width, height] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {INT_MAX, 2}, {100000, 100000}}) {
    EXPECT_EQ(kit::MakeARGB8ColorSoftImage(width, height), -1) << width << "x" << height;
    EXPECT_EQ(kit::MakeGraph(width, height), -1) << width << "x" << height;
  }
}

TEST_F(SoftImageTest, FillWritesBgraBytes) {
  const int image = kit::MakeXRGB8ColorSoftImage(2, 2);
  ASSERT_EQ(kit::FillSoftImage(image, 10, 20, 30, 255), 0);
  const auto* bytes = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image));
  // FillSoftImage takes red, green, blue and alpha, and stores them blue first, so the word reads
  // as argb(255, 10, 20, 30).
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{30, 20, 10, 255}));
  EXPECT_EQ(word_at(image, 1, 1), argb(255, 10, 20, 30));
}

TEST_F(SoftImageTest, BltCopiesRectanglesCutToBothImages) {
  const int src = soft_image_of(3, 2, {1, 2, 3, 4, 5, 6});
  struct Case {
    int src_x, src_y, width, height, dest_x, dest_y;
    std::vector<uint32_t> expected;  // the 3 x 2 destination afterwards
  };
  // Each copy is cut to both images. Source x 1 with width 2 moves 2,3 and 5,6 to columns 0 and 1.
  // Destination (-2,-1) leaves only source (2,1), which is 6, at (0,0). Source (-1,-1) with a 3 x
  // 3 size drops a row and a column and shifts the destination to (1,1), giving 1 and 2 there. A
  // negative width copies nothing.
  const Case cases[] = {
      {0, 0, 3, 2, 0, 0, {1, 2, 3, 4, 5, 6}},
      {1, 0, 2, 2, 0, 0, {2, 3, 0, 5, 6, 0}},
      {0, 0, 3, 2, 1, 1, {0, 0, 0, 0, 1, 2}},
      {0, 0, 3, 2, -2, -1, {6, 0, 0, 0, 0, 0}},   // negative destination
      {-1, -1, 3, 3, 0, 0, {0, 0, 0, 0, 1, 2}},   // negative source start
      {0, 0, INT_MAX, INT_MAX, 0, 0, {1, 2, 3, 4, 5, 6}},
      {0, 0, 3, 2, INT_MAX, 0, {0, 0, 0, 0, 0, 0}},
      {2, 1, -5, 3, 0, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const int dst = kit::MakeARGB8ColorSoftImage(3, 2);
    // The result is 0 even when clipping leaves nothing to copy.
    EXPECT_EQ(kit::BltSoftImage(c.src_x, c.src_y, c.width, c.height, src, c.dest_x, c.dest_y, dst), 0);
    std::vector<uint32_t> got;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) got.push_back(word_at(dst, x, y));
    EXPECT_EQ(got, c.expected) << "from (" << c.src_x << "," << c.src_y << ") to (" << c.dest_x << ","
                               << c.dest_y << ")";
  }
}

TEST_F(SoftImageTest, BltWithinOneImageOverlapping) {
  const int image = soft_image_of(1, 4, {1, 2, 3, 4});
  // Rows 0 to 2 are copied one row down within the same image.
  kit::BltSoftImage(0, 0, 1, 3, image, 0, 1, image);
  // Row 3 gets 3 and row 1 gets 1, as if the whole source were read before any write.
  EXPECT_EQ(word_at(image, 0, 3), 3u);
  EXPECT_EQ(word_at(image, 0, 1), 1u);
}

TEST_F(SoftImageTest, PaletteImagesCopyThroughTheirPalette) {
  const int pal = kit::MakePAL8ColorSoftImage(2, 1);
  static_cast<uint8_t*>(kit::GetImageAddressSoftImage(pal))[1] = 7;
  ASSERT_EQ(kit::SetPaletteSoftImage(pal, 7, 1, 2, 3, 4), 0);
  // Palette indices run from 0 to 255, so 256 is refused.
  EXPECT_EQ(kit::SetPaletteSoftImage(pal, 256, 1, 2, 3, 4), -1);
  const int argb_image = kit::MakeARGB8ColorSoftImage(2, 1);
  ASSERT_EQ(kit::BltSoftImage(0, 0, 2, 1, pal, 0, 0, argb_image), 0);
  // The entry's fourth value becomes alpha, so (1, 2, 3, 4) reads as argb(4, 1, 2, 3).
  EXPECT_EQ(word_at(argb_image, 1, 0), argb(4, 1, 2, 3));
  EXPECT_EQ(kit::BltSoftImage(0, 0, 2, 1, argb_image, 0, 0, pal), -1);  // no way back into a palette
}

TEST_F(SoftImageTest, StaleAndMissingHandlesAreHarmless) {
  const int image = kit::MakeARGB8ColorSoftImage(2, 2);
  ASSERT_EQ(kit::DeleteSoftImage(image), 0);
  const int newer = kit::MakeARGB8ColorSoftImage(2, 2);
  EXPECT_NE(newer, image);  // numbers are never given out twice
  for (int handle : {image, -1, 0}) {
    int width = 9, height = 9;
    EXPECT_EQ(kit::GetSoftImageSize(handle, &width, &height), -1);
    // A failed size query writes 0 to width instead of leaving the 9 it held.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(kit::GetImageAddressSoftImage(handle), nullptr);
    EXPECT_EQ(kit::FillSoftImage(handle, 1, 2, 3, 4), -1);
    EXPECT_EQ(kit::BltSoftImage(0, 0, 2, 2, handle, 0, 0, newer), -1);
    EXPECT_EQ(kit::DeleteSoftImage(handle), -1);
    EXPECT_EQ(kit::CreateGraphFromSoftImage(handle), -1);
    EXPECT_EQ(kit::CreateBlendGraphFromSoftImage(handle), -1);
  }
  kit::InitSoftImage();
  // InitSoftImage drops every soft image, including newer.
  EXPECT_EQ(kit::GetImageAddressSoftImage(newer), nullptr);
  // Nor after the engine's state is put back: a handle kept across stays stale.
  reset_engine_state();
  const int after_reset = kit::MakeARGB8ColorSoftImage(2, 2);
  // Numbering continues past the reset, so a number kept from before is never given to a new
  // image.
  EXPECT_GT(after_reset, newer);
}

TEST_F(SoftImageTest, GraphsCopyThePixelsAtCreation) {
  const int image = soft_image_of(2, 1, {argb(128, 1, 2, 3), argb(0, 4, 5, 6)});
  const int xrgb = kit::MakeXRGB8ColorSoftImage(2, 1);
  kit::BltSoftImage(0, 0, 2, 1, image, 0, 0, xrgb);
  const int graph = kit::CreateGraphFromSoftImage(image);
  const int opaque_graph = kit::CreateGraphFromSoftImage(xrgb);
  kit::FillSoftImage(image, 0, 0, 0, 0);  // later changes do not reach the graph

  kit::resize_back_buffer(2, 1);
  fill_screen(kBlack);
  kit::DrawGraph(0, 0, graph, 1);
  // Pixel 1 has alpha 0, so drawing it leaves the black beneath.
  EXPECT_EQ(screen_pixel(1, 0), kBlack);  // alpha 0 drew nothing
  kit::DrawGraph(0, 0, opaque_graph, 1);  // an image without alpha draws opaque
  // The pixel that had alpha 128 in the source draws at 255 with its colour unchanged after going
  // through the XRGB image.
  EXPECT_EQ(screen_pixel(0, 0), argb(255, 1, 2, 3));
  EXPECT_EQ(screen_pixel(1, 0), argb(255, 4, 5, 6));
  int width = 0, height = 0;
  EXPECT_EQ(kit::GetGraphSize(graph, &width, &height), 0);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
}

// A graph made from a 32-bit image with alpha holds no second copy of its
// pixels until the image is written, and picture memory counts what is held.
TEST_F(SoftImageTest, GraphsShareTheirImagesPixelsUntilTheImageIsWritten) {
  const int64_t before = kit::picture_memory_bytes();
  const int image = soft_image_of(2, 1, {argb(255, 1, 2, 3), argb(255, 4, 5, 6)});
  const int64_t image_bytes = kit::picture_memory_bytes() - before;
  // A 2 x 1 image of words is 8 bytes.
  EXPECT_EQ(image_bytes, 8);
  const int graph = kit::CreateGraphFromSoftImage(image);
  const int second = kit::CreateGraphFromSoftImage(image);
  EXPECT_EQ(kit::picture_memory_bytes() - before, image_bytes) << "both graphs share the image's words";

  kit::resize_back_buffer(2, 1);
  const auto shows = [&](int g, uint32_t left) {
    fill_screen(kBlack);
    kit::DrawGraph(0, 0, g, 1);
    return screen_pixel(0, 0) == left;
  };
  auto* pixels = static_cast<uint32_t*>(kit::GetImageAddressSoftImage(image));
  // Before the address is returned, each of the two sharing graphs gets its own 8 bytes, so memory
  // rises to three times the image.
  EXPECT_EQ(kit::picture_memory_bytes() - before, 3 * image_bytes) << "asked for its address, the image may be written";
  pixels[0] = argb(255, 9, 9, 9);
  // Writes through the pointer after that reach neither graph.
  EXPECT_TRUE(shows(graph, argb(255, 1, 2, 3)));
  EXPECT_TRUE(shows(second, argb(255, 1, 2, 3)));
  EXPECT_EQ(kit::GetImageAddressSoftImage(image), pixels) << "the image keeps its address";

  const int later = kit::CreateGraphFromSoftImage(image);
  kit::FillSoftImage(image, 7, 7, 7, 255);
  // later was made after the write of 9,9,9. FillSoftImage does not reach it, and deleting the
  // image keeps it too.
  EXPECT_TRUE(shows(later, argb(255, 9, 9, 9)));
  kit::DeleteSoftImage(image);
  EXPECT_TRUE(shows(later, argb(255, 9, 9, 9)));
  const int kept = kit::CreateGraphFromSoftImage(soft_image_of(2, 1, {argb(255, 5, 5, 5), 0}));
  kit::InitSoftImage();
  EXPECT_TRUE(shows(kept, argb(255, 5, 5, 5))) << "a graph outlives the image it shares with";
  for (int g : {graph, second, later, kept}) kit::DeleteGraph(g);
  // Deleting the four graphs brings memory back to where it started, since the images were dropped
  // by DeleteSoftImage and InitSoftImage.
  EXPECT_EQ(kit::picture_memory_bytes(), before);
  // At some point at least four image-sized blocks were held at once.
  EXPECT_GE(kit::picture_memory_peak() - before, 4 * image_bytes);
}

}  // namespace

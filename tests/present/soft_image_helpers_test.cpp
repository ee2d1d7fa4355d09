/*
 * Checks the soft image drawing helpers against expectations worked out pixel by pixel: alpha
 * blending, plain and clipped copies, rectangle copies, fills and frames, refusal of palette
 * images, and rule mask drawing. The `Image` wrapper owns a 32-bit soft image and reads and writes
 * single pixels in its B, G, R, A byte order. The `over` function restates the blend formula, so
 * every blended pixel in the clipping test can be predicted from the source and the background.
 * Positions far outside the images, near the int limits, check that clipping does not overflow.
 */
#include "present/soft_image_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "kit/picture.h"
#include "script/error_sink.h"
#include "present/transitions.h"
#include "shell/state.h"

namespace {

using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

// A soft image filled with one pixel, deleted with the object.
class Image {
 public:
  // Fills pixel by pixel through `set`, so the starting content is known whatever the new image
  // held.
  Image(int width, int height, Pixel fill) : width_(width), height_(height) {
    handle_ = kit::MakeARGB8ColorSoftImage(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) set(x, y, fill);
  }
  ~Image() { kit::DeleteSoftImage(handle_); }
  // Copying is deleted so each handle is deleted exactly once.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int handle() const { return handle_; }
  // The offset (y·width + x)·4 is computed in size_t. Rows are assumed to be packed with no
  // padding.
  uint8_t* at(int x, int y) const {
    return static_cast<uint8_t*>(kit::GetImageAddressSoftImage(handle_)) + (size_t(y) * width_ + x) * 4;
  }
  Pixel get(int x, int y) const {
    Pixel p;
    std::memcpy(p.data(), at(x, y), 4);
    return p;
  }
  void set(int x, int y, Pixel p) { std::memcpy(at(x, y), p.data(), 4); }
  std::vector<Pixel> all() const {
    std::vector<Pixel> pixels;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) pixels.push_back(get(x, y));
    return pixels;
  }

 private:
  int handle_;
  int width_;
  int height_;
};

// The reference blend: each colour channel becomes ((255 - a)·d + s·a) >> 8, and the destination
// alpha is kept. Example: d = 0, s = 255, a = 255 gives 65025 >> 8 = 254, not 255.
Pixel over(Pixel d, Pixel s) {
  const int a = s[3];
  for (int c = 0; c < 3; ++c) d[c] = uint8_t(((255 - a) * d[c] + s[c] * a) >> 8);
  return d;
}

TEST(SoftImageHelpersTest, BlendArithmeticIsPinned) {
  struct BlendCase {
    Pixel dest;
    Pixel source;
    Pixel expected;
  };
  // Second case: a = 0 gives 255·100 >> 8 = 99. Third case: B 127·200 >> 8 = 99, G (1270 + 32640)
  // >> 8 = 132, R 128·128 >> 8 = 64, and the dest alpha 0 stays.
  const std::vector<BlendCase> cases = {
      {{0, 50, 255, 17}, {255, 255, 255, 255}, {254, 254, 254, 17}},  // opaque white gives 254
      {{100, 100, 100, 200}, {0, 0, 0, 0}, {99, 99, 99, 200}},        // transparent still rescales
      {{200, 10, 0, 0}, {0, 255, 128, 128}, {99, 132, 64, 0}},
  };
  for (const BlendCase& c : cases) {
    Image dest(1, 1, c.dest);
    Image source(1, 1, c.source);
    alpha_blend_soft_image(dest.handle(), 0, 0, source.handle());
    EXPECT_EQ(dest.get(0, 0), c.expected);
    dest.set(0, 0, c.dest);
    // The same pixel is reset, so the clipped blend must give the identical result. It returns
    // false for valid images, while the invalid-handle test below expects true.
    EXPECT_FALSE(blend_soft_image_clipped(dest.handle(), 0, 0, source.handle()));
    EXPECT_EQ(dest.get(0, 0), c.expected);
  }
}

// A 4x3 source of distinct pixels placed across every edge of a 6x5
// destination: covered pixels are blended with the matching source pixel,
// the rest stay.
TEST(SoftImageHelpersTest, BlendsAndBlitsClipAtEveryEdge) {
  constexpr int SW = 4, SH = 3, DW = 6, DH = 5;
  const Pixel background{10, 20, 30, 40};
  Image source(SW, SH, {0, 0, 0, 0});
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x)
      source.set(x, y, {uint8_t(x * 50), uint8_t(y * 80), 200, uint8_t(60 + x * 40 + y * 10)});
  // Cases are fully left, across each corner and edge, just past the right or bottom edge, exactly
  // at the width or height, wholly inside, and values near the int limits.
  const std::pair<int, int> positions[] = {{-10, 0},
                                           {-2, -1},
                                           {3, -2},
                                           {4, 3},
                                           {-1, 4},
                                           {5, 1},
                                           {6, 0},
                                           {0, 5},
                                           {-4, 0},
                                           {1, 1},
                                           {-100000, 2},
                                           {2, 2000000000},
                                           {-2147483647, -2147483647}};
  for (auto [px, py] : positions) {
    for (bool blit : {false, true}) {
      SCOPED_TRACE(testing::Message() << "at " << px << "," << py << (blit ? " blit" : " blend"));
      Image dest(DW, DH, background);
      if (blit) {
        blit_soft_image(dest.handle(), px, py, source.handle());
      } else {
        blend_soft_image_clipped(dest.handle(), px, py, source.handle());
      }
      for (int y = 0; y < DH; ++y) {
        for (int x = 0; x < DW; ++x) {
          // x − px is done in long long, so px = -2147483647 cannot overflow while the expectation
          // is computed.
          const long long sx = static_cast<long long>(x) - px, sy = static_cast<long long>(y) - py;
          Pixel expected = background;
          if (sx >= 0 && sx < SW && sy >= 0 && sy < SH) {
            const Pixel s = source.get(int(sx), int(sy));
            // A blit copies the source pixel whole, alpha included. A blend mixes it over the
            // background by `over`, which keeps the background alpha.
            expected = blit ? s : over(background, s);
          }
          ASSERT_EQ(dest.get(x, y), expected) << "pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(SoftImageHelpersTest, RectangleCopyClipsBothImages) {
  Image source(3, 3, {1, 1, 1, 1});
  source.set(2, 2, {9, 9, 9, 9});
  Image dest(4, 4, {0, 0, 0, 0});
  // Starting at source (2, 2), only the single pixel left in the 3x3 source can be copied, so dest
  // (0, 0) gets 9 and (1, 0) is untouched.
  blit_soft_image_rect(dest.handle(), 0, 0, source.handle(), 2, 2, 5, 5);
  EXPECT_EQ(dest.get(0, 0), (Pixel{9, 9, 9, 9}));
  EXPECT_EQ(dest.get(1, 0), (Pixel{0, 0, 0, 0}));
  // Source (-1, -1) lies outside: source (0, 0) lands one pixel in.
  blit_soft_image_rect(dest.handle(), 2, 2, source.handle(), -1, -1, 3, 3);
  EXPECT_EQ(dest.get(2, 2), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(dest.get(3, 3), (Pixel{1, 1, 1, 1}));
  // The duplicate must match in size and in all 3·3·4 = 36 bytes.
  const int copy = duplicate_soft_image(source.handle());
  int width = 0, height = 0;
  kit::GetSoftImageSize(copy, &width, &height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(std::memcmp(kit::GetImageAddressSoftImage(copy), source.at(0, 0), 36), 0);
  kit::DeleteSoftImage(copy);
}

TEST(SoftImageHelpersTest, FillsAndFramesStayInside) {
  Image forward(5, 4, {0, 0, 0, 0});
  Image reversed(5, 4, {0, 0, 0, 0});
  // The rectangle is given by two corners in either order; both calls must fill the same pixels.
  fill_soft_image_rect(forward.handle(), 1, 1, 9, 9, 0x80FF2010u);
  fill_soft_image_rect(reversed.handle(), 9, 9, 1, 1, 0x80FF2010u);
  EXPECT_EQ(forward.all(), reversed.all());
  // The colour 0x80FF2010 is stored as B 0x10, G 0x20, R 0xFF, A 0x80, written as is rather than
  // blended.
  EXPECT_EQ(forward.get(4, 3), (Pixel{0x10, 0x20, 0xFF, 0x80}));
  EXPECT_EQ(forward.get(0, 3), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(forward.get(4, 0), (Pixel{0, 0, 0, 0}));
  const std::vector<Pixel> filled = forward.all();
  fill_soft_image_rect(forward.handle(), -20, -20, -1, -1, 0xFFFFFFFFu);
  fill_soft_image_rect(forward.handle(), 5, 0, 9, 4, 0xFFFFFFFFu);
  EXPECT_EQ(forward.all(), filled) << "rectangles wholly outside fill nothing";

  Image framed(5, 4, {0, 0, 0, 0});
  // Corners (4, 3) and (0, 0) outline columns 0..3 and rows 0..2, so the far corner is exclusive.
  // Blue byte 1 marks the frame.
  draw_soft_image_frame(framed.handle(), 4, 3, 0, 0, 0xFF000001u);
  const char* expected[] = {"XXXX.", "X..X.", "XXXX.", "....."};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(framed.get(x, y)[0] == 1, expected[y][x] == 'X') << x << "," << y;
  // Only the last rectangle, row 1 from x -3 to 100, touches the image. It must draw that clipped
  // row, which is what (0, 1) checks.
  for (auto rect : {std::array{-5, -5, 0, 0}, {2, 2, 2, 3}, {5, 4, 9, 9}, {-3, 1, 100, 2}})
    draw_soft_image_frame(framed.handle(), rect[0], rect[1], rect[2], rect[3], 0xFF000002u);
  EXPECT_EQ(framed.get(0, 1)[0], 2) << "a one-row rectangle draws its row";
}

TEST(SoftImageHelpersTest, InvalidHandlesDoNothing) {
  Image image(2, 2, {5, 5, 5, 5});
  // Either handle being -1 makes the clipped blend return true and draw nothing, and the other
  // helpers write nothing.
  EXPECT_TRUE(blend_soft_image_clipped(image.handle(), 0, 0, -1));
  EXPECT_TRUE(blend_soft_image_clipped(-1, 0, 0, image.handle()));
  alpha_blend_soft_image(-1, 0, 0, image.handle());
  blit_soft_image(image.handle(), 0, 0, -1);
  fill_soft_image_rect(-1, 0, 0, 2, 2, 0);
  draw_soft_image_frame(-1, 0, 0, 2, 2, 0);
  EXPECT_EQ(image.get(1, 1), (Pixel{5, 5, 5, 5}));
}

// A palette image is one byte a pixel: copies take it through its palette,
// the 32-bit operations refuse it with a content error and touch nothing.
TEST(SoftImageHelpersTest, PaletteImagesAreCopiedThroughThePaletteOrRefused) {
  int errors = 0;
  // Counts only script-kind errors; the previous capture is put back at the end.
  ErrorCapture previous = set_error_capture([&](int kind, const std::string&) { errors += kind == ERROR_SCRIPT; });
  const int palette_image = kit::MakePAL8ColorSoftImage(64, 64);
  // Palette entry 0 is R 10, G 20, B 30, A 255. Every index in the new palette image is 0, so each
  // copied pixel should read {30, 20, 10, 255} in B, G, R, A order.
  kit::SetPaletteSoftImage(palette_image, 0, 10, 20, 30, 255);
  Image image(64, 64, {5, 5, 5, 5});

  blit_soft_image(image.handle(), 0, 0, palette_image);
  EXPECT_EQ(image.get(63, 63), (Pixel{30, 20, 10, 255}));
  const int copy = duplicate_soft_image(palette_image);
  EXPECT_EQ(kit::GetSoftImageBytesPerPixel(copy), 4);
  // The duplicate is 4 bytes a pixel. The byte 2 before the end is the red of the last pixel, 10.
  EXPECT_EQ(static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(copy))[64 * 64 * 4 - 2], 10);
  EXPECT_EQ(errors, 0);

  Image before(64, 64, {5, 5, 5, 5});
  // A snapshot is taken before the refused calls, to prove that they leave `image` unchanged.
  blit_soft_image(before.handle(), 0, 0, image.handle());
  EXPECT_TRUE(blend_soft_image_clipped(image.handle(), 0, 0, palette_image));
  alpha_blend_soft_image(palette_image, 0, 0, image.handle());
  fill_soft_image_rect(palette_image, 0, 0, 64, 64, 0xFFFFFFFFu);
  draw_soft_image_frame(palette_image, 0, 0, 64, 64, 0xFFFFFFFFu);
  // Each of the four 32-bit calls, with the palette image as source or destination, reports one
  // error.
  EXPECT_EQ(errors, 4);
  EXPECT_TRUE(image.all() == before.all());
  const auto* indices = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(palette_image));
  EXPECT_TRUE(std::vector<uint8_t>(indices, indices + 64 * 64) == std::vector<uint8_t>(64 * 64, 0));
  kit::DeleteSoftImage(copy);
  kit::DeleteSoftImage(palette_image);
  set_error_capture(previous);
}

// The rule mask as text, one character a byte: '.' for 0, else '0' + byte.
std::vector<std::string> mask_rows(int mask, int width, int height) {
  // The mask is one byte a pixel with rows of exactly `width` bytes.
  const auto* bytes = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(mask));
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += bytes[y * width + x] == 0 ? '.' : char('0' + bytes[y * width + x]);
    rows.push_back(row);
  }
  return rows;
}

TEST(SoftImageHelpersTest, RuleMaskRectanglesAndLinesStayInside) {
  // The engine is reset before and after, so `g_transition.mask_image` starts with no mask here
  // and is left with none.
  reset_engine_state();
  fill_rule_mask_rect(0, 0, 4, 4, 1);  // no mask: nothing happens
  g_transition.mask_image = kit::MakePAL8ColorSoftImage(6, 4);
  fill_rule_mask_rect(3, 2, 1, 1, 1);                     // reversed corners
  fill_rule_mask_rect(4, -5, 99, 1, 2);                   // cut at the top and right
  fill_rule_mask_rect(6, 0, 9, 4, 9);                     // starts at the right edge: nothing
  draw_rule_mask_line(-3, 3, 2, 3, 3);                    // row 3 from the left edge
  draw_rule_mask_line(5, 3, 5, 1, 4);                     // column 5, rows 1 and 2
  draw_rule_mask_line(0, 0, 2, 2, 9);                     // neither across nor down: nothing
  draw_rule_mask_line(0, 4, 6, 4, 9);                     // row outside: nothing
  draw_rule_mask_line(-1, 0, -1, 4, 9);                   // column outside: nothing
  draw_rule_mask_line(2, -2000000000, 2, 2000000000, 5);  // the whole column 2
  // Later draws overwrite earlier ones: column 2 is drawn last, so its 5 replaces the 1 at (2, 1)
  // and whatever row 3 put at (2, 3). Corners and ends are exclusive, so (3, 2)-(1, 1) fills only
  // (1, 1) and (2, 1).
  EXPECT_EQ(mask_rows(g_transition.mask_image, 6, 4),
            (std::vector<std::string>{"..5.22", ".15..4", "..5..4", "335..."}));
  kit::DeleteSoftImage(g_transition.mask_image);
  reset_engine_state();
}

}  // namespace

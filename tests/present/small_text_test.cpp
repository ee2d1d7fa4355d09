// The small fixed-pitch text, the scroll bar and the debug panes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/small_text.h"
#include "shell/state.h"
#include "support/test_fonts.h"

namespace {

// Every scratch image is this size. `text` draws at y 20, which leaves room for a glyph above and
// below.
constexpr int WIDTH = 120;
constexpr int HEIGHT = 40;

class SmallTextTest : public ::testing::Test {
 protected:
  // The atlas is built once for the suite and kept in `atlas()`. `SetUp` copies it back after each
  // engine reset, so tests do not rebuild it.
  static void SetUpTestSuite() {
    reset_engine_state();
    if (test_support::use_test_fonts()) build_small_font_atlas();
    atlas() = g_small_font_atlas;
  }
  void SetUp() override {
    if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
    reset_engine_state();
    g_small_font_atlas = atlas();
  }
  void TearDown() override { reset_engine_state(); }

  // A function-local static, so the built atlas outlives each test's engine reset.
  static std::vector<uint8_t>& atlas() {
    static std::vector<uint8_t> built;
    return built;
  }

  // The pixels of a text drawn into a fresh image.
  using Draw = std::function<void(int image)>;
  // Pixels are copied out as 32-bit words before the image is deleted, so two drawings can be
  // compared as whole vectors.
  static std::vector<uint32_t> drawn(const Draw& draw) {
    const int image = kit::MakeARGB8ColorSoftImage(WIDTH, HEIGHT);
    draw(image);
    const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
    std::vector<uint32_t> copy(pixels, pixels + WIDTH * HEIGHT);
    kit::DeleteSoftImage(image);
    return copy;
  }
  static std::vector<uint32_t> text(const std::string& s, int x, int width = WIDTH) {
    return drawn([&](int image) { draw_small_text(s, x, 20, width, 0xFFFFFFFF, image); });
  }
  // Each text drawn at its own x, one after the other.
  static std::vector<uint32_t> pieces(const std::vector<std::pair<std::string, int>>& parts) {
    return drawn([&](int image) {
      for (const auto& [s, x] : parts) draw_small_text(s, x, 20, WIDTH, 0xFFFFFFFF, image);
    });
  }
};

TEST_F(SmallTextTest, CharactersStandEightOrSixteenPixelsApart) {
  const std::string a = platform::utf8_to_cp932("あ");
  // Single-byte characters advance 8 pixels, so B lands at 10 + 8 = 18. The two-byte あ advances
  // 16, so the following A lands at 26. Equal vectors show that drawing in one call matches
  // drawing the pieces separately.
  EXPECT_EQ(text("AB", 10), pieces({{"A", 10}, {"B", 18}}));
  EXPECT_EQ(text(a + "A", 10), pieces({{a, 10}, {"A", 26}}));
  // Without this check, the comparisons above could pass with nothing drawn at all.
  EXPECT_NE(text("B", 18), text("", 18)) << "B is drawn";
  // Bytes without a rendered cell draw nothing but still advance.
  for (const char* empty : {"\x7F", "\x80", "\xA0"}) EXPECT_EQ(text(std::string(empty) + "A", 10), text("A", 18));
  EXPECT_NE(text("\xB1", 10), text("", 10)) << "half-width katakana come from the single-byte cells";
}

TEST_F(SmallTextTest, TheWidthCapsTheBytesDrawn) {
  // A width of 40 lets only three bytes through: the fourth letter is dropped.
  EXPECT_EQ(text("ABCD", 0, 40), text("ABC", 0));
  const std::string a = platform::utf8_to_cp932("あ");
  EXPECT_EQ(text("AB" + a, 0, 40), text("AB" + a, 0)) << "a lead byte within the cap is drawn whole";
  // A width of 16 lets no bytes through, so "AB" draws the same as an empty text.
  EXPECT_EQ(text("AB", 0, 16), text("", 0));
}

TEST_F(SmallTextTest, GlyphPixelsAreMaskedByTheColourAndClipped) {
  // The glyph's white is ANDed with the colour: yellow has a zero blue byte, so no pixel may keep
  // blue. At least one pixel must show the full colour.
  const std::vector<uint32_t> yellow = drawn([](int image) { draw_small_glyph('H', 0xFFFFFF00, 4, 4, image); });
  const bool has_full = std::find(yellow.begin(), yellow.end(), 0xFFFFFF00u) != yellow.end();
  EXPECT_TRUE(has_full);
  for (uint32_t pixel : yellow) EXPECT_EQ(pixel & 0xFF, 0u);
  // Half outside on every side: only the inside is written.
  drawn([](int image) {
    for (auto [x, y] : {std::pair{-8, -8}, {WIDTH - 8, HEIGHT - 8}, {-100, 0}, {0, 1000}})
      draw_small_glyph(0x889F, 0xFFFFFFFF, x, y, image);
  });
  // This code has no rendered cell and is expected to draw nothing, the same as an empty text.
  EXPECT_EQ(drawn([](int image) { draw_small_glyph(0xA040, 0xFFFFFFFF, 0, 0, image); }), text("", 0));
}

TEST_F(SmallTextTest, ScrollBarThumbs) {
  const int image = kit::MakeARGB8ColorSoftImage(40, 320);
  struct Case {
    int height, first, total, visible;
    ScrollBarThumb thumb;
  };
  // Each case is (height, first, total, visible) → (shown, position, length). Half the lines
  // scrolled gives a thumb at 150, 135 long. When all lines fit, no thumb is shown. 10000 lines
  // with 1 visible still gives a thumb 4 long at 15.
  for (const Case& c : {Case{300, 18, 36, 18, {1, 150, 135}}, Case{300, 0, 5, 5, {0, 0, 0}},
                        Case{300, 0, 10000, 1, {1, 15, 4}}}) {
    ScrollBarThumb thumb;
    draw_scroll_bar(0, 0, 16, c.height, c.first, c.total, c.visible, 0, image, thumb);
    EXPECT_EQ(thumb.shown, c.thumb.shown);
    if (thumb.shown) {
      EXPECT_EQ(thumb.position, c.thumb.position);
      EXPECT_EQ(thumb.length, c.thumb.length);
    }
  }
  ScrollBarThumb untouched{7, 7, 7};
  // With image -1 the call returns before writing the thumb, so the 7s it was given stay.
  draw_scroll_bar(0, 0, 16, 300, 0, 36, 18, 1, -1, untouched);
  EXPECT_EQ(untouched.shown, 7);
  kit::DeleteSoftImage(image);
}

TEST_F(SmallTextTest, PanesDropTheirOldestLines) {
  // 101 lines go to each of panes 2 and 1, then one more line each.
  for (int i = 0; i < 101; ++i) {
    debug_pane_add_line(2, "line");
    debug_pane_add_line(1, "error");
  }
  debug_pane_add_line(2, "one more");
  debug_pane_add_line(1, "one more");
  // Pane 2 keeps only 82 of its 102 lines, dropping the oldest, while pane 1 keeps all 102.
  EXPECT_EQ(g_debug_panes[2].lines.size(), 82u);
  EXPECT_EQ(g_debug_panes[1].lines.size(), 102u);
  debug_show_script();
  EXPECT_TRUE(g_debug_panes[0].lines.empty());
}

}  // namespace

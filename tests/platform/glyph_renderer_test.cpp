// The glyph renderer: faces that are not installed render with IPAGothic,
// sizes by the em or by the cell height, and lines of text at a pixel size.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/glyph_renderer.h"
#include "platform/sjis.h"
#include "support/test_fonts.h"

namespace {

// Each test is skipped when test_support::use_test_fonts() reports false, so the pixel counts and
// metrics checked below always come from IPAGothic.
class GlyphRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  }
};

// Every field is compared, coverage bytes included, so two renders match only when they are
// identical pixel for pixel; advance is not compared.
bool same_box(const platform::GlyphBox& a, const platform::GlyphBox& b) {
  return a.width == b.width && a.height == b.height && a.origin_x == b.origin_x && a.origin_y == b.origin_y &&
         a.coverage == b.coverage;
}

// The box for 永 from the installed face at 32 pixels is the reference that each other name must
// reproduce exactly.
TEST_F(GlyphRendererTest, NamesThatAreNotInstalledRenderWithIpaGothic) {
  ASSERT_TRUE(platform::set_glyph_face(platform::utf8_to_cp932("IPAゴシック"), false));
  platform::set_glyph_em_pixels(32);
  const platform::GlyphBox installed = platform::render_glyph_box(U'永', platform::GlyphLevels::sixty_five);
  ASSERT_GT(installed.width, 0);
  // Names are passed as CP932 bytes, as all engine text is, and an empty or unknown name must fall
  // back just like a face that is not installed.
  for (const char* name : {"ＭＳ ゴシック", "", "No Such Face"}) {
    ASSERT_TRUE(platform::set_glyph_face(platform::utf8_to_cp932(name), false)) << name;
    platform::set_glyph_em_pixels(32);
    EXPECT_TRUE(same_box(platform::render_glyph_box(U'永', platform::GlyphLevels::sixty_five), installed)) << name;
  }
}

TEST_F(GlyphRendererTest, LevelsSizesAndBold) {
  ASSERT_TRUE(platform::set_glyph_face("", false));
  platform::set_glyph_em_pixels(32);
  // IPAGothic's Windows metrics: 1802 and 401 of 2048 units.
  EXPECT_EQ(platform::glyph_font_metrics().ascent, 28);
  // At 32 pixels per em, 1802 × 32 / 2048 ≈ 28.2 and 401 × 32 / 2048 ≈ 6.3, which give 28 and 6.
  EXPECT_EQ(platform::glyph_font_metrics().descent, 6);
  const platform::GlyphBox box = platform::render_glyph_box(U'あ', platform::GlyphLevels::sixty_five);
  // With sixty_five levels coverage tops out at 64, while full levels reach 255.
  EXPECT_EQ(*std::max_element(box.coverage.begin(), box.coverage.end()), 64);
  const platform::GlyphBox full = platform::render_glyph_box(U'あ', platform::GlyphLevels::full);
  EXPECT_EQ(*std::max_element(full.coverage.begin(), full.coverage.end()), 255);
  // A space has no ink, so its box is empty, yet its advance still moves the pen.
  EXPECT_EQ(platform::render_glyph_box(U' ', platform::GlyphLevels::full).width, 0);
  EXPECT_GT(platform::render_glyph_box(U' ', platform::GlyphLevels::full).advance, 0);

  // Sizing by cell height fits ascent plus descent to 44 pixels, give or take one for rounding.
  platform::set_glyph_cell_height(44);
  const platform::FontMetrics cell = platform::glyph_font_metrics();
  EXPECT_NEAR(cell.ascent + cell.descent, 44, 1);

  ASSERT_TRUE(platform::set_glyph_face("", true));
  platform::set_glyph_em_pixels(32);
  const platform::GlyphBox bold = platform::render_glyph_box(U'あ', platform::GlyphLevels::full);
  // Summing every coverage byte measures total ink, which the bold face must raise above the
  // regular one.
  const auto ink = [](const platform::GlyphBox& b) {
    long sum = 0;
    for (uint8_t v : b.coverage) sum += v;
    return sum;
  };
  EXPECT_GT(ink(bold), ink(full));
}

TEST_F(GlyphRendererTest, LinesOfTextAtAPixelSize) {
  ASSERT_TRUE(platform::set_glyph_face("", false));
  // The line is exactly the pixel size high, wider than one 20-pixel glyph, stored row by row, and
  // drawn with full levels rather than the 64 cap.
  const platform::GlyphBox line = platform::render_text_line(U"Aあ", 20);
  EXPECT_EQ(line.height, 20);
  EXPECT_GT(line.width, 20);
  EXPECT_EQ(line.coverage.size(), size_t(line.width) * line.height);
  EXPECT_GT(*std::max_element(line.coverage.begin(), line.coverage.end()), 200);
  EXPECT_EQ(platform::render_text_line(U"", 20).width, 0);
}

}  // namespace

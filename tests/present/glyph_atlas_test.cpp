// The glyph atlas: cell numbering, the edge blur, rendered glyphs and
// their placement, copies into soft images, and the glyph cache file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/glyph_atlas.h"
#include "script/banks.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "platform/glyph_renderer.h"
#include "support/game_builder.h"
#include "support/test_fonts.h"

namespace {

constexpr int FONT_SIZE = 24;

class GlyphAtlasTest : public ::testing::Test {
 protected:
  // Skips where the test fonts are absent. Otherwise it sets font kind 1 at size 24 under the
  // configured font name and has the helper size an empty atlas, so each test renders only the
  // cells it reads.
  void SetUp() override {
    reset_engine_state();
    if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
    g_config.text_font_size = FONT_SIZE;
    g_config.font_kind = 1;
    g_strings.font_name = platform::utf8_to_cp932("ＭＳ ゴシック");
    test_support::size_empty_glyph_atlas(FONT_SIZE);
    set_surface_font(g_strings.font_name, FONT_SIZE);
  }
  void TearDown() override { reset_engine_state(); }

  // The grey (plane 0) or edge (plane 1) byte of a code's cell.
  static uint8_t cell_byte(int code, int plane, int x, int y) {
    // Each code owns stride bytes, starting at its cell index. The grey plane comes first and the
    // edge plane after it, each a cell_width by cell_height block stored in rows.
    const GlyphAtlas& atlas = g_startup.atlas;
    const size_t plane_size = size_t(atlas.cell_width) * atlas.cell_height;
    return atlas.cells[size_t(glyph_cell_index(code)) * atlas.stride + plane * plane_size +
                       size_t(y) * atlas.cell_width + x];
  }
  static bool cell_empty(int code) {
    const GlyphAtlas& atlas = g_startup.atlas;
    const auto first = atlas.cells.begin() + ptrdiff_t(glyph_cell_index(code)) * atlas.stride;
    return std::all_of(first, first + atlas.stride, [](uint8_t v) { return v == 0; });
  }
};

// A two-byte CP932 result becomes lead byte << 8 | trail byte; a one-byte result is used as it is.
int code_of(const char* utf8) {
  const std::string cp932 = platform::utf8_to_cp932(utf8);
  return cp932.size() == 2 ? (uint8_t(cp932[0]) << 8) | uint8_t(cp932[1]) : uint8_t(cp932[0]);
}

TEST(GlyphCellIndex, FollowsTheShiftJisBlocks) {
  // Single bytes 32 to 0xDF take cells 0 to 191, so 0xA1 gets 0xA1 - 32 = 129. Double-byte leads
  // 0x81 to 0x9F follow with 189 trails each (0x40 to 0xFC), giving 192 + 31 * 189 - 1 = 6050 for
  // 0x9FFC. Leads 0xE0 to 0xEF go on from 6051 and end at 6051 + 16 * 189 - 1 = 9074.
  const std::pair<int, int> cells[] = {{32, 0},       {0xA1, 129},    {0xDF, 191},   {0x8140, 192},
                                       {0x9FFC, 6050}, {0xE040, 6051}, {0xEFFC, 9074}};
  for (const auto& [code, cell] : cells) EXPECT_EQ(glyph_cell_index(code), cell) << std::hex << code;
  // Outside those blocks the index is -1: below the space, the single byte 0xE0, the trails 0x3F
  // and 0xFD, the lead gap at 0xA0, and leads past 0xEF.
  for (int code : {31, 224, 0x813F, 0x81FD, 0xA040, 0xF040}) EXPECT_EQ(glyph_cell_index(code), -1) << std::hex << code;
}

TEST(GlyphEdgeBlur, WeighsNeighboursAndLeavesTheBorder) {
  struct Case {
    int gain;
    int centre, edge, corner;
  };
  // On a 5 by 5 grid with one lit pixel, gain 512 gives 127, 63 and 31 for the centre, a side and
  // a corner, each about half the one before. Gain 384 gives about three quarters of those.
  for (const Case& c : {Case{512, 127, 63, 31}, Case{384, 95, 47, 23}}) {
    std::vector<uint8_t> source(25, 0), dest(25, 0);
    source[12] = 255;
    blur_glyph_edge(source.data(), dest.data(), 5, c.gain, 5);
    EXPECT_EQ(dest[12], c.centre);
    EXPECT_EQ(dest[7], c.edge);
    EXPECT_EQ(dest[6], c.corner);
  }
  // A lit 3 by 3 block saturates its centre to 255, yet the grid's outer ring stays 0 even though
  // lit pixels touch it.
  std::vector<uint8_t> block(25, 0), dest(25, 0);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) block[y * 5 + x] = 255;
  blur_glyph_edge(block.data(), dest.data(), 5, 512, 5);
  EXPECT_EQ(dest[12], 255);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dest[i], 0);
    EXPECT_EQ(dest[20 + i], 0);
    EXPECT_EQ(dest[i * 5], 0);
    EXPECT_EQ(dest[i * 5 + 4], 0);
  }
}

TEST_F(GlyphAtlasTest, RenderedCellsKeepTheirLevelsAndEdges) {
  const int width = g_startup.atlas.cell_width;
  const int height = g_startup.atlas.cell_height;
  for (const char* character : {"Ｈ", "あ", "漢", "A", "ｱ"}) {
    SCOPED_TRACE(character);
    const int code = code_of(character);
    render_glyph(code, 0);
    ASSERT_FALSE(cell_empty(code));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int grey = cell_byte(code, 0, x, y);
        // Every grey byte must be 255 or a multiple of four, the only values that min(4 * level,
        // 255) can take.
        EXPECT_TRUE(grey == 255 || grey % 4 == 0) << x << "," << y << " " << grey;
        // The edge reaches at most four pixels past the grey plane.
        bool grey_near = false;
        for (int dy = -4; dy <= 4; ++dy)
          for (int dx = -4; dx <= 4; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height && cell_byte(code, 0, nx, ny) != 0) grey_near = true;
          }
        const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        if (!grey_near || border) {
          EXPECT_EQ(cell_byte(code, 1, x, y), 0) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GlyphAtlasTest, PrimitiveCellsAreSaturatedLikeOutlineCells) {
  g_config.font_primitive = 1;
  const int width = g_startup.atlas.cell_width;
  const int height = g_startup.atlas.cell_height;
  const int code = code_of("漢");
  std::vector<uint8_t> raw(size_t(width) * height);
  render_text_out(code, raw.data(), width, height);  // what the small text keeps
  // The raw render must hold levels from 1 to 63, so that the cap at 255 cannot hide whether the
  // cell was scaled.
  ASSERT_TRUE(std::any_of(raw.begin(), raw.end(), [](uint8_t v) { return v > 0 && v < 64; }));
  render_glyph(code, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each grey byte is four times the raw level, capped at 255: a raw 40 is stored as 160, and
      // a raw 64 or more as 255.
      ASSERT_EQ(cell_byte(code, 0, x, y), std::min(4 * raw[size_t(y) * width + x], 255)) << x << "," << y;
    }
  }
}

// The baseline lies two rows below the ascent: a glyph resting on it ends on
// row ascent + 1. IPAGothic's "Ｈ" stands a little above the baseline, by
// the rows its box leaves below it.
TEST_F(GlyphAtlasTest, FullWidthHEndsOnTheRowAboveTheBaseline) {
  const int code = code_of("Ｈ");
  const platform::GlyphBox box = platform::render_glyph_box(U'Ｈ', platform::GlyphLevels::sixty_five);
  // The rows that the platform renderer's box for the same character leaves between its bottom and
  // the baseline.
  const int rows_above_baseline = box.origin_y - box.height;
  render_glyph(code, 0);
  int last_row = -1;
  for (int y = 0; y < g_startup.atlas.cell_height; ++y)
    for (int x = 0; x < g_startup.atlas.cell_width; ++x)
      if (cell_byte(code, 0, x, y) != 0) last_row = y;
  EXPECT_EQ(last_row, platform::glyph_font_metrics().ascent + 1 - rows_above_baseline);
}

TEST_F(GlyphAtlasTest, SpacesAreEmptyButAdvance) {
  // Both the half-width space 0x20 and the full-width space 0x8140 leave their cells all zero.
  for (int code : {0x20, 0x8140}) {
    render_glyph(code, 0);
    EXPECT_TRUE(cell_empty(code));
  }
  const int code = code_of("Ａ");
  render_glyph(code, 0);
  // The same glyph drawn after a half-width and a full-width space.
  for (const char* text : {" ", "　"}) {
    const int image = kit::MakeARGB8ColorSoftImage(200, 60);
    draw_text_line_coloured(platform::utf8_to_cp932(std::string(text) + "Ａ"), 0, 0, 0xFFFFFFFF, image, 32);
    // Here the half-width space advances 16 pixels and the full-width one 32. Those columns must
    // stay black, and the glyph's middle past them must have alpha.
    const int shift = std::string(text) == " " ? 16 : 32;
    const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
    for (int y = 0; y < g_startup.atlas.cell_height; ++y)
      for (int x = 0; x < shift; ++x) EXPECT_EQ(pixels[y * 200 + x] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[(g_startup.atlas.cell_height / 2) * 200 + shift + g_startup.atlas.cell_width / 2] >> 24 != 0,
              true);
    kit::DeleteSoftImage(image);
  }
}

TEST_F(GlyphAtlasTest, CopiesAndTheChannelsOrTheEdgeIntoThePixels) {
  const int code = code_of("あ");
  render_glyph(code, 0);
  const int width = g_startup.atlas.cell_width;
  const int height = g_startup.atlas.cell_height;
  const int image = kit::MakeARGB8ColorSoftImage(width, height);
  auto* pixels = static_cast<uint32_t*>(kit::GetImageAddressSoftImage(image));
  // A background of 0x01000001 shows that the copy ORs bits into the pixel rather than replacing
  // it.
  std::fill_n(pixels, width * height, 0x01000001u);
  const uint32_t colour = 0x00F0A00Fu;  // the colour's own alpha does not matter
  draw_glyph_atlas(code, colour, 0, image, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t g = cell_byte(code, 0, x, y);
      const uint32_t e = cell_byte(code, 1, x, y);
      // Grey goes into all three colour channels and is masked by the colour, and the edge becomes
      // alpha. A grey of 0xFF with this colour gives RGB 0xF0A00F, which is then ORed with the
      // background.
      const uint32_t expected = 0x01000001u | (e << 24) | (((g << 16) | (g << 8) | g) & colour);
      ASSERT_EQ(pixels[y * width + x], expected) << x << "," << y;
    }
  }
  // At (-5, -5) only the part inside is written, shifted.
  std::fill_n(pixels, width * height, 0u);
  draw_glyph_atlas(code, 0xFFFFFFFF, -5, image, -5);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel (x, y) takes cell pixel (x + 5, y + 5). The last five rows and columns fall outside
      // the cell and stay 0.
      const bool inside = x + 5 < width && y + 5 < height;
      const uint32_t e = inside ? cell_byte(code, 1, x + 5, y + 5) : 0;
      ASSERT_EQ(pixels[y * width + x] >> 24, e) << x << "," << y;
    }
  }
  kit::DeleteSoftImage(image);
}

TEST_F(GlyphAtlasTest, SizedGlyphsTakeSizesOneTo255) {
  const int code = code_of("漢");
  for (int size : {1, 9, 166, 255}) {
    SCOPED_TRACE(size);
    const int image = kit::MakeARGB8ColorSoftImage(size + 12, size + 20);
    draw_glyph_sized(code, 0xFFFFFFFF, 0, size, image, 0);
    // For sizes 1 to 255, the sized glyph measures size + 12 by size + 20.
    EXPECT_EQ(sized_glyph().width, size + 12);
    EXPECT_EQ(sized_glyph().height, size + 20);
    kit::DeleteSoftImage(image);
  }
  // A size of 0, one below 0 or one above 255 writes nothing into the image.
  for (int size : {0, -3, 256}) {
    const int image = kit::MakeARGB8ColorSoftImage(40, 40);
    draw_glyph_sized(code, 0xFFFFFFFF, 0, size, image, 0);
    const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
    EXPECT_TRUE(std::all_of(pixels, pixels + 1600, [](uint32_t p) { return p == 0; })) << size;
    kit::DeleteSoftImage(image);
  }
}

// The build hooks below are captureless lambdas, so the count they raise lives at namespace scope.
int g_builds = 0;

TEST_F(GlyphAtlasTest, TheFirstBuildWritesTheCacheAndTheNextStartReadsIt) {
  test_support::TempFolder game;
  test_support::InFolder inside(game.path());
  // With no installed font families reported, the first set_up_text_font builds the atlas and
  // writes GLYPH_CACHE_FILE into the temporary game folder.
  g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{}; };
  g_config.text_font_size = 12;  // a small atlas keeps the test quick
  set_up_text_font();
  ASSERT_TRUE(std::filesystem::exists(game.file(GLYPH_CACHE_FILE)));
  const std::vector<uint8_t> built = g_startup.atlas.cells;
  EXPECT_FALSE(cell_empty(code_of("漢")));

  g_startup.atlas = GlyphAtlas{};
  g_builds = 0;
  // The hook now only counts and builds nothing. The emptied atlas can therefore come back equal
  // to the first build only by reading the cache.
  g_startup_hooks.build_font_atlas = [] { ++g_builds; };
  set_up_text_font();
  EXPECT_EQ(g_builds, 0);
  EXPECT_TRUE(g_startup.atlas.cells == built);
}

// A primitive-mode cache of a build that left the glyphs unsaturated (its
// reserved bytes all zero) is rendered again once; an outline cache stays.
TEST_F(GlyphAtlasTest, AnUnmarkedPrimitiveCacheIsRebuiltOnce) {
  test_support::TempFolder game;
  test_support::InFolder inside(game.path());
  g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{}; };
  g_config.text_font_size = 12;
  set_up_text_font();
  // Zeroes the byte at GLYPH_CACHE_MARK_AT in the written cache file.
  const auto clear_mark = [&] {
    std::fstream file(game.file(GLYPH_CACHE_FILE), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(GLYPH_CACHE_MARK_AT);
    file.put(0);
  };
  const auto builds_at_start = [] {
    g_builds = 0;
    // The counting hook still runs the real build, so a rebuild writes a marked cache again.
    g_startup_hooks.build_font_atlas = [] {
      ++g_builds;
      build_font_atlas();
    };
    set_up_text_font();
    return g_builds;
  };
  // With the mark cleared, outline mode reads the cache as it is. Primitive mode rebuilds it once
  // and then reads the marked cache. Clearing the mark again brings one more rebuild.
  clear_mark();
  EXPECT_EQ(builds_at_start(), 0);  // outline mode
  g_config.font_primitive = 1;
  EXPECT_EQ(builds_at_start(), 1);
  EXPECT_EQ(builds_at_start(), 0);
  clear_mark();
  EXPECT_EQ(builds_at_start(), 1);
}

TEST_F(GlyphAtlasTest, AFailedCacheWriteLeavesTheAtlasInMemory) {
  test_support::TempFolder game;
  test_support::InFolder inside(game.path());
  g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{}; };
  // Every cache write fails here, yet the atlas built in memory must still fill the cell for 漢.
  g_glyph_atlas_hooks.write_file = [](const std::string&, std::initializer_list<platform::FilePart>) { return false; };
  g_config.text_font_size = 12;
  set_up_text_font();
  EXPECT_FALSE(std::filesystem::exists(game.file(GLYPH_CACHE_FILE)));
  EXPECT_FALSE(cell_empty(code_of("漢")));
}

}  // namespace

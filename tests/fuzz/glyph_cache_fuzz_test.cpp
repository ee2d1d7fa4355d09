// Glyph cache files cut at the edges of their header and cells, with header
// bytes flipped at random, and headers that claim the largest cells over a
// short file: each is read whole or the atlas is built anew, never read past
// the file (the sanitizer build runs this).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

int g_atlas_builds = 0;

class GlyphCacheFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    g_atlas_builds = 0;
    g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{}; };
    g_startup_hooks.build_font_atlas = [] { ++g_atlas_builds; };
  }
  void TearDown() override { reset_engine_state(); }

  std::string cache_path() const { return game_.file(GLYPH_CACHE_FILE); }

  void write_cache(const std::vector<char>& bytes) const {
    std::ofstream(cache_path(), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  }

  // Writes over the start of the cache file in place, keeping its cells.
  void write_cache_header(const std::vector<char>& header) const {
    std::fstream(cache_path(), std::ios::binary | std::ios::in | std::ios::out).write(header.data(), header.size());
  }

  // Sets up the font of that size over the cache file as it stands; whether
  // the cache was read (true) or the atlas built anew (false).
  bool set_up_font(int font_size) {
    SetUp();
    g_config.font_kind = 1;
    g_config.text_font_size = font_size;
    test_support::InFolder inside(game_.path());
    set_up_text_font();
    const bool read = g_atlas_builds == 0;
    EXPECT_EQ(g_atlas_builds, read ? 0 : 1);
    EXPECT_EQ(g_startup.atlas.cells.size(),
              read ? size_t(g_startup.atlas.stride) * GLYPH_ATLAS_CELLS : size_t{0});
    return read;
  }

  test_support::TempFolder game_;
};

// A cache written for a font size's cells and the Gothic face, with its cells.
std::vector<char> glyph_cache(int font_size, size_t cell_bytes) {
  const std::string gothic = platform::utf8_to_cp932("ＭＳ ゴシック");
  std::vector<char> bytes(GLYPH_CACHE_HEADER_SIZE + cell_bytes, 0x11);
  std::fill(bytes.begin(), bytes.begin() + GLYPH_CACHE_HEADER_SIZE, 0);
  bytes[0] = static_cast<char>(font_size + 12);
  bytes[1] = static_cast<char>(font_size + 20);
  std::copy(gothic.begin(), gothic.end(), bytes.begin() + 2);
  return bytes;
}

TEST_F(GlyphCacheFuzz, DamagedCachesAreReadWholeOrRebuilt) {
  // The smallest font keeps the file small: every byte past the header is a cell.
  const int font_size = 8;
  const size_t cell_bytes = size_t(font_size + 12) * (font_size + 20) * 2 * GLYPH_ATLAS_CELLS;
  const std::vector<char> good = glyph_cache(font_size, cell_bytes);
  write_cache(good);
  ASSERT_TRUE(set_up_font(font_size));
  // Cut ever shorter, at the edges of the cells and the header.
  for (size_t length : {good.size() - 1, size_t(129), size_t(128), size_t(127), size_t(2), size_t(1), size_t(0)}) {
    SCOPED_TRACE(length);
    std::filesystem::resize_file(cache_path(), length);
    EXPECT_FALSE(set_up_font(font_size));
  }
  std::vector<char> longer = good;
  longer.push_back(0);
  write_cache(longer);
  EXPECT_TRUE(set_up_font(font_size)) << "bytes past the cells are not read";
  std::mt19937 random(64);
  const std::vector<char> header(good.begin(), good.begin() + GLYPH_CACHE_HEADER_SIZE);
  for (int round = 0; round < 100; ++round) {
    std::vector<char> damaged = header;
    damaged[random() % damaged.size()] = static_cast<char>(random());
    write_cache_header(damaged);
    set_up_font(font_size);
  }
  // The largest cells a header byte can name, over a file of a few cells.
  write_cache(glyph_cache(243, 4096));
  EXPECT_FALSE(set_up_font(243));
}

}  // namespace

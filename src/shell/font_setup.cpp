#include "shell/font_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/game_files.h"
#include "platform/installed_fonts.h"
#include "platform/sjis.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"

namespace {

const std::string& meiryo() {
  static const std::string name = platform::utf8_to_cp932("メイリオ");
  return name;
}

bool font_installed(const std::string& cp932_name) {
  const std::vector<std::string>& fonts = g_startup.InstalledFonts;
  return std::any_of(fonts.begin(), fonts.end(),
                     [&](const std::string& font) { return platform::sjis_equal_nocase(font, cp932_name); });
}

// font_kind 0 is the Mincho face, 1 the Gothic face, other values none;
// a game that prefers Meiryo gets it where it is installed.
std::string default_font_name() {
  std::string name;
  if (g_config.font_kind == 0) name = platform::utf8_to_cp932("ＭＳ 明朝");
  if (g_config.font_kind == 1) name = platform::utf8_to_cp932("ＭＳ ゴシック");
  if (g_config.prefer_meiryo != 0 && font_installed(meiryo())) name = meiryo();
  return name;
}

void size_atlas_cells() {
  GlyphAtlas& atlas = g_startup.atlas;
  atlas.cell_width = g_config.text_font_size + 12;
  atlas.cell_height = g_config.text_font_size + 20;
  atlas.stride = atlas.cell_width * atlas.cell_height * 2;
}

// Whether the file holds at least that many bytes past its read position,
// which it keeps. Checked before the cells are allocated, so a short cache
// whose header claims large cells never claims their memory.
bool bytes_remain(std::FILE* file, size_t count) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  return std::fseek(file, here, SEEK_SET) == 0 && end >= here && size_t(end - here) >= count;
}

// Reads the cache from the open file (nullptr: none), which it closes. The
// cache fits when it was written for the same cell size and font name (in
// primitive mode also by a build that saturates those glyphs) and holds every
// cell; a short file is rebuilt like one that does not fit.
bool read_glyph_cache(std::FILE* file) {
  if (file == nullptr) return false;
  GlyphAtlas& atlas = g_startup.atlas;
  unsigned char header[GLYPH_CACHE_HEADER_SIZE] = {};
  bool fits =
      std::fread(header, 1, sizeof header, file) == sizeof header && header[0] == atlas.cell_width &&
      header[1] == atlas.cell_height &&
      std::strncmp(reinterpret_cast<const char*>(header + 2), g_strings.font_name.c_str(), GLYPH_CACHE_NAME_SIZE) == 0 &&
      (g_config.font_primitive == 0 || header[GLYPH_CACHE_MARK_AT] == GLYPH_CACHE_SATURATED_MARK);
  const size_t cell_bytes = static_cast<size_t>(atlas.stride) * GLYPH_ATLAS_CELLS;
  fits = fits && bytes_remain(file, cell_bytes);
  if (fits) {
    std::vector<uint8_t> cells(cell_bytes);
    fits = std::fread(cells.data(), 1, cells.size(), file) == cells.size();
    if (fits) atlas.cells = std::move(cells);
  }
  std::fclose(file);
  return fits;
}

// A game installed read-only keeps the cache it writes in the player's data
// folder; one that fits in the game folder is still read first.
bool read_player_glyph_cache() {
  const std::string& folder = g_strings.PlayerDataFolder;
  return !folder.empty() && read_glyph_cache(std::fopen((folder + "/" + GLYPH_CACHE_FILE).c_str(), "rb"));
}

}  // namespace

std::optional<std::string> glyph_cache_path_for_writing() {
  if (!g_strings.PlayerDataFolder.empty()) return g_strings.PlayerDataFolder + "/" + GLYPH_CACHE_FILE;
  return platform::resolve_game_path_for_writing(GLYPH_CACHE_FILE);
}

void set_up_text_font() {
  g_startup.InstalledFonts = platform::japanese_font_names(g_startup_hooks.installed_font_families());
  g_strings.default_font_name = default_font_name();
  if (g_strings.font_name.empty()) g_strings.font_name = g_strings.default_font_name;
  if (g_strings.font_name == meiryo()) g_config.text_font_size = clamp_text_font_size(g_config.text_font_size + 1);
  size_atlas_cells();
  if (!read_glyph_cache(platform::open_game_file(GLYPH_CACHE_FILE)) && !read_player_glyph_cache())
    g_startup_hooks.build_font_atlas();
}

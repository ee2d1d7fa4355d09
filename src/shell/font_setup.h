// The text font at start-up: the installed fonts that suit Japanese text,
// the default font, the chosen font and its size, and the glyph atlas, read
// from the glyph cache file when it still fits.
#pragma once

#include <optional>
#include <string>

// The glyph cache file, read from the game folder and, for a game
// installed read-only, from the player's data folder (see save_folder.h).
inline constexpr const char* GLYPH_CACHE_FILE = "_FONTSET.KRU";
constexpr int GLYPH_CACHE_HEADER_SIZE = 128;
constexpr int GLYPH_CACHE_NAME_SIZE = 120;
// The first reserved header byte marks a cache whose primitive-mode glyphs
// are saturated like outline glyphs; earlier builds left it zero, so their
// primitive-mode caches are rendered again once.
constexpr int GLYPH_CACHE_MARK_AT = 2 + GLYPH_CACHE_NAME_SIZE;
constexpr unsigned char GLYPH_CACHE_SATURATED_MARK = 1;

// Where the glyph cache is written: the game folder's file, or the player's
// data folder's for a game installed read-only; nullopt when the game
// folder's name cannot be resolved.
std::optional<std::string> glyph_cache_path_for_writing();

// Fills g_startup.InstalledFonts, the default font name and font_name, sizes
// the atlas cells and reads the cache file or has the atlas built anew.
void set_up_text_font();

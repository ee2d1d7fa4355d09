// Pictures for the build's tests and what the engine shows of a game the
// build made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace built_games {

// A picture of the game's size: a strip of noise at the top, so that it
// packs to a few tens of kilobytes (or noise in every row, slow to pack),
// over a solid colour.
constexpr int GAME_HEIGHT = 480;
void write_picture(const std::filesystem::path& path, uint8_t blue, uint8_t green, uint8_t red,
                   int noise_rows = 24);

// The colour as the engine shows it (0xRRGGBB).
constexpr uint32_t colour_of(uint8_t blue, uint8_t green, uint8_t red) {
  return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

// The colour the engine shows in the middle of the screen once the game
// has started; 0 when it did not start.
uint32_t colour_shown(const std::string& game_folder);

// The files as a build finds them long after they were written: their
// stamps have settled, so the build trusts them.
void settle_files(const std::filesystem::path& folder);

}  // namespace built_games

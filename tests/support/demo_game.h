// The demo game the build makes, for the tests that play or read it.
#pragma once

#include <filesystem>
#include <string>

inline const std::string DEMO_GAME = std::string(EMAKI_BINARY_DIR) + "/demo-game";

// Copies the built demo into a test's own folder without its save folder, so
// a run starts afresh and never writes into the build's demo-game.
inline void copy_built_demo(const std::string& folder) {
  std::filesystem::copy(DEMO_GAME, folder, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(folder + "/save");
}

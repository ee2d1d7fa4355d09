// The demo game the build makes, for the tests that play or read it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/game_builder.h"

inline const std::string DEMO_GAME = std::string(EMAKI_BINARY_DIR) + "/demo-game";

// Copies the demo as the build made it into a test's own folder: its
// configuration and archives, none of the saves or glyph cache that a
// player's run left in the build's demo-game. A run of the copy starts afresh
// and never writes into the demo that `make run` plays.
inline void copy_built_demo(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(DEMO_GAME)) {
    const std::string name = entry.path().filename().string();
    const bool built = name == "_CONFIG.KRU" || (name.starts_with("kr_") && entry.path().extension() == ".kru");
    if (built && entry.is_regular_file()) fs::copy_file(entry.path(), folder + "/" + name);
  }
}

namespace test_support {

// The demo, copied as above into a fresh temporary folder. A build without
// the demo fails the test.
class DemoGameCopy {
 public:
  DemoGameCopy() {
    if (std::filesystem::exists(DEMO_GAME + "/_CONFIG.KRU")) copy_built_demo(folder_.path());
    else ADD_FAILURE() << "the build makes " << DEMO_GAME;
  }

  const std::string& path() const { return folder_.path(); }
  std::string file(std::string_view name) const { return folder_.file(name); }

 private:
  TempFolder folder_;
};

}  // namespace test_support

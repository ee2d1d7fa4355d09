// The demo game the build makes, for the tests that play or read it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/game_builder.h"

inline const std::string DEMO_GAME = std::string(EMAKI_BINARY_DIR) + "/demo-game";

namespace test_support {

// The demo game as the build made it (its configuration and archives, none
// of the saves or glyph cache a player's run left there), copied into a fresh
// temporary folder. Tests play the copy and never write into the build's
// demo game, which `make run` plays. A build without the demo fails the test.
class DemoGameCopy {
 public:
  DemoGameCopy() {
    namespace fs = std::filesystem;
    if (!fs::exists(DEMO_GAME + "/_CONFIG.KRU")) {
      ADD_FAILURE() << "the build makes " << DEMO_GAME;
      return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(DEMO_GAME)) {
      const std::string name = entry.path().filename().string();
      const bool built = name == "_CONFIG.KRU" || (name.starts_with("kr_") && entry.path().extension() == ".kru");
      if (built && entry.is_regular_file()) fs::copy_file(entry.path(), folder_.file(name));
    }
  }

  const std::string& path() const { return folder_.path(); }
  std::string file(std::string_view name) const { return folder_.file(name); }

 private:
  TempFolder folder_;
};

}  // namespace test_support

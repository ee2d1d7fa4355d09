// Builds game folders for tests: a fresh temporary folder, its configuration
// file written from a readable description, and a private text store.
// Other helpers (scripts, archives) add their own functions in
// game_builder_*.{h,cpp} and take the folder's path.
#pragma once

#include <string>
#include <string_view>

#include "support/scoped_env.h"

namespace test_support {

// A fresh folder made with mkdtemp, removed with everything in it when the
// object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of a name inside the folder.
  std::string file(std::string_view name) const;

 private:
  std::string path_;
};

// Writes folder/_CONFIG.KRU from a configuration description (see
// authoring/config_writer.h); a description with errors fails the current
// test and writes nothing. Returns whether the file was written.
bool write_game_config(const std::string& folder, std::string_view description);

// The text of tests/fixtures/<name>.
std::string read_fixture(std::string_view name);

// Writes text to the file at path, making the folders above it first.
void write_text(const std::string& path, std::string_view text);

// Makes a folder the current one for the object's life (the engine reads
// its game files from the current folder).
class InFolder {
 public:
  explicit InFolder(const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string previous_;
};

// Points XDG_CONFIG_HOME at a fresh folder for the object's life, so the
// text store starts empty and the player's own values are never touched.
class PrivateTextStore {
 public:
  PrivateTextStore();
  ~PrivateTextStore();
  PrivateTextStore(const PrivateTextStore&) = delete;
  PrivateTextStore& operator=(const PrivateTextStore&) = delete;

 private:
  TempFolder home_;
  ScopedEnv config_home_{"XDG_CONFIG_HOME", home_.path()};
};

}  // namespace test_support

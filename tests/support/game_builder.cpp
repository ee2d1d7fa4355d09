/*
 * Helpers for test game folders: a temporary folder removed with its contents, a configuration
 * file built from a description, fixture and text file access, a scoped change of current folder,
 * and a text store reset around a private XDG_CONFIG_HOME. The destructors use the error_code
 * forms of the filesystem calls, so they never throw.
 */
#include "support/game_builder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "authoring/config_writer.h"
#include "platform/text_store.h"

namespace test_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "emaki-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern ends up holding the made folder's
  // name.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(std::string_view name) const { return path_ + "/" + std::string(name); }

bool write_game_config(const std::string& folder, std::string_view description) {
  const authoring::ConfigBuild build = authoring::build_config_file(description);
  // Every error is reported before giving up, so one run shows them all.
  for (const std::string& error : build.errors) ADD_FAILURE() << "configuration description line " << error;
  if (!build.errors.empty()) return false;
  std::ofstream out(folder + "/_CONFIG.KRU", std::ios::binary);
  out.write(reinterpret_cast<const char*>(build.bytes.data()), static_cast<std::streamsize>(build.bytes.size()));
  // The result is the stream's state after the write: false when the file could not be opened or
  // written.
  return static_cast<bool>(out);
}

std::string read_fixture(std::string_view name) {
  std::ifstream in(std::string(EMAKI_SOURCE_DIR) + "/tests/fixtures/" + std::string(name), std::ios::binary);
  // A missing fixture fails the test and yields empty text.
  if (!in) ADD_FAILURE() << "missing fixture " << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// previous_ is taken before the change. current_path throws when folder is missing.
InFolder::InFolder(const std::string& folder) : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

// The body runs after home_ and config_home_ are built, so the reset store reads the private
// folder on first use.
PrivateTextStore::PrivateTextStore() { platform::reset_text_store(); }

// The store forgets the private folder; it finds the player's own again
// when the environment is put back, as it reads the path on first use.
PrivateTextStore::~PrivateTextStore() { platform::reset_text_store(); }

}  // namespace test_support

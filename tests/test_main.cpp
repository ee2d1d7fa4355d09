// The suite's own main. Tests touch nothing outside their own folders: the
// suite runs in a fresh empty working folder and fails when anything is left
// in it, and every test gets a fresh folder for HOME, the XDG folders and
// TMPDIR, so the player's configuration, data and temporary files are never
// read or written. The fontconfig cache (XDG_CACHE_HOME) is one folder for
// the whole suite, so fonts are scanned once, not per test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/temp_folder.h"
#include "platform/text_store.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder made with mkdtemp inside parent; empty when it cannot be made.
std::string make_fresh_folder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

// The variables each test gets its own folder for, and the sub-folder's name.
const struct {
  const char* name;
  const char* folder;
} kPrivateFolders[] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_RUNTIME_DIR", "runtime"},
    {"TMPDIR", "tmp"},
};

class PrivateFoldersPerTest : public testing::EmptyTestEventListener {
 public:
  explicit PrivateFoldersPerTest(fs::path suite_folder) : suite_folder_(std::move(suite_folder)) {}

  void OnTestStart(const testing::TestInfo&) override {
    test_folder_ = make_fresh_folder(suite_folder_, "test");
    if (test_folder_.empty()) {
      std::fprintf(stderr, "cannot make a folder for the test in %s\n", suite_folder_.c_str());
      std::abort();
    }
    saved_.clear();
    for (const auto& variable : kPrivateFolders) {
      const char* old = std::getenv(variable.name);
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      const fs::path folder = fs::path(test_folder_) / variable.folder;
      fs::create_directory(folder);
      fs::permissions(folder, fs::perms::owner_all);
      setenv(variable.name, folder.c_str(), 1);
    }
    platform::reset_text_store();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    // The engine's temporary folder lives in this test's TMPDIR: the next
    // test that needs one makes its own.
    platform::remove_temp_folder();
    platform::reset_text_store();
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(kPrivateFolders[i].name, saved_[i]->c_str(), 1);
      else unsetenv(kPrivateFolders[i].name);
    }
    std::error_code ignored;
    fs::remove_all(test_folder_, ignored);
  }

 private:
  fs::path suite_folder_;
  std::string test_folder_;
  std::vector<std::optional<std::string>> saved_;
};

// The names left in the working folder, one a line.
std::string leftovers_in(const fs::path& folder) {
  std::string names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names += "  " + entry.path().filename().string() + "\n";
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string suite_folder = make_fresh_folder(fs::temp_directory_path(), "emaki-suite");
  if (suite_folder.empty()) {
    std::fprintf(stderr, "cannot make the suite's folder in %s\n", fs::temp_directory_path().c_str());
    return 1;
  }
  const fs::path working_folder = fs::path(suite_folder) / "work";
  const fs::path cache_folder = fs::path(suite_folder) / "cache";
  fs::create_directory(working_folder);
  fs::create_directory(cache_folder);
  setenv("XDG_CACHE_HOME", cache_folder.c_str(), 1);
  fs::current_path(working_folder);
  testing::UnitTest::GetInstance()->listeners().Append(new PrivateFoldersPerTest(suite_folder));

  int status = RUN_ALL_TESTS();
  const std::string leftovers = leftovers_in(working_folder);
  if (!leftovers.empty()) {
    std::fprintf(stderr, "the tests left files in their working folder:\n%s", leftovers.c_str());
    status = 1;
  }
  fs::current_path(fs::temp_directory_path());
  std::error_code ignored;
  fs::remove_all(suite_folder, ignored);
  return status;
}

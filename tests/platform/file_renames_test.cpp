// Renames that never replace, swaps and whole-file copies.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/game_files.h"
#include "support/game_builder.h"

namespace {

std::string text_of(const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = platform::read_whole_file(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

TEST(FileRenamesTest, RenamesCopiesAndSwapsKeepEveryFileWhole) {
  test_support::TempFolder folder;
  const std::string a = folder.file("a");
  const std::string b = folder.file("b");
  const std::string c = folder.file("c");
  std::ofstream(a) << "first";
  std::ofstream(b) << "second";

  // Renaming onto an existing file fails and leaves both files untouched, while renaming to a free
  // name moves the content.
  EXPECT_FALSE(platform::rename_no_replace(a, b));
  EXPECT_EQ(text_of(a), "first");
  EXPECT_EQ(text_of(b), "second");
  EXPECT_TRUE(platform::rename_no_replace(a, c));
  EXPECT_EQ(text_of(a), "<none>");
  EXPECT_EQ(text_of(c), "first");

  // Swaps the contents of two existing files and fails when either one is missing.
  EXPECT_TRUE(platform::exchange_files(b, c));
  EXPECT_EQ(text_of(b), "first");
  EXPECT_EQ(text_of(c), "second");
  EXPECT_FALSE(platform::exchange_files(a, c));  // a is gone

  EXPECT_TRUE(platform::copy_file_atomically(b, c));
  EXPECT_EQ(text_of(c), "first");
  // Copying a file onto itself fails, and so does copying from a missing file; neither failure
  // changes the target.
  EXPECT_FALSE(platform::copy_file_atomically(c, c));
  EXPECT_FALSE(platform::copy_file_atomically(a, c));
  EXPECT_EQ(text_of(c), "first");
  EXPECT_FALSE(platform::read_whole_file(folder.path()));  // a folder is no file
}

}  // namespace

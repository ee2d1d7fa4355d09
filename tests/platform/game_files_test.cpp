/*
 * Checks how names that the game writes, with backslashes, any letter case and CP932 bytes,
 * resolve to real paths below the game root, and how files there are opened and written. The
 * fixture builds a small tree in a temporary folder and sets it as the root for each test, then
 * clears the root afterwards. Names are refused when they climb out of the root, are absolute,
 * hold a NUL byte or go through links that lead outside. Names used for writing may be new, but
 * their folder must already exist.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/game_files.h"
#include "platform/sjis.h"
#include "support/game_builder.h"

namespace {

class GameFiles : public ::testing::Test {
 protected:
  // 'セーブ' is created with UTF-8 bytes on disk while the game asks for it in CP932, so resolving it
  // needs a conversion.
  void SetUp() override {
    mkdir(folder.file("SAVE").c_str(), 0755);
    mkdir(folder.file("セーブ").c_str(), 0755);  // a UTF-8 name on disk
    write(folder.file("KR_SCR.KRU"), "archive");
    write(folder.file("SAVE/Save00.SAV"), "slot");
    platform::set_game_root(folder.path());
  }
  void TearDown() override { platform::set_game_root(""); }

  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::TempFolder folder;
};

TEST_F(GameFiles, ResolvesWithoutRegardToCase) {
  struct Case {
    std::string name;
    std::string expected;  // relative to the root; empty when refused or missing
  };
  // Backslashes, forward slashes, a leading '.' and doubled separators all reach the same file,
  // and case is matched against what is on disk. The last case has a NUL inside it, which must not
  // cut the name short to 'kr_scr.kru'.
  const Case cases[] = {
      {"kr_scr.kru", "KR_SCR.KRU"},
      {"Save\\save00.sav", "SAVE/Save00.SAV"},
      {"save/SAVE00.sav", "SAVE/Save00.SAV"},
      {".\\save\\\\save00.sav", "SAVE/Save00.SAV"},
      {platform::utf8_to_cp932("セーブ"), "セーブ"},
      {"..\\x", ""},
      {"/etc/passwd", ""},
      {"\\etc\\passwd", ""},
      {"C:\\x", ""},
      {"a/../../x", ""},
      {"save/..", ""},
      {"missing.kru", ""},
      {"KR_SCR.KRU/x", ""},  // a file is no folder
      {"", ""},
      {std::string("kr_scr.kru\0x", 12), ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> path = platform::resolve_game_path(c.name);
    // An empty expected path means resolution must fail; the printed value shows what was wrongly
    // resolved.
    if (c.expected.empty()) {
      EXPECT_FALSE(path) << c.name << " -> " << path.value_or("");
    } else {
      EXPECT_EQ(path.value_or("(none)"), folder.file(c.expected)) << c.name;
    }
  }
}

// Shift-JIS names whose trail bytes are 0x5C, the byte of '\\'.
TEST_F(GameFiles, TrailBytesAreNoSeparators) {
  mkdir(folder.file("ソフト").c_str(), 0755);
  write(folder.file("ソフト/表示.bmp"), "picture");
  // The backslash after 'ソフト' is the only separator in each name, and the extension's case differs
  // from the file on disk (.BMP against .bmp).
  EXPECT_EQ(platform::resolve_game_path(platform::utf8_to_cp932("ソフト\\表示.BMP")).value_or(""),
            folder.file("ソフト/表示.bmp"));
  EXPECT_EQ(platform::resolve_game_path_for_writing(platform::utf8_to_cp932("ソフト\\予定.sav")).value_or(""),
            folder.file("ソフト/予定.sav"));
}

// Links inside the game folder may not lead outside it.
TEST_F(GameFiles, LinksThatLeaveTheFolderAreRefused) {
  test_support::TempFolder outside;
  write(outside.file("secret.txt"), "secret");
  ASSERT_EQ(symlink(outside.path().c_str(), folder.file("away").c_str()), 0);
  ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), folder.file("secret.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.file("none.txt").c_str(), folder.file("dangling.sav").c_str()), 0);
  // 'saves' is a relative link to SAVE and stays inside the root, so it is followed. The three
  // absolute links point outside, one of them at a missing file, and are refused for reading and
  // writing alike.
  ASSERT_EQ(symlink("SAVE", folder.file("saves").c_str()), 0);  // stays inside
  for (const char* name : {"away\\secret.txt", "secret.txt", "away", "dangling.sav"}) {
    EXPECT_FALSE(platform::resolve_game_path(name)) << name;
    EXPECT_FALSE(platform::resolve_game_path_for_writing(name)) << name;
  }
  EXPECT_FALSE(platform::resolve_game_path_for_writing("away\\new.sav"));
  // Opening goes through the same refusal and gives null.
  EXPECT_EQ(platform::open_game_file("secret.txt"), nullptr);
  // The returned path keeps the link's name and the file's on-disk case.
  EXPECT_EQ(platform::resolve_game_path("saves\\save00.sav").value_or(""), folder.file("saves/Save00.SAV"));
  EXPECT_EQ(platform::resolve_game_path_for_writing("saves\\new.sav").value_or(""), folder.file("saves/new.sav"));
}

TEST_F(GameFiles, WritingNamesMayBeNewButFoldersMustExist) {
  // For writing, an existing file is still matched without regard to case; a new name is kept as
  // given, inside the folder's real name.
  EXPECT_EQ(platform::resolve_game_path_for_writing("save\\SAVE00.sav").value_or(""), folder.file("SAVE/Save00.SAV"));
  EXPECT_EQ(platform::resolve_game_path_for_writing("save\\new.sav").value_or(""), folder.file("SAVE/new.sav"));
  EXPECT_FALSE(platform::resolve_game_path_for_writing("nowhere\\new.sav"));
  EXPECT_FALSE(platform::resolve_game_path_for_writing("..\\new.sav"));
  // A name ending in a separator names no file.
  EXPECT_FALSE(platform::resolve_game_path_for_writing("save\\"));
}

TEST_F(GameFiles, OpensOnlyRegularFiles) {
  // The case here differs from the disk, so opening resolves names the same way resolve_game_path
  // does.
  std::FILE* file = platform::open_game_file("KR_scr.kru");
  ASSERT_NE(file, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, 7, file), 7u);
  std::fclose(file);
  EXPECT_STREQ(text, "archive");
  // 'save' is a folder and '../' climbs out of the root, so both give null.
  EXPECT_EQ(platform::open_game_file("save"), nullptr);
  EXPECT_EQ(platform::open_game_file("../KR_SCR.KRU"), nullptr);
}

TEST_F(GameFiles, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
  const std::string path = folder.file("SAVE/Save00.SAV");
  EXPECT_TRUE(platform::write_file_atomically(path, "new slot", 8));
  EXPECT_EQ(read(path), "new slot");
  // A write of zero bytes still replaces the content.
  EXPECT_TRUE(platform::write_file_atomically(path, "", 0));
  EXPECT_EQ(read(path), "");
  size_t entries = 0;
  // Only Save00.SAV may remain in SAVE, so any temporary file used for the replace must be gone
  // after each write.
  for (const auto& entry : std::filesystem::directory_iterator(folder.file("SAVE"))) entries += entry.exists();
  EXPECT_EQ(entries, 1u);
  // A missing folder makes the write fail.
  EXPECT_FALSE(platform::write_file_atomically(folder.file("nowhere/x"), "x", 1));
}

}  // namespace

// The kit's file layer: archives standing for folders, the walk and its
// cache, plain files, handles and searches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/kit_file_layer.h"
#include "platform/temp_folder.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"

namespace {

// Copies the text's characters byte for byte, with no terminating zero, so entries and files hold
// exactly the text that reads are compared against.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

class KitFileLayer : public testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    // Set before any lookup, because the layer recognises archives by this extension; kr_cv.kru
    // below stands for the folder kr_cv.
    kit::SetDXArchiveExtension("KRU");
    // Entry names use backslashes, and the second entry sits in a sub folder inside the archive.
    write_archive("kr_cv.kru", {{"A001.ogg", bytes_of("archive voice")}, {"sub\\A001.ogg", bytes_of("sub voice")}});
    std::filesystem::create_directories(game_.file("kr_cv"));
    // The plain copy of A001.ogg differs from the archive's copy, and only_plain.ogg exists only
    // on disk.
    test_support::write_bytes(game_.file("kr_cv/A001.ogg"), bytes_of("plain voice"));
    test_support::write_bytes(game_.file("kr_cv/only_plain.ogg"), bytes_of("plain only"));
    test_support::write_bytes(game_.file("Plain.txt"), bytes_of("plain file"));
  }
  // Resetting again keeps the extension, handles and caches from leaking into tests that follow.
  void TearDown() override { reset_engine_state(); }

  void write_archive(const std::string& name, const std::vector<authoring::KitArchiveFile>& files) {
    // The empty second argument gives the writer no options beyond the entries.
    test_support::write_bytes(game_.file(name), authoring::write_kit_archive(files, {}));
  }

  // The whole content of a path through the layer, or "(none)".
  static std::string read(const std::string& path) {
    const kit::FileHandle file = kit::file_open(path.c_str());
    if (!file) return "(none)";
    // At most 100 bytes are read, which is enough for every text here. The string is then cut to
    // the number of one-byte elements that file_read reports.
    std::string text(100, '\0');
    text.resize(kit::file_read(text.data(), 1, text.size(), file));
    kit::file_close(file);
    return text;
  }

  test_support::TempFolder game_;
  // Members are built in declaration order, so the temporary folder exists before InFolder makes
  // it the current directory. They are destroyed in reverse, so the folder is left before it is
  // removed.
  test_support::InFolder in_game_{game_.path()};
};

TEST_F(KitFileLayer, ArchivesStandForTheirFolders) {
  EXPECT_EQ(read("kr_cv\\A001.ogg"), "archive voice") << "the archive wins over the folder";
  // Case is ignored in folder, name and extension, and a forward slash matches the archive's
  // backslash entry.
  EXPECT_EQ(read("KR_CV/sub/a001.OGG"), "sub voice");
  EXPECT_EQ(read("kr_cv\\only_plain.ogg"), "(none)") << "an entry missing from its archive is not read plain";
  EXPECT_EQ(read("plain.TXT"), "plain file");
  // The .. is resolved before lookup, so stepping out of kr_cv lands back in the game folder,
  // where Plain.txt matches case-insensitively.
  EXPECT_EQ(read("kr_cv\\..\\plain.txt"), "plain file");
  EXPECT_EQ(read("..\\plain.txt"), "(none)") << "nothing leaves the game folder";
  // An absolute path outside the game folder is refused, although the temporary folder is
  // reachable by absolute path.
  EXPECT_EQ(read("/etc/passwd"), "(none)");
  EXPECT_EQ(read(""), "(none)");
}

TEST_F(KitFileLayer, TheOuterArchiveWinsAndTheCacheFollowsTheLastOne) {
  std::filesystem::create_directories(game_.file("outer"));
  write_archive("outer.kru", {{"inner\\x.ogg", bytes_of("outer entry")}});
  write_archive("outer/inner.kru", {{"x.ogg", bytes_of("inner entry")}});
  write_archive("kr_se.kru", {{"S.ogg", bytes_of("effect")}});
  // outer.kru stands for the folder outer, so its inner\x.ogg entry hides the archive
  // outer/inner.kru inside that folder.
  EXPECT_EQ(read("outer\\inner\\x.ogg"), "outer entry");
  EXPECT_EQ(read("kr_se\\s.ogg"), "effect");
  EXPECT_EQ(read("kr_cv\\A001.ogg"), "archive voice");
  // Reading kr_se and then kr_cv moves the cache to kr_cv, and the repeated read must be answered
  // correctly from it.
  EXPECT_EQ(read("kr_cv\\A001.ogg"), "archive voice") << "read again through the cache";
}

TEST_F(KitFileLayer, HandlesAndTheirOperations) {
  const kit::FileHandle first = kit::file_open("kr_cv\\A001.ogg");
  // Handles are numbered upward from 0xF0000000 in order of opening, whether the file comes from
  // an archive or from disk.
  EXPECT_EQ(first, 0xF0000000u);
  const kit::FileHandle second = kit::file_open("plain.txt");
  EXPECT_EQ(second, 0xF0000001u);
  char buffer[8];
  // Two 4-byte elements are read from the 13 bytes of "archive voice", so the position moves to 8
  // and the count of whole elements, 2, is returned.
  EXPECT_EQ(kit::file_read(buffer, 4, 2, first), 2u);
  EXPECT_EQ(kit::file_tell(first), 8);
  EXPECT_EQ(kit::file_read(buffer, 0, 2, first), 0u) << "an element size of 0 reads nothing";
  // Only 5 bytes remain at position 8. The next one-byte read finds nothing, which shows those 5
  // bytes were consumed even though no whole element was counted.
  EXPECT_EQ(kit::file_read(buffer, 8, 1, first), 0u) << "only whole elements count";
  // The position is at the end, but eof still reports 0 until a read comes back empty.
  EXPECT_EQ(kit::file_eof(first), 0);
  EXPECT_EQ(kit::file_read(buffer, 1, 1, first), 0u);
  EXPECT_EQ(kit::file_eof(first), -1);
  // Seeking to offset 0 with origin 0 rewinds the file and clears the end state.
  EXPECT_EQ(kit::file_seek(first, 0, 0), 0);
  EXPECT_EQ(kit::file_eof(first), 0);
  EXPECT_EQ(kit::file_idle_check(first), 1);
  EXPECT_EQ(kit::file_close(first), 0);
  EXPECT_EQ(kit::file_close(first), -1);
  // A closed handle, zero, an unrelated number and a handle-shaped number that was never given out
  // are each refused in the same way by every operation.
  for (kit::FileHandle stale : {first, 0u, 0x12345678u, 0xF0007FFFu}) {
    EXPECT_EQ(kit::file_tell(stale), -1);
    EXPECT_EQ(kit::file_seek(stale, 0, 0), -1);
    EXPECT_EQ(kit::file_eof(stale), -1);
    EXPECT_EQ(kit::file_idle_check(stale), -1);
    EXPECT_EQ(kit::file_read(buffer, 1, 1, stale), 0u);
  }
  EXPECT_EQ(kit::file_close(second), 0);
}

TEST_F(KitFileLayer, TheTemporaryFolderIsReachableByAbsolutePath) {
  const std::string path = platform::temp_file_path("voice.ogg");
  test_support::write_bytes(path, bytes_of("temporary"));
  // The absolute path from platform::temp_file_path is accepted, unlike /etc/passwd.
  EXPECT_EQ(read(path), "temporary");
  std::filesystem::remove(path);
}

TEST_F(KitFileLayer, TheCurrentDirectoryIsTheProcesss) {
  char buffer[256];
  ASSERT_EQ(kit::file_get_current_dir(buffer, sizeof buffer), 0);
  // The first current directory is the game folder, because the fixture's InFolder made it the
  // process's current directory.
  EXPECT_TRUE(std::filesystem::equivalent(buffer, game_.path()));

  ASSERT_EQ(kit::file_set_current_dir("kr_cv"), 0);
  // file_set_current_dir changes the process's own current directory, as std::filesystem sees it.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), game_.file("kr_cv")));
  ASSERT_EQ(kit::file_get_current_dir(buffer, sizeof buffer), 0);
  EXPECT_TRUE(std::filesystem::equivalent(buffer, game_.file("kr_cv")));
  EXPECT_EQ(read("only_plain.ogg"), "plain only") << "paths are read from the new current folder";

  EXPECT_EQ(kit::file_set_current_dir("missing"), -1);
  EXPECT_EQ(kit::file_set_current_dir(nullptr), -1);
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), game_.file("kr_cv")))
      << "a failed change keeps the folder";
  // A buffer of 1 byte cannot hold any path together with its terminator.
  EXPECT_EQ(kit::file_get_current_dir(buffer, 1), -1) << "a buffer too small for the path";
  EXPECT_EQ(kit::file_get_current_dir(nullptr, 256), -1);
}

TEST_F(KitFileLayer, SearchesInArchivesAndPlainFolders) {
  // Writing kr_se.kru here gives it three empty entries, one of which has a second dot in its
  // name.
  write_archive("kr_se.kru", {{"A.OGG", {}}, {"A.B.OGG", {}}, {"C.OGG", {}}});
  kit::FILEINFO info;
  std::vector<std::string> names;
  const int search = kit::file_find_first("kr_se\\*.OGG", &info);
  ASSERT_NE(search, -1);
  do names.push_back(info.Name);
  while (kit::file_find_next(search, &info) == 0);
  EXPECT_EQ(kit::file_find_close(search), 0);
  // Entries come back in archive order, and A.B.OGG is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"A.OGG", "C.OGG"}));
  // Here ? matches a single character. The plain-folder search reports the file's own case and its
  // size on disk.
  const int plain = kit::file_find_first("Pl?in.*", &info);
  ASSERT_NE(plain, -1);
  EXPECT_STREQ(info.Name, "Plain.txt");
  EXPECT_EQ(info.Size, int64_t(std::filesystem::file_size(game_.file("Plain.txt"))));
  EXPECT_EQ(kit::file_find_next(plain, &info), -1);
  kit::file_find_close(plain);
  // When nothing matches, file_find_first returns -1 instead of a search handle.
  EXPECT_EQ(kit::file_find_first("kr_se\\nothing*", &info), -1);
}

TEST(KitArchiveExtension, KeepsOneToSixtyThreeCharacters) {
  kit::SetDXArchiveExtension("KRU");
  EXPECT_STREQ(kit::dx_archive_extension(), "KRU");
  kit::SetDXArchiveExtension(std::string(64, 'A').c_str());
  // A 64-character extension is too long, and the stored extension ends up empty.
  EXPECT_STREQ(kit::dx_archive_extension(), "");
  kit::SetDXArchiveExtension(std::string(63, 'A').c_str());
  EXPECT_EQ(std::string(kit::dx_archive_extension()).size(), 63u);
  kit::SetDXArchiveExtension("");
  EXPECT_STREQ(kit::dx_archive_extension(), "");
  // This test has no fixture, so it puts the engine's state back itself.
  reset_engine_state();
}

}  // namespace

/*
 * These tests extract entries of mounted media and patch archives into the temporary folder and
 * check the results. Each test packs archives into the fixture folder and mounts them. It then
 * calls extract_media_file, extract_append_media_file or play_bgm_by_number. The checks cover the
 * returned path, its bytes, the paths remembered in g_media, and when the files disappear.
 * TearDown deletes the extracted files before the base fixture cleans up.
 */
#include "shell/media_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/temp_folder.h"
#include "script/error_sink.h"
#include "shell/archives.h"
#include "support/game_builder_archives.h"

using authoring::PackKind;
using test_support::pack_archive;
using test_support::pack_entry;

namespace {

using Bytes = std::vector<uint8_t>;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Bytes that repeat only every 4093 (a prime) positions, so a piece copied to
// the wrong place shows.
Bytes pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  // Adding i / 251 shifts the value by one every 251 positions, so the 256-step cycle of i * 31
  // does not repeat within the first 4093 bytes. A size of 0 leaves the vector empty.
  for (size_t i = 0; i < std::min<size_t>(size, 4093); ++i) bytes[i] = uint8_t(i * 31 + seed + i / 251);
  // The block doubles in place. For 10000 bytes, 4093 bytes are copied to 4093, then min(8186,
  // 1814) = 1814 bytes go to 8186, and the loop stops at 16372. Every source byte is already
  // final, so byte i equals byte i mod 4093.
  for (size_t done = 4093; done < size; done *= 2)
    std::copy_n(bytes.begin(), std::min(done, size - done), bytes.begin() + long(done));
  return bytes;
}

class MediaFilesTest : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    // The required archives are packed first, so mount_archives has what it needs besides each
    // test's own archive.
    test_support::pack_required_archives(folder());
  }
  void TearDown() override {
    delete_temp_media_files();
    ArchiveGameTest::TearDown();
  }

  void mount() { ASSERT_TRUE(mount_archives()); }
};

TEST_F(MediaFilesTest, EntriesAroundThePieceSizeCopyExactly) {
  // The sizes are 0, 1 and the copy piece size, plus one byte past it. Each seed is the size cut
  // to eight bits.
  const std::vector<std::pair<const char*, size_t>> sizes = {
      {"EMPTY", 0}, {"SMALL", 1}, {"PIECE", MEDIA_COPY_PIECE}, {"PIECE1", MEDIA_COPY_PIECE + 1}};
  std::vector<authoring::PackEntry> entries;
  for (const auto& [name, size] : sizes) entries.push_back(pack_entry(name, pattern(size, uint8_t(size))));
  pack_archive(folder(), "kr_anim.kru", PackKind::Media, std::move(entries));
  mount();
  for (const auto& [name, size] : sizes) {
    const std::string path = extract_media_file(name, MEDIA_MOVIE);
    ASSERT_FALSE(path.empty()) << name;
    EXPECT_EQ(path, platform::temp_folder() + name + ".mpg");
    EXPECT_EQ(g_media.temp_media_path, path);
    EXPECT_EQ(test_support::read_bytes(path), pattern(size, uint8_t(size))) << name;
  }
}

TEST_F(MediaFilesTest, NamesAndArchivesOfEachKind) {
  pack_archive(folder(), "kr_anim.kru", PackKind::Media, {pack_entry("OP", {1})});
  pack_archive(folder(), "kr_ogm.kru", PackKind::Media, {pack_entry("BGM01", {2})});
  pack_archive(folder(), "kr_apnd2.kru", PackKind::Patch, {pack_entry("V1", {3}, 2), pack_entry("V2", {4}, 2)});
  // V1 has patch type 2 in both archives, and the later kr_apnd6 supplies it. V2 has type 2 only
  // in kr_apnd2.
  pack_archive(folder(), "kr_apnd6.kru", PackKind::Patch, {pack_entry("V1", {5}, 2), pack_entry("V2", {6}, 1)});
  mount();
  struct Case {
    std::string path;
    const char* file;  // nullptr: not found
    uint8_t byte;
  };
  // Lookups ignore case and an extension in the name, add the kind's own extension, and miss for a
  // name of another kind or the unknown kind 5.
  const std::vector<Case> cases = {
      {extract_media_file("op.mpg", MEDIA_MOVIE), "OP.mpg", 1},
      {extract_media_file("bgm01", MEDIA_OGG_MUSIC), "BGM01.ogg", 2},
      {extract_media_file("bgm01", MEDIA_MOVIE), nullptr, 0},
      {extract_media_file("op", MEDIA_OGG_MUSIC), nullptr, 0},
      {extract_media_file("op", 5), nullptr, 0},
      {extract_append_media_file("v1"), "V1.ogg", 5},
      {extract_append_media_file("V2"), "V2.ogg", 4},
      {extract_append_media_file("V3"), nullptr, 0},
  };
  for (const Case& c : cases) {
    if (c.file == nullptr) {
      EXPECT_EQ(c.path, "");
      continue;
    }
    EXPECT_EQ(c.path, platform::temp_folder() + c.file);
  }
  EXPECT_EQ(g_media.temp_media_path, platform::temp_folder() + "BGM01.ogg") << "a miss keeps the remembered path";
  // The voice path holds the last append extraction, V2, read from the entry of type 2.
  EXPECT_EQ(test_support::read_bytes(g_media.temp_voice_path), Bytes{4});
}

TEST_F(MediaFilesTest, HostileNamesStayInTheTemporaryFolder) {
  pack_archive(folder(), "kr_anim.kru", PackKind::Media,
               {pack_entry("..\\..\\EVIL", {1}), pack_entry("../../EVIL2", {2}), pack_entry("..", {3})});
  mount();
  for (const char* name : {"..\\..\\evil", "../../evil2", ".."}) {
    const std::string path = extract_media_file(name, MEDIA_MOVIE);
    ASSERT_FALSE(path.empty()) << name;
    // Whatever the dots and slashes, the file's parent folder is exactly the temporary folder, and
    // the file exists.
    EXPECT_EQ(std::filesystem::path(path).parent_path().string() + "/", platform::temp_folder()) << name;
    EXPECT_TRUE(exists(path));
  }
}

TEST_F(MediaFilesTest, TemporaryFilesGoWithTheirSuccessorAndOnDelete) {
  pack_archive(folder(), "kr_ogm.kru", PackKind::Media, {pack_entry("BGM01", {1}), pack_entry("BGM02", {2})});
  pack_archive(folder(), "kr_anim.kru", PackKind::Media, {pack_entry("OP", {3})});
  mount();
  const std::string first = extract_media_file("BGM01", MEDIA_OGG_MUSIC);
  const std::string again = extract_media_file("BGM01", MEDIA_OGG_MUSIC);
  // Extracting a name again returns the same path. Extracting a different entry deletes the
  // previous file.
  EXPECT_EQ(first, again);
  EXPECT_TRUE(exists(first));
  const std::string movie = extract_media_file("OP", MEDIA_MOVIE);
  EXPECT_FALSE(exists(first)) << "replaced by its successor";
  EXPECT_TRUE(exists(movie));
  delete_temp_media_files();
  EXPECT_FALSE(exists(movie));
  EXPECT_EQ(g_media.temp_media_path, "");
  EXPECT_EQ(g_media.temp_voice_path, "");
  // A second delete with both paths already empty leaves them empty.
  delete_temp_media_files();
  EXPECT_EQ(g_media.temp_media_path, "");
}

// Music and a voice of one name share a file name; a player still reading the
// music keeps its bytes when the voice is extracted, and no piece is left over.
TEST_F(MediaFilesTest, ASameNamedExtractionLeavesAnOpenFileAlone) {
  pack_archive(folder(), "kr_ogm.kru", PackKind::Media, {pack_entry("TRACK", pattern(5000, 1))});
  pack_archive(folder(), "kr_apnd1.kru", PackKind::Patch, {pack_entry("TRACK", {9, 9}, PATCH_VOICE)});
  mount();
  const std::string music = extract_media_file("track", MEDIA_OGG_MUSIC);
  // The music is opened before the voice is extracted over the same name. The old handle must
  // still read all 5000 bytes, while the name now gives the two voice bytes.
  std::ifstream playing(music, std::ios::binary);
  const std::string voice = extract_append_media_file("track");
  ASSERT_EQ(voice, music);
  const Bytes still_read((std::istreambuf_iterator<char>(playing)), std::istreambuf_iterator<char>());
  EXPECT_EQ(still_read, pattern(5000, 1));
  EXPECT_EQ(test_support::read_bytes(voice), (Bytes{9, 9}));
  EXPECT_FALSE(exists(voice + ".part"));
}

TEST_F(MediaFilesTest, ExtractedFilesAreGoneAfterExit) {
  pack_archive(folder(), "kr_ogm.kru", PackKind::Media, {pack_entry("BGM01", {1})});
  mount();
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child removes its inherited temporary folder, so it extracts into a folder of its own.
    // It then sends the path through the pipe and leaves with std::exit, which runs exit-time
    // cleanup.
    platform::remove_temp_folder();  // a folder of the child's own
    const std::string path = extract_media_file("BGM01", MEDIA_OGG_MUSIC);
    (void)!write(channel[1], path.data(), path.size());
    std::exit(0);
  }
  close(channel[1]);
  char buffer[4096];
  const ssize_t length = read(channel[0], buffer, sizeof buffer);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(length, 0);
  const std::string path(buffer, size_t(length));
  // The child's path differs from this process's folder and is gone once the child has exited.
  EXPECT_NE(path, platform::temp_folder() + "BGM01.ogg");
  EXPECT_FALSE(exists(path));
}

TEST_F(MediaFilesTest, StreamMusicByNumber) {
  pack_archive(folder(), "kr_bgm.kru", PackKind::Media, {pack_entry("M07", {1}), pack_entry("M123", {2})});
  mount();
  // Numbers map to names with at least two digits, so 7 finds M07 and 123 finds M123.
  EXPECT_TRUE(play_bgm_by_number(7));
  EXPECT_TRUE(play_bgm_by_number(123));
  std::vector<std::string> errors;
  const ErrorCapture previous =
      set_error_capture([&](int, const std::string& message) { errors.push_back(platform::cp932_to_utf8(message)); });
  // No M08 exists, so the call fails and reports the padded name through the error capture. The
  // message is converted from CP932 and the previous capture is restored afterwards.
  EXPECT_FALSE(play_bgm_by_number(8));
  set_error_capture(previous);
  EXPECT_EQ(errors, std::vector<std::string>{"BGM: M08 がない"});
}

}  // namespace

// Families of archives filled in turn: entries written as they come, the
// next archive begun before one passes its limit, line bases running on
// across the script archives, and a family that cannot fit refused naming
// its archives, its total and its limit; rebuilds that read only the files
// whose stamps changed and update picture and JPEG archives in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/build_command.h"
#include "authoring/built_games.h"
#include "base/file_ptr.h"
#include "base/little_endian.h"
#include "formats/resource_archive.h"
#include "formats/script_record.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using test_support::write_text;
using built_games::colour_shown;
using built_games::settle_files;
using built_games::write_picture;

ArchiveDirectory read_directory(const std::string& path, ArchiveFamily family) {
  ArchiveDirectory archive;
  archive.path = path;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  EXPECT_TRUE(file && read_archive_file(file.get(), family, archive)) << path;
  return archive;
}

authoring::PackEntry entry_of(const std::string& name, size_t size) {
  authoring::PackEntry entry;
  entry.name = name;
  entry.data.assign(size, 7);
  return entry;
}

// A compiled record of that many bytes whose header gives that many source
// lines.
authoring::PackEntry record(const std::string& name, size_t size, uint16_t lines) {
  authoring::PackEntry entry = entry_of(name, size);
  write_le16(&entry.data[12], lines);
  return entry;
}

TEST(ArchiveWriterTest, SpillsIntoTheNextArchiveWithLineBasesRunningOn) {
  TempFolder folder;
  const std::vector<std::string> paths = {folder.file("kr_scr.kru"), folder.file("kr_scr2.kru"),
                                          folder.file("kr_scr3.kru")};
  authoring::ArchiveWriter writer(authoring::PackKind::Script, paths, "kr_scr.kru to kr_scr3.kru", 4, 2, 100, 600);
  std::string error;
  for (auto [name, lines] : {std::pair{"A", 10}, {"B", 20}, {"C", 30}, {"D", 40}}) {
    authoring::PackEntry entry = record(name, 200, uint16_t(lines));
    ASSERT_TRUE(writer.add(entry, error)) << error;
  }
  ASSERT_TRUE(writer.finish(error)) << error;
  EXPECT_EQ(writer.written(), std::vector<std::string>(paths.begin(), paths.begin() + 2));
  const ArchiveDirectory first = read_directory(paths[0], ArchiveFamily::Script);
  const ArchiveDirectory second = read_directory(paths[1], ArchiveFamily::Script);
  ASSERT_EQ(first.count, 2);
  ASSERT_EQ(second.count, 2);
  EXPECT_EQ(first.line_bases, (std::vector<int32_t>{100, 110}));
  EXPECT_EQ(second.line_bases, (std::vector<int32_t>{130, 160}));
  EXPECT_EQ(second.names[1], "D");
  EXPECT_LE(fs::file_size(paths[0]), 600u);
  EXPECT_FALSE(fs::exists(paths[2]));
}

TEST(ArchiveWriterTest, AFamilyThatCannotHoldItsEntriesIsNamedWithItsLimit) {
  TempFolder folder;
  std::string error;
  {
    authoring::ArchiveWriter writer(authoring::PackKind::Graphic, {folder.file("a.kru"), folder.file("b.kru")},
                                    "a.kru to b.kru", 3, 1, 0, 300);
    authoring::PackEntry entry = entry_of("P", 200);
    EXPECT_TRUE(writer.add(entry, error)) << error;
    EXPECT_TRUE(writer.add(entry, error)) << error;
    EXPECT_FALSE(writer.add(entry, error));
    EXPECT_NE(error.find("a.kru to b.kru cannot hold the entries"), std::string::npos) << error;
    EXPECT_NE(error.find("0.0 MB"), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(folder.file("b.kru.part"))) << "an unfinished archive leaves nothing behind";
  authoring::ArchiveWriter writer(authoring::PackKind::Graphic, {folder.file("c.kru")}, "c.kru", 1, 3, 0, 100);
  authoring::PackEntry huge = entry_of("BIG", 200);
  EXPECT_FALSE(writer.add(huge, error));
  EXPECT_NE(error.find("BIG: "), std::string::npos) << error;
}

class BuildArchiveSpill : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path src = sources.path();
    write_text(src / "game.cfg", test_support::read_fixture("minimal-game.cfg"));
    write_text(src / "scripts/_start.S", "@BG P3,0\r\n@CLICK\r\n");
    fs::create_directories(src / "pictures");
    for (int i = 0; i < 4; ++i)
      write_picture(src / "pictures" / ("P" + std::to_string(i) + ".png"), 40, 80, uint8_t(60 * i));
  }

  // The bytes one picture takes in its archive.
  uint64_t one_picture() const {
    EXPECT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
    return fs::file_size(game.file("kr_gra.kru")) / 4;
  }

  authoring::BuildRequest request(uint64_t limit) const {
    authoring::BuildRequest request{sources.path(), game.path(), work.path()};
    request.archive_limit = limit;
    return request;
  }

  TempFolder sources, game, work;
};

// Two pictures fill one archive of the limit set here: the four spill into
// a second, and the engine shows a picture from it (the first script
// shows P3).
TEST_F(BuildArchiveSpill, PicturesPastOneArchivePlayFromTheNext) {
  ASSERT_TRUE(authoring::build_game(request(one_picture() * 5 / 2)));
  ASSERT_TRUE(fs::exists(game.file("kr_gra2.kru")));
  EXPECT_FALSE(fs::exists(game.file("kr_gra3.kru")));
  const ArchiveDirectory second = read_directory(game.file("kr_gra2.kru"), ArchiveFamily::Graphic);
  ASSERT_GE(second.find("P3"), 0);

  EXPECT_EQ(colour_shown(game.path()), uint32_t(180) << 16 | 80u << 8 | 40u);

  // A later archive removed by hand is made again, not taken as up to date.
  fs::remove(game.file("kr_gra2.kru"));
  ASSERT_TRUE(authoring::build_game(request(one_picture() * 5 / 2)));
  EXPECT_TRUE(fs::exists(game.file("kr_gra2.kru")));

  // With room for all in one archive again, the second is removed.
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  EXPECT_FALSE(fs::exists(game.file("kr_gra2.kru")));
}

// Six pictures, one to an archive: the five graphic archives cannot hold
// them.
TEST_F(BuildArchiveSpill, AFamilyPastAllItsArchivesIsRefusedNamingThem) {
  const uint64_t limit = one_picture() * 3 / 2;
  for (int i = 4; i < 6; ++i)
    write_picture(fs::path(sources.path()) / "pictures" / ("P" + std::to_string(i) + ".png"), 9, 9, uint8_t(i));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(authoring::build_game(request(limit)));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("kr_gra.kru to kr_gra5.kru cannot hold the entries"), std::string::npos) << said;

  // JPEG files are stored as they are: their sizes refuse them before any
  // is read (these would fail the check that reads them).
  fs::remove_all(fs::path(sources.path()) / "pictures");
  write_text(fs::path(sources.path()) / "jpeg/A.jpg", std::string(limit / 2 + 1, 'x'));
  write_text(fs::path(sources.path()) / "jpeg/B.jpg", std::string(limit / 2 + 1, 'x'));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(authoring::build_game(request(limit)));
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("kr_jpg.kru: its 2 files take"), std::string::npos) << said;
  EXPECT_NE(said.find("MB its archives hold"), std::string::npos) << said;
  EXPECT_EQ(said.find("cannot show"), std::string::npos) << said;
}

// Scripts spill too, and their line bases run on across the archives; the
// patch scripts start beyond all of them.
TEST_F(BuildArchiveSpill, ScriptLineBasesRunOnAcrossTheirArchives) {
  fs::remove_all(fs::path(sources.path()) / "pictures");
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "長い物語の一行。\r\n";
  for (const char* name : {"_start", "b", "c", "d"})
    write_text(fs::path(sources.path()) / "scripts" / (std::string(name) + ".S"), lines);
  write_text(fs::path(sources.path()) / "patch/e.S", "@STOP\r\n");
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  const uint64_t all = fs::file_size(game.file("kr_scr.kru"));
  ASSERT_TRUE(authoring::build_game(request(all * 2 / 3)));
  ASSERT_TRUE(fs::exists(game.file("kr_scr2.kru")));
  const ArchiveDirectory first = read_directory(game.file("kr_scr.kru"), ArchiveFamily::Script);
  const ArchiveDirectory second = read_directory(game.file("kr_scr2.kru"), ArchiveFamily::Script);
  ASSERT_GT(first.count, 0);
  ASSERT_GT(second.count, 0);
  EXPECT_EQ(first.count + second.count, 4);
  EXPECT_EQ(second.line_bases[0], first.line_bases.back() + 40);
  const ArchiveDirectory patch = read_directory(game.file("kr_apnd1.kru"), ArchiveFamily::Patch);
  EXPECT_EQ(patch.line_bases[0], second.line_bases.back() + 40);
}

// A rebuild packs again only the picture whose bytes changed: the packed
// entries kept in the work folder serve the others.
TEST_F(BuildArchiveSpill, TouchingOnePictureRepacksThatOneAlone) {
  // Two files of the same bytes share their kept entry.
  fs::copy_file(fs::path(sources.path()) / "pictures" / "P0.png", fs::path(sources.path()) / "pictures" / "Q0.png");
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  const fs::path kept = fs::path(work.path()) / "entries" / "pictures";
  auto kept_now = [&] {
    std::map<std::string, fs::file_time_type> files;
    for (const auto& file : fs::directory_iterator(kept))
      files[file.path().filename().string()] = file.last_write_time();
    return files;
  };
  const auto before = kept_now();
  ASSERT_EQ(before.size(), 4u);
  write_picture(fs::path(sources.path()) / "pictures" / "P1.png", 1, 2, 3);
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  const auto after = kept_now();
  ASSERT_EQ(after.size(), 4u);
  int packed_again = 0;
  for (const auto& [name, time] : after) packed_again += before.count(name) == 0 || before.at(name) != time;
  EXPECT_EQ(packed_again, 1);
  const ArchiveDirectory archive = read_directory(game.file("kr_gra.kru"), ArchiveFamily::Graphic);
  EXPECT_EQ(archive.count, 5);
}

// Bytes after the first entry's data that no entry points at: none in an
// archive written anew.
uint64_t unused_in(const std::string& path) {
  const ArchiveDirectory archive = read_directory(path, ArchiveFamily::Graphic);
  uint64_t first = fs::file_size(path), used = 0;
  for (int i = 0; i < archive.count; ++i) {
    first = std::min<uint64_t>(first, archive.offsets[i]);
    used += archive.sizes[i];
  }
  return fs::file_size(path) - first - used;
}

// The archive now holds the touched entry's data at its end, where it
// was before; every other byte is as it was but the entry's offset and
// size.
void expect_entry_appended(const std::string& archive, ArchiveFamily family, const std::vector<uint8_t>& before,
                           const char* touched) {
  const ArchiveDirectory directory = read_directory(archive, family);
  ASSERT_GE(directory.find(touched), 0);
  EXPECT_EQ(directory.offsets[directory.find(touched)], before.size());
  std::vector<uint8_t> after = test_support::read_bytes(archive);
  ASSERT_GT(after.size(), before.size());
  after.resize(before.size());
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_GT(differing, 0u);
  EXPECT_LE(differing, 8u) << "only the touched entry's offset and size change";
}

// A touched picture's or JPEG's new entry goes at the end of its archive
// and its directory entry alone changes, and the engine shows the new
// picture. A rebuild with nothing touched writes nothing.
TEST_F(BuildArchiveSpill, TouchingOnePictureUpdatesItsArchiveInPlace) {
  const fs::path src = sources.path();
  // Enough JPEG files that one updated leaves less than a quarter unused.
  const auto write_jpeg = [&](const std::string& name, uint8_t red) {
    const std::vector<uint8_t> jpeg = test_support::encode_test_jpeg(16, 16, red, 100, 50);
    write_text(src / "jpeg" / (name + ".jpg"), std::string(jpeg.begin(), jpeg.end()));
  };
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) write_jpeg(name, uint8_t(name[0]));
  settle_files(src / "pictures");
  settle_files(src / "jpeg");
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  const std::string archive = game.file("kr_gra.kru"), jpegs = game.file("kr_jpg.kru");
  const std::vector<uint8_t> before = test_support::read_bytes(archive);
  const std::vector<uint8_t> jpegs_before = test_support::read_bytes(jpegs);
  write_picture(src / "pictures" / "P3.png", 200, 10, 20);
  write_jpeg("A", 240);
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));

  expect_entry_appended(archive, ArchiveFamily::Graphic, before, "P3");
  expect_entry_appended(jpegs, ArchiveFamily::Jpeg, jpegs_before, "A");
  EXPECT_EQ(colour_shown(game.path()), 20u << 16 | 10u << 8 | 200u);

  const auto written = fs::last_write_time(archive);
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  EXPECT_EQ(fs::last_write_time(archive), written);
}

// A file whose size and time are those the last build saw is taken to
// hold the same bytes and not read: bytes of the same size that are no
// picture, with the time put back, do not fail the rebuild (unless forced).
TEST_F(BuildArchiveSpill, AFileWithItsSizeAndTimeUnchangedIsNotReadAgain) {
  settle_files(fs::path(sources.path()) / "pictures");
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  const fs::path unread = fs::path(sources.path()) / "pictures" / "P1.png";
  const auto time = fs::last_write_time(unread);
  write_text(unread, std::string(fs::file_size(unread), 'x'));
  fs::last_write_time(unread, time);
  write_picture(fs::path(sources.path()) / "pictures" / "P3.png", 200, 10, 20);
  EXPECT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  EXPECT_EQ(colour_shown(game.path()), 20u << 16 | 10u << 8 | 200u);

  // A forced build reads every file.
  authoring::BuildRequest forced = request(authoring::ARCHIVE_LIMIT);
  forced.force = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(authoring::build_game(forced));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("P1.png"), std::string::npos);
}

// Archives changed by something other than the build, or holding too much
// unused data after updates, are written anew in full.
TEST_F(BuildArchiveSpill, ArchivesTheBuildCannotTrustAreWrittenAnew) {
  settle_files(fs::path(sources.path()) / "pictures");
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  const std::string archive = game.file("kr_gra.kru");
  std::ofstream(archive, std::ios::binary | std::ios::app) << "changed by another program";
  write_picture(fs::path(sources.path()) / "pictures" / "P3.png", 200, 10, 20);
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  EXPECT_EQ(unused_in(archive), 0u);
  EXPECT_EQ(colour_shown(game.path()), 20u << 16 | 10u << 8 | 200u);

  // Four pictures of about one size: a first update leaves a fifth of the
  // archive unused, a second would leave a third.
  write_picture(fs::path(sources.path()) / "pictures" / "P3.png", 1, 2, 3);
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  EXPECT_GT(unused_in(archive), 0u);
  write_picture(fs::path(sources.path()) / "pictures" / "P3.png", 4, 5, 6);
  ASSERT_TRUE(authoring::build_game(request(authoring::ARCHIVE_LIMIT)));
  EXPECT_EQ(unused_in(archive), 0u);
  EXPECT_EQ(colour_shown(game.path()), 6u << 16 | 5u << 8 | 4u);
}

}  // namespace

// Damaged archives of every family, cut and flipped at random or with
// boundary values written into the header's entry size and count and into
// each entry's offset, size, line base and type: mounting refuses what does
// not fit the file, and every entry left is read as a script, a picture,
// music, a movie and a voice without a read past a buffer (the sanitizer
// build runs this).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "kit/picture.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"
#include "shell/media_files.h"
#include "shell/script_entry.h"
#include "support/game_builder_archives.h"

using authoring::PackKind;
using test_support::pack_entry;

namespace {

using Bytes = std::vector<uint8_t>;

class ArchiveFuzz : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    allocate_script_slots();
  }
  void TearDown() override {
    delete_temp_media_files();
    ArchiveGameTest::TearDown();
  }
};

// Each family's file and the header letters that pass its test.
const std::pair<const char*, const char*> kFamilies[] = {
    {"kr_scr.kru", "E0"}, {"kr_apnd1.kru", "N2"}, {"kr_gra.kru", "N1"}, {"kr_jpg.kru", "N8"}, {"kr_ogm.kru", "N9"},
    {"kr_anim.kru", "N9"}};

// Writes the same bytes as every family's archive, mounts them and reads
// every entry through every reader; returns the number of entries read.
int mount_and_read_everything(const std::string& folder, Bytes archive) {
  for (const auto& [file, letters] : kFamilies) {
    if (archive.size() >= 4) std::copy(letters, letters + 2, archive.begin() + 2);
    test_support::write_bytes(folder, file, archive);
  }
  EXPECT_TRUE(mount_archives());
  int read = 0;
  for (const ArchiveDirectory* directory : {&g_archives.script[0], &g_archives.patch[1], &g_archives.graphic[0],
                                            &g_archives.jpeg, &g_archives.ogg_music, &g_archives.movie}) {
    EXPECT_EQ(size_t(directory->count), directory->names.size());
    for (const std::string& name : directory->names) {
      ++read;
      (void)load_script_record(name, 0);  // refused or not, only a crash fails
      const int image = load_graphic(name);
      if (image != -1) kit::DeleteSoftImage(image);
      extract_media_file(name, MEDIA_OGG_MUSIC);
      extract_media_file(name, MEDIA_MOVIE);
      extract_append_media_file(name);
    }
  }
  delete_temp_media_files();
  return read;
}

Bytes source_archive(const std::string& folder) {
  test_support::RecordParts parts{{1, 2, 3, 0}, {"text"}, {{"L", 2}}, 5};
  const authoring::PixelImage picture{3, 2, Bytes(24, 0x55)};
  test_support::pack_archive(folder, "source.kru", PackKind::Patch,
                             {pack_entry("_START", test_support::make_script_record(parts), PATCH_SCRIPT),
                              pack_entry("BG", authoring::encode_picture_smallest(picture), PATCH_PICTURE),
                              pack_entry("VOICE", {1, 2, 3}, PATCH_VOICE)});
  return test_support::read_bytes(folder + "/source.kru");
}

TEST_F(ArchiveFuzz, BoundaryValuesInEveryFieldAreReadOrRefused) {
  const Bytes source = source_archive(folder());
  const int entry_size = read_le16(&source[4]);
  const int entry_count = read_le16(&source[6]);
  ASSERT_EQ(entry_count, 3);
  const uint32_t file_size = uint32_t(source.size());
  const uint32_t word_values[] = {0,           1,          file_size - 1, file_size,  file_size + 1,
                                  0x7FFFFFFF, 0x80000000, 0xFFFFFFF0,    0xFFFFFFFF};
  const uint16_t half_values[] = {0,      1,      12,     13,     14,
                                  uint16_t(entry_size - 1), uint16_t(entry_size + 1), 0x7FFF, 0xFFFF};
  int read = 0;
  for (uint16_t value : half_values) {
    for (size_t field : {size_t(4), size_t(6)}) {
      Bytes damaged = source;
      write_le16(&damaged[field], value);
      read += mount_and_read_everything(folder(), damaged);
    }
  }
  for (int entry = 0; entry < entry_count; ++entry) {
    const size_t entry_end = ARCHIVE_HEADER_SIZE + size_t(entry + 1) * entry_size;
    for (int from_end : {ENTRY_OFFSET_FROM_END, ENTRY_SIZE_FROM_END, ENTRY_LINE_BASE_FROM_END}) {
      for (uint32_t value : word_values) {
        Bytes damaged = source;
        write_le32(&damaged[entry_end - from_end], value);
        read += mount_and_read_everything(folder(), damaged);
      }
    }
    for (uint8_t type : {uint8_t(3), uint8_t(0xFF)}) {
      Bytes damaged = source;
      damaged[entry_end - ENTRY_TYPE_FROM_END] = type;
      read += mount_and_read_everything(folder(), damaged);
    }
  }
  EXPECT_GT(read, 100) << "most boundary values must leave entries for the readers";
}

TEST_F(ArchiveFuzz, RandomlyDamagedArchivesNeverCrash) {
  const Bytes source = source_archive(folder());
  std::mt19937 random(12345);
  int read = 0;
  for (int round = 0; round < 150; ++round) {
    Bytes damaged = source;
    if (round % 2 == 1) damaged.resize(random() % (damaged.size() + 8));
    for (int flips = 0; flips < 3 && !damaged.empty(); ++flips) damaged[random() % damaged.size()] = uint8_t(random());
    read += mount_and_read_everything(folder(), damaged);
  }
  EXPECT_GT(read, 500) << "the damage must leave entries for the readers";
}

}  // namespace

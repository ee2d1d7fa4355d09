// Kit archives: search names, the writer and reader together over every
// version and both keys, entry reads, unpacking, folders and searches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "base/little_endian.h"
#include "base/state_reset.h"
#include "formats/kit_archive.h"
#include "kit/frame.h"
#include "kit/kit_file_layer.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"

namespace {

using authoring::KitArchiveFile;

// "表" in Shift-JIS ends in the byte of '\', which must not split the name.
const std::string kSjisFolder = "\x89\xb9\x90\xba";  // 音声
const std::string kSjisName = "\x95\x5c.ogg";         // 表.ogg

// Cycles the 11 bytes of "voice data " over the given length, giving text full of repeats for the
// packer to shrink.
std::vector<uint8_t> repetitive(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>("voice data "[i % 11]);
  return data;
}

// The four entries cover a top-level name, a name two folders deep, a multibyte folder and name,
// and an empty file; the second entry's bytes come from the index rather than from a short
// repeating text.
std::vector<KitArchiveFile> sample_files() {
  std::vector<uint8_t> noise(300);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
  return {{"A001.ogg", repetitive(5000)},
          {"sub\\deeper\\B.ogg", noise},
          {kSjisFolder + "\\" + kSjisName, {1, 2, 3}},
          {"empty.ogg", {}}};
}

// Every call writes to the same kr_cv.kru in the folder, so a later call replaces the earlier
// archive.
std::string write_archive(const test_support::TempFolder& folder, int version, bool second_key) {
  const std::string path = folder.file("kr_cv.kru");
  test_support::write_bytes(path, authoring::write_kit_archive(sample_files(), {version, second_key}));
  return path;
}

std::string write_bytes_to(const test_support::TempFolder& folder, const std::string& name,
                           const std::vector<uint8_t>& bytes) {
  test_support::write_bytes(folder.file(name), bytes);
  return folder.file(name);
}

// A failed open returns the single byte 0xEE, so a missing entry never compares equal to an empty
// one; the buffer is 10 bytes larger than the entry, so any read past its end would show up as
// extra bytes.
std::vector<uint8_t> read_entry(kit::DxaArchive& archive, const std::string& path) {
  std::unique_ptr<kit::DxaEntry> entry = kit::dxa_open_entry(archive, path);
  if (!entry) return {0xEE};
  std::vector<uint8_t> data(entry->size + 10);
  data.resize(kit::dxa_read_entry(*entry, data.data(), data.size()));
  return data;
}

// Names are upper-cased and zero-padded to whole four-byte words: nine bytes become 12, and eight
// bytes also become 12, so an exact fit still gets a full word of padding. Parity is taken after
// upper-casing, so case never changes it.
TEST(KitArchive, SearchNamesPadToWholeWords) {
  const kit::DxaSearchName nine = kit::dxa_search_name("se_01.ogg", 932);
  EXPECT_EQ(nine.word_count(), 3);
  EXPECT_EQ(std::string(nine.bytes.begin(), nine.bytes.end()), std::string("SE_01.OGG\0\0\0", 12));
  EXPECT_EQ(kit::dxa_search_name("ABCD.OGG", 932).word_count(), 3);
  EXPECT_EQ(kit::dxa_search_name("se_01.ogg", 932).parity, kit::dxa_search_name("SE_01.OGG", 932).parity);
  // A two-byte character keeps its trail byte, even a lower-case letter.
  EXPECT_EQ(kit::dxa_upper_name("\x82\x61z", 932), "\x82\x61Z");
  EXPECT_EQ(kit::dxa_upper_name("\x82\x61z", 936), "\x82\x61Z");
  // 0xA0 starts a two-byte character under code page 936 but not under 932, so only 932
  // upper-cases the 0x61 that follows it.
  EXPECT_EQ(kit::dxa_upper_name("\xa0\x61", 936), "\xa0\x61");
  EXPECT_EQ(kit::dxa_upper_name("\xa0\x61", 932), "\xa0\x41");
}

TEST(KitArchive, WriterAndReaderAgreeOnEveryVersionAndKey) {
  const std::vector<KitArchiveFile> files = sample_files();
  // For every version and both keys, lookups ignore case and accept either slash, and none of them
  // moves the current folder off the root.
  for (int version = 0; version <= 4; ++version) {
    for (bool second_key : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(version) + (second_key ? " second key" : " first key"));
      test_support::TempFolder folder;
      std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(write_archive(folder, version, second_key), nullptr);
      ASSERT_TRUE(archive);
      EXPECT_EQ(read_entry(*archive, "a001.OGG"), files[0].data);
      EXPECT_EQ(read_entry(*archive, "SUB/Deeper\\b.ogg"), files[1].data);
      EXPECT_EQ(read_entry(*archive, kSjisFolder + "\\" + kSjisName), files[2].data);
      EXPECT_TRUE(read_entry(*archive, "empty.ogg").empty());
      kit::DxaFileRecord record;
      EXPECT_TRUE(kit::dxa_find_file(*archive, "A001.OGG", record));
      // Only versions 2 and up pack, so packed_size tells the versions apart for the repetitive
      // 5000-byte entry.
      EXPECT_EQ(record.packed_size != kit::DXA_NOT_PACKED, version >= 2) << "repetitive data is packed from version 2";
      EXPECT_FALSE(kit::dxa_find_file(*archive, "sub", record)) << "a folder is no file";
      EXPECT_FALSE(kit::dxa_find_file(*archive, "missing\\A001.OGG", record)) << "a missing folder is not found at once";
      EXPECT_EQ(archive->current_folder, 0u);
    }
  }
}

// Noise repeated once: its one match lies as far back as the noise is long,
// which takes two distance bytes past 256 and three past 65536.
TEST(KitArchive, FarMatchesRoundTrip) {
  for (size_t distance : {size_t{300}, size_t{70000}}) {
    SCOPED_TRACE("distance " + std::to_string(distance));
    // Seeding with the distance keeps each case's noise fixed between runs. Stored raw, the
    // doubled data would take twice the distance, so anything under one and a half times it means
    // the second copy went out as a match.
    std::mt19937 random(static_cast<uint32_t>(distance));
    std::vector<uint8_t> data(distance);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    data.insert(data.end(), data.begin(), data.end());
    test_support::TempFolder folder;
    const std::string path =
        write_bytes_to(folder, "far.kru", authoring::write_kit_archive({{"far.ogg", data}}, {4, false}));
    std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(path, nullptr);
    ASSERT_TRUE(archive);
    kit::DxaFileRecord record;
    ASSERT_TRUE(kit::dxa_find_file(*archive, "far.ogg", record));
    EXPECT_LT(record.packed_size, distance + distance / 2) << "the repeat is packed as a match";
    EXPECT_EQ(read_entry(*archive, "far.ogg"), data);
  }
}

TEST(KitArchive, ReadsStopAtTheEntryEnd) {
  test_support::TempFolder folder;
  // Version 1 stores entries as they are and version 4 packs this one, so both read paths are
  // checked.
  for (int version : {1, 4}) {
    std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(write_archive(folder, version, false), nullptr);
    ASSERT_TRUE(archive);
    std::unique_ptr<kit::DxaEntry> entry = kit::dxa_open_entry(*archive, "A001.OGG");
    ASSERT_TRUE(entry);
    uint8_t buffer[100];
    // Origin 2 counts from the end, so -10 leaves the last 10 of 5000 bytes, and a request for 100
    // returns 10.
    kit::dxa_seek_entry(*entry, -10, 2);
    EXPECT_EQ(kit::dxa_read_entry(*entry, buffer, 100), 10u);
    // The end flag is set only by a read that returns nothing, not by the read that reaches the
    // end, and a seek clears it.
    EXPECT_EQ(kit::dxa_entry_eof(*entry), 0);
    EXPECT_EQ(kit::dxa_read_entry(*entry, buffer, 100), 0u);
    EXPECT_EQ(kit::dxa_entry_eof(*entry), -1);
    kit::dxa_seek_entry(*entry, 5, 0);
    EXPECT_EQ(kit::dxa_entry_eof(*entry), 0);
    EXPECT_EQ(kit::dxa_tell_entry(*entry), 5);
    // A seek far past the end from the current position stops at the entry size, 5000.
    kit::dxa_seek_entry(*entry, 1 << 30, 1);
    EXPECT_EQ(kit::dxa_tell_entry(*entry), 5000);
  }
}

TEST(KitArchive, UnpackRepeatsShortDistancesAndRefusesBadMatches) {
  // X, then a match of length 8 at distance 1, with the escape byte 0xFF:
  // m = (8 - 4) << 3 = 32 with one distance byte 0.
  const std::vector<uint8_t> good = {9, 0, 0, 0, 13, 0, 0, 0, 0xFF, 'X', 0xFF, 32, 0};
  std::vector<uint8_t> out(9);
  ASSERT_EQ(kit::dxa_unpack(good.data(), good.size(), out.data(), out.size()), 9);
  EXPECT_EQ(std::string(out.begin(), out.end()), "XXXXXXXXX");
  // With no output buffer the unpacked size is still returned, so a caller can size its buffer
  // first.
  EXPECT_EQ(kit::dxa_unpack(good.data(), good.size(), nullptr, 0), 9);
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  // A match as the first token has nothing behind it to copy; 35 sets the low two bits to 3, which
  // is refused; 200 asks for 200 >> 3 plus 4, that is 29 bytes, where only 8 remain after the X;
  // and the 11-byte block stops right after the escape.
  const Case bad[] = {
      {"a match before the start", {4, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
      {"m & 3 = 3", {9, 0, 0, 0, 13, 0, 0, 0, 0xFF, 'X', 0xFF, 35, 0}},
      {"past the output's end", {9, 0, 0, 0, 13, 0, 0, 0, 0xFF, 'X', 0xFF, 200, 0}},
      {"a token cut short", {9, 0, 0, 0, 11, 0, 0, 0, 0xFF, 'X', 0xFF}},
  };
  for (const Case& c : bad) EXPECT_EQ(kit::dxa_unpack(c.block.data(), c.block.size(), out.data(), out.size()), -1) << c.what;
  const std::vector<uint8_t> data = repetitive(20000);
  const std::vector<uint8_t> packed = authoring::pack_kit_entry(data);
  // The real packer shrinks 20000 repetitive bytes to under a quarter, and they unpack back to the
  // same bytes.
  EXPECT_LT(packed.size(), data.size() / 4);
  std::vector<uint8_t> unpacked(data.size());
  EXPECT_EQ(kit::dxa_unpack(packed.data(), packed.size(), unpacked.data(), unpacked.size()), int64_t(data.size()));
  EXPECT_EQ(unpacked, data);
}

// A version 4 archive of one entry, Z.ogg, holding the packed bytes given
// and claiming the unpacked size given: written with a stand-in of the
// packed size stored as it is, then its record and bytes replaced.
std::vector<uint8_t> archive_with_packed_entry(const std::vector<uint8_t>& packed, uint32_t unpacked_size) {
  // The writer stores these seeded random bytes unpacked, as the size check confirms, so exactly
  // packed.size() bytes of room sit at the data start.
  std::vector<uint8_t> stand_in(packed.size());
  std::mt19937 random(7);
  for (uint8_t& byte : stand_in) byte = static_cast<uint8_t>(random());
  std::vector<uint8_t> bytes = authoring::write_kit_archive({{"Z.ogg", stand_in}}, {4, false});
  EXPECT_EQ(bytes.size(), authoring::write_kit_archive({{"Z.ogg", {}}}, {4, false}).size() + stand_in.size())
      << "the stand-in is stored as it is";
  // Scrambling twice with the same key restores the bytes, so the archive is unscrambled, patched
  // in the clear and then scrambled back.
  const kit::DxaKey key = kit::dxa_build_key(nullptr);
  kit::dxa_scramble(bytes.data(), bytes.size(), 0, key);
  // The header words at 8, 12 and 16 give where entry data starts and, summed, where the file
  // record lies; the record's words at 36 and 40 then receive the claimed unpacked size and the
  // real packed length.
  const size_t data_at = read_le32(&bytes[8]);
  const size_t record_at = size_t{read_le32(&bytes[12])} + read_le32(&bytes[16]);
  std::copy(packed.begin(), packed.end(), bytes.begin() + data_at);
  write_le32(&bytes[record_at + 36], unpacked_size);
  write_le32(&bytes[record_at + 40], static_cast<uint32_t>(packed.size()));
  kit::dxa_scramble(bytes.data(), bytes.size(), 0, key);
  return bytes;
}

// A packed block of that many bytes whose header claims the unpacked size
// and whose tokens are noise.
std::vector<uint8_t> packed_noise(size_t size, uint32_t unpacked_size) {
  std::vector<uint8_t> block(size);
  std::mt19937 random(11);
  for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
  // The first eight bytes become the little-endian unpacked size and the block's own length, so
  // everything after them, the escape byte included, is noise.
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<uint8_t>(unpacked_size >> (8 * i));
    block[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  return block;
}

// An entry claiming more than any real sound holds, or to unpack to far more
// than real sounds do, is refused before anything is unpacked; one whose
// packed data is wrong is refused too. Each says why it is damaged, where a
// missing one says nothing. The writer stores data that packs too well
// unpacked.
TEST(KitArchive, DamagedEntriesAreRefusedSayingWhy) {
  // A megabyte of zeros packs beyond the largest allowed ratio, so the writer keeps it unpacked
  // and it still reads back whole; only a hand-built packed entry trips the check.
  const std::vector<uint8_t> silence(1 << 20, 0);
  const std::vector<uint8_t> packed = authoring::pack_kit_entry(silence);
  ASSERT_GT(silence.size(), packed.size() * kit::DXA_LARGEST_PACK_RATIO);
  test_support::TempFolder folder;
  std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(
      write_bytes_to(folder, "stored.kru", authoring::write_kit_archive({{"Z.ogg", silence}}, {4, false})), nullptr);
  ASSERT_TRUE(archive);
  EXPECT_EQ(read_entry(*archive, "Z.ogg"), silence);

  // In the first case the ratio is exceeded. Next, 2 MiB unpacking to just over 256 MiB is only
  // about 128 times, so the size limit refuses it. Then 8 MiB from 64 KiB is 128 times and under
  // the limit, so only unpacking finds the noise. In the last, the header says 8 MiB while the
  // record says 4 MiB.
  const struct {
    const char* what;
    std::vector<uint8_t> packed;
    uint32_t unpacked_size;
    std::string problem;
  } cases[] = {
      {"packed past the largest ratio", packed, uint32_t(silence.size()),
       "damaged archive entry (it unpacks to 1048576 bytes from " + std::to_string(packed.size()) +
           ", more than 256 times)"},
      {"claiming 4 GB", packed_noise(1 << 20, 0xFFFFFFFF), 0xFFFFFFFF,
       "damaged archive entry (it claims 4294967295 bytes, more than the 268435456 an entry may hold)"},
      {"just past 256 MB, within the ratio", packed_noise(2 << 20, (256u << 20) + 1), (256u << 20) + 1,
       "damaged archive entry (it claims 268435457 bytes, more than the 268435456 an entry may hold)"},
      {"noise for tokens", packed_noise(64 << 10, 8 << 20), 8 << 20,
       "damaged archive entry (its packed data does not unpack to its size)"},
      {"a header that disagrees", packed_noise(64 << 10, 8 << 20), 4 << 20,
       "damaged archive entry (its packed header does not match its record)"},
  };
  // Each case rewrites the same file and reopens it, so the handle always reads the current case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    archive = kit::dxa_open_archive(
        write_bytes_to(folder, "packed.kru", archive_with_packed_entry(c.packed, c.unpacked_size)), nullptr);
    ASSERT_TRUE(archive);
    std::string problem = "(unchanged)";
    // A damaged entry fills problem with its reason, while a missing one sets it to the empty
    // string, replacing the placeholder.
    EXPECT_EQ(kit::dxa_open_entry(*archive, "Z.ogg", &problem), nullptr);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(kit::dxa_open_entry(*archive, "MISSING.ogg", &problem), nullptr);
    EXPECT_EQ(problem, "");
  }
}

// Through the file layer with its log on (`--debug`), a damaged entry is
// named as damaged, not as missing.
TEST(KitArchive, TheFileLayerReportsADamagedEntryAsDamaged) {
  // The engine state is reset before and after, so the extension and log setting made here don't
  // reach other tests.
  reset_engine_state();
  test_support::TempFolder game;
  test_support::InFolder in_game(game.path());
  // With the KRU extension, the kr_cv folder part of the path is looked up as kr_cv.kru.
  kit::SetDXArchiveExtension("KRU");
  kit::set_file_log(true);
  test_support::write_bytes(game.file("kr_cv.kru"), archive_with_packed_entry(packed_noise(1 << 20, 0xFFFFFFFF), 0xFFFFFFFF));
  testing::internal::CaptureStderr();
  // Both opens fail the same way, with 0; only the stderr log tells the damaged entry from the
  // missing one.
  EXPECT_EQ(kit::file_open("kr_cv\\Z.ogg"), 0u);
  EXPECT_EQ(kit::file_open("kr_cv\\MISSING.ogg"), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "damaged archive entry (it claims 4294967295 bytes, more than the 268435456 an entry may hold): "
            "kr_cv\\Z.ogg\n"
            "ＤＸＡファイルの中に指定のファイルは見つかりませんでした: kr_cv\\MISSING.ogg\n");
  reset_engine_state();
}

TEST(KitArchive, FoldersAndSearches) {
  test_support::TempFolder folder;
  std::unique_ptr<kit::DxaArchive> archive = kit::dxa_open_archive(write_archive(folder, 4, false), nullptr);
  ASSERT_TRUE(archive);
  // Going up from the root fails and leaves the current folder at 0.
  EXPECT_FALSE(kit::dxa_change_folder(*archive, "..", true));
  EXPECT_EQ(archive->current_folder, 0u);
  // Changing into a nested folder makes later lookups relative to it; .. climbs one level and /
  // returns to the root.
  ASSERT_TRUE(kit::dxa_change_folder(*archive, "sub\\deeper", false));
  kit::DxaFileRecord record;
  EXPECT_TRUE(kit::dxa_find_file(*archive, "B.OGG", record));
  EXPECT_TRUE(kit::dxa_change_folder(*archive, "..", false));
  EXPECT_TRUE(kit::dxa_change_folder(*archive, "/", false));
  EXPECT_EQ(archive->current_folder, 0u);

  kit::DxaSearch search;
  kit::FILEINFO info;
  std::vector<std::string> found;
  // The root search lists only files matching *.OGG, named in their stored case even though the
  // pattern is upper-case.
  for (bool more = kit::dxa_find_first(*archive, "", "*.OGG", search, &info); more;
       more = kit::dxa_find_next(search, &info))
    found.push_back(info.Name);
  EXPECT_EQ(found, (std::vector<std::string>{"A001.ogg", "empty.ogg"}));
  // A folder search lists . and .. before its entries, and the subfolder comes back flagged as a
  // folder.
  ASSERT_TRUE(kit::dxa_find_first(*archive, "sub", "*", search, &info));
  EXPECT_STREQ(info.Name, ".");
  ASSERT_TRUE(kit::dxa_find_next(search, &info));
  EXPECT_STREQ(info.Name, "..");
  ASSERT_TRUE(kit::dxa_find_next(search, &info));
  EXPECT_STREQ(info.Name, "deeper");
  EXPECT_EQ(info.DirFlag, 1);

  // A star does not stretch across a second dot, and a question mark needs exactly one character.
  EXPECT_TRUE(kit::dxa_name_matches("*.OGG", "A.OGG", 932));
  EXPECT_FALSE(kit::dxa_name_matches("*.OGG", "A.B.OGG", 932));
  EXPECT_TRUE(kit::dxa_name_matches("A?01.*", "AB01.OGG", 932));
  EXPECT_FALSE(kit::dxa_name_matches("A?01", "A01", 932));
}

}  // namespace

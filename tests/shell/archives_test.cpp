/*
 * Builds small archive files in a temporary folder, mounts them with mount_archives, and checks
 * how names are looked up. Patch archives (kr_apndN) are searched before script and graphic
 * archives, and higher-numbered archives come first. A patch entry's type byte limits which
 * lookups can find it. The tests also cover the two required archives, header checks, the music
 * mode flag, graphic_exists and damaged directories. A lookup returns an ArchiveHit, which names
 * the mounted archive's path and the entry's index.
 */
#include "shell/archives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/definitions.h"
#include "shell/state.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

using authoring::PackKind;
using test_support::pack_archive;
using test_support::pack_entry;

namespace {

// folder() and errors_ come from ArchiveGameTest: the game folder the archives are written to and
// the errors reported while mounting.
class ArchivesTest : public test_support::ArchiveGameTest {};

// One archive of a search-order case: its file, family and entries (name, type).
struct Placement {
  const char* file;
  PackKind kind;
  // The byte is an entry's type. As the cases show, in patches 0 is found by script lookups, 1 by
  // picture lookups and 2 by voice lookups.
  std::vector<std::pair<const char*, uint8_t>> entries;
};

enum class Lookup { Script, Picture, Voice };

struct OrderCase {
  const char* what;
  std::vector<Placement> archives;
  Lookup lookup;
  const char* name;
  const char* expected_file;  // nullptr: not found
  // Index within the found archive's directory, 0 being its first entry.
  int expected_index = 0;
};

// Voice breaks out of the switch to the final return, so every enumerator reaches a finder.
std::optional<ArchiveHit> run_lookup(Lookup lookup, const std::string& name) {
  switch (lookup) {
    case Lookup::Script: return find_script_entry(name);
    case Lookup::Picture: return find_picture_entry(name);
    case Lookup::Voice: break;
  }
  return find_voice_entry(name);
}

TEST_F(ArchivesTest, SearchOrders) {
  // In "first duplicate", names compare in any case, so both "A" at index 1 and "a" at index 2
  // match "A", and the earlier one wins. An unnumbered kr_scr.kru or kr_gra.kru ranks below a
  // numbered one.
  const std::vector<OrderCase> cases = {
      {"newest patch wins",
       {{"kr_apnd3.kru", PackKind::Patch, {{"A", 0}}}, {"kr_apnd7.kru", PackKind::Patch, {{"A", 0}}}},
       Lookup::Script,
       "a",
       "kr_apnd7.kru"},
      {"patch over script archive",
       {{"kr_apnd2.kru", PackKind::Patch, {{"A", 0}}}, {"kr_scr.kru", PackKind::Script, {{"A", 0}}}},
       Lookup::Script,
       "A",
       "kr_apnd2.kru"},
      {"a picture entry named like a script is passed over",
       {{"kr_apnd5.kru", PackKind::Patch, {{"A", 1}}}, {"kr_scr.kru", PackKind::Script, {{"A", 0}}}},
       Lookup::Script,
       "A",
       "kr_scr.kru"},
      {"type mismatch goes on to the next patch",
       {{"kr_apnd5.kru", PackKind::Patch, {{"A", 1}}}, {"kr_apnd3.kru", PackKind::Patch, {{"A", 0}}}},
       Lookup::Script,
       "A",
       "kr_apnd3.kru"},
      {"newest script archive first",
       {{"kr_scr.kru", PackKind::Script, {{"A", 0}}}, {"kr_scr3.kru", PackKind::Script, {{"A", 0}}}},
       Lookup::Script,
       "A",
       "kr_scr3.kru"},
      {"first duplicate in a directory wins",
       {{"kr_scr.kru", PackKind::Script, {{"B", 0}, {"A", 0}, {"a", 0}}}},
       Lookup::Script,
       "A",
       "kr_scr.kru",
       1},
      {"lower-case directory names match upper-case requests",
       {{"kr_gra.kru", PackKind::Graphic, {{"bg01", 0}}}},
       Lookup::Picture,
       "BG01",
       "kr_gra.kru"},
      {"patch picture over graphic archive",
       {{"kr_apnd1.kru", PackKind::Patch, {{"BG", 1}}}, {"kr_gra5.kru", PackKind::Graphic, {{"BG", 0}}}},
       Lookup::Picture,
       "bg",
       "kr_apnd1.kru"},
      {"newest graphic archive first",
       {{"kr_gra.kru", PackKind::Graphic, {{"BG", 0}}}, {"kr_gra4.kru", PackKind::Graphic, {{"BG", 0}}}},
       Lookup::Picture,
       "BG",
       "kr_gra4.kru"},
      {"plain 'N' script archives are mounted",
       {{"kr_scr2.kru", PackKind::PlainScript, {{"A", 0}}}},
       Lookup::Script,
       "A",
       "kr_scr2.kru"},
      {"voices only from patches of type 2",
       {{"kr_apnd6.kru", PackKind::Patch, {{"V1", 0}}}, {"kr_apnd2.kru", PackKind::Patch, {{"V1", 2}}}},
       Lookup::Voice,
       "v1",
       "kr_apnd2.kru"},
      {"a script archive does not hold voices",
       {{"kr_scr.kru", PackKind::Script, {{"V1", 0}}}},
       Lookup::Voice,
       "V1",
       nullptr},
      {"a JPEG archive is not searched as a graphic archive",
       {{"kr_jpg.kru", PackKind::Jpeg, {{"BG", 0}}}},
       Lookup::Picture,
       "BG",
       nullptr},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder game;
    test_support::InFolder in_game(game.path());
    // Each case starts from a fresh folder and cleared engine state, so archives mounted by an
    // earlier case cannot answer this one. The required archives are written first and the case's
    // own files after them.
    reset_engine_state();
    test_support::pack_required_archives(game.path());
    for (const Placement& archive : c.archives) {
      std::vector<authoring::PackEntry> entries;
      for (const auto& [name, type] : archive.entries)
        entries.push_back(pack_entry(name, test_support::make_script_record({}), type));
      pack_archive(game.path(), archive.file, archive.kind, std::move(entries));
    }
    ASSERT_TRUE(mount_archives());
    const std::optional<ArchiveHit> hit = run_lookup(c.lookup, c.name);
    if (c.expected_file == nullptr) {
      EXPECT_FALSE(hit.has_value());
      // A case expecting no hit has no archive or index to check.
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->archive->path, c.expected_file);
    EXPECT_EQ(hit->index, c.expected_index);
  }
}

TEST_F(ArchivesTest, RequiredArchivesAndHeaderTests) {
  // Mounting fails until both kr_scr.kru and kr_gra.kru exist. Empty archives are enough.
  EXPECT_FALSE(mount_archives()) << "no kr_scr.kru";
  pack_archive(folder(), "kr_scr.kru", PackKind::Script, {});
  EXPECT_FALSE(mount_archives()) << "no kr_gra.kru";
  pack_archive(folder(), "kr_gra.kru", PackKind::Graphic, {});
  EXPECT_TRUE(mount_archives());

  // Present but failing their header test: treated as empty, mounting goes on.
  const std::vector<uint8_t> one_entry = {'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  test_support::write_bytes(folder(), "kr_scr.kru", test_support::raw_archive("X0", 16, 1, one_entry));
  test_support::write_bytes(folder(), "kr_apnd4.kru", test_support::raw_archive("N1", 16, 1, one_entry));
  test_support::write_bytes(folder(), "kr_gra.kru", {'K', 'R'});
  EXPECT_TRUE(mount_archives());
  // The refused script archive counts as empty, so "A" is not found, and the refused patch 4 is
  // marked absent.
  EXPECT_EQ(g_archives.script[0].count, 0);
  EXPECT_EQ(g_archives.patch_present[4], 0);
  EXPECT_FALSE(find_script_entry("A"));

  // With these tags both files pass the check. The script archive is flagged scrambled, and
  // patch_present gains a 1 at index 4, from kr_apnd4.kru.
  test_support::write_bytes(folder(), "kr_scr.kru", test_support::raw_archive("E0", 16, 1, one_entry));
  test_support::write_bytes(folder(), "kr_apnd4.kru", test_support::raw_archive("N2", 16, 1, one_entry));
  EXPECT_TRUE(mount_archives());
  EXPECT_TRUE(g_archives.script[0].scrambled);
  EXPECT_EQ(g_archives.patch_present, (std::array<int32_t, 10>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST_F(ArchivesTest, StreamMusicModeAndSoundFolders) {
  test_support::pack_required_archives(folder());
  struct MusicCase {
    bool stream;
    bool ogg;
    int mode;
  };
  // stream_music_mode is 1 only when kr_bgm.kru is present and kr_ogm.kru is absent. kr_ogm.kru
  // gives 0 whether or not kr_bgm.kru is there. Both files are removed at the start of each pass
  // so that their presence follows the case.
  for (const MusicCase& c : {MusicCase{false, false, 0}, {true, false, 1}, {true, true, 0}, {false, true, 0}}) {
    std::remove("kr_bgm.kru");
    std::remove("kr_ogm.kru");
    if (c.stream) pack_archive(folder(), "kr_bgm.kru", PackKind::Media, {});
    if (c.ogg) pack_archive(folder(), "kr_ogm.kru", PackKind::Media, {});
    ASSERT_TRUE(mount_archives());
    EXPECT_EQ(g_archives.stream_music_mode, c.mode) << c.stream << c.ogg;
  }
  // Folder names end in a backslash. Index 0 has no number and index i above 0 carries i + 1, so
  // se index 4 is "kr_se5\\".
  EXPECT_EQ(g_strings.voice_archive_folders[0], "kr_cv\\");
  EXPECT_EQ(g_strings.voice_archive_folders[1], "kr_cv2\\");
  EXPECT_EQ(g_strings.se_archive_folders[4], "kr_se5\\");
  EXPECT_EQ(g_strings.stream_music_archive_path, "kr_bgm.kru");
}

TEST_F(ArchivesTest, GraphicExists) {
  test_support::pack_required_archives(folder());
  pack_archive(folder(), "kr_gra2.kru", PackKind::Graphic, {pack_entry("BG01", {})});
  pack_archive(folder(), "kr_jpg.kru", PackKind::Jpeg, {pack_entry("PHOTO", {})});
  pack_archive(folder(), "kr_apnd9.kru", PackKind::Patch,
               {pack_entry("NEW", {}, 1), pack_entry("SCRIPT", {}, 0), pack_entry("#PACKED", {}, 1)});
  ASSERT_TRUE(mount_archives());
  g_definitions.character_lines = {"#CHARA", "BODY"};
  g_definitions.background_lines = {"#OPENING", "SKY"};
  // Names match in any case, from graphic archives, JPEG archives, type-1 patch entries, and '#'
  // lines of the character and background definitions.
  for (const char* name : {"S0F0", "s0f0", "SUNS", "bg01", "Photo", "new", "#chara", "#Opening", "#packed"})
    EXPECT_TRUE(graphic_exists(name)) << name;
  // No partial matches ("S0F", "SUNSET"). A type-0 patch entry ("SCRIPT") is not a graphic, and
  // "#SKY" fails because the definition line is "SKY", without '#'.
  for (const char* name : {"", "S0F", "SUNSET", "SCRIPT", "BG02", "#NONE", "#SKY"})
    EXPECT_FALSE(graphic_exists(name)) << name;
}

// Damaged directories: the archive or the entry is left out with a content
// error, never read out of bounds.
TEST_F(ArchivesTest, DamagedDirectoriesAreRefused) {
  test_support::pack_required_archives(folder());
  // Builds one directory entry of entry_size bytes: the name from the start, the size in the 4
  // bytes before the last 4, and the offset in the last 4, both little-endian. A name as long as
  // the entry is partly overwritten by those two fields and keeps no terminating zero.
  auto entry = [](const std::string& name, uint32_t offset, uint32_t size, size_t entry_size) {
    std::vector<uint8_t> bytes(entry_size, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    write_le32(&bytes[entry_size - 4], offset);
    write_le32(&bytes[entry_size - 8], size);
    return bytes;
  };
  struct DamageCase {
    const char* what;
    std::vector<uint8_t> archive;
    int expected_count;
  };
  std::vector<uint8_t> good = entry("GOOD", 16, 0, 20);
  std::vector<uint8_t> two = good;
  const std::vector<uint8_t> unterminated = entry("ABCDEFGHIJKLMNOPQRST", 16, 0, 20);
  two.insert(two.end(), unterminated.begin(), unterminated.end());
  std::vector<uint8_t> past_end = good;
  // Offset 30 with size 100 reaches far past the end of this small archive.
  const std::vector<uint8_t> far = entry("FAR", 30, 100, 20);
  past_end.insert(past_end.end(), far.begin(), far.end());
  // In the overflow case, 0xFFFFFFF0 + 0x20 is 0x100000010, which wraps to 0x10 in 32 bits and
  // would look in range, so the entry must still be refused. Where a good entry comes first, only
  // that entry survives, giving a count of 1.
  const std::vector<DamageCase> cases = {
      {"entry too small for a patch entry's type byte", test_support::raw_archive("N2", 13, 1, entry("", 16, 0, 13)),
       0},
      {"directory cut short", test_support::raw_archive("N2", 20, 3, good), 0},
      {"a directory far larger than the file", test_support::raw_archive("N2", 65535, 65535, good), 0},
      {"a name without its terminator", test_support::raw_archive("N2", 20, 2, two), 1},
      {"data past the end of the file", test_support::raw_archive("N2", 20, 2, past_end), 1},
      {"offset and size that overflow 32 bits",
       test_support::raw_archive("N2", 20, 1, entry("X", 0xFFFFFFF0, 0x20, 20)), 0},
  };
  // Each case rewrites kr_apnd1.kru and remounts. Mounting still succeeds, the count gives the
  // entries that were kept, and an error is always reported.
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    test_support::write_bytes(folder(), "kr_apnd1.kru", c.archive);
    ASSERT_TRUE(mount_archives());
    EXPECT_EQ(g_archives.patch[1].count, c.expected_count);
    EXPECT_FALSE(errors_.empty());
  }
}

}  // namespace

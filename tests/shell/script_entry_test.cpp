/*
 * Tests loading a script record from the mounted archives into a script slot. Each test packs
 * small archives into the fixture's folder, mounts them and then calls load_script_record with an
 * entry name and a slot number. The tests cover how stored bytes are descrambled, how line bases
 * add up across the script and patch archives, and how damaged records are refused. The fixture's
 * SetUp must run allocate_script_slots before any load. Slots and the line base live in the global
 * g_script, so a test can check what a failed load left unchanged.
 */
#include "shell/script_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/slot.h"
#include "shell/archives.h"
#include "support/game_builder_archives.h"

using authoring::PackKind;
using test_support::make_script_record;
using test_support::pack_archive;
using test_support::pack_entry;
using test_support::RecordParts;

namespace {

// Every test starts with its script slots allocated and an empty graphic archive in the folder,
// next to whatever script archives the test packs.
class ScriptEntryTest : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    allocate_script_slots();
    pack_archive(folder(), "kr_gra.kru", PackKind::Graphic, {});
  }
};

// Every byte value in the code, so descrambling must wrap in both directions.
RecordParts sample_parts() {
  RecordParts parts;
  // Seven is odd, so i * 7 taken mod 256 hits every residue in any 256 steps in a row, and 300
  // steps give all byte values.
  for (int i = 0; i < 300; ++i) parts.code.push_back(uint8_t(i * 7));
  // The middle empty string checks that a zero-length entry survives the round trip.
  parts.strings = {"first", "", "\x83\x65\x83\x4C\x83\x58\x83\x67"};
  // Offset 299 is the last code byte, so a label may point at the end of the code.
  parts.labels = {{"LOOP", 12}, {"end", 299}};
  parts.source_lines = 42;
  return parts;
}

TEST_F(ScriptEntryTest, ScrambledRecordRoundTripsThroughTheArchive) {
  const RecordParts parts = sample_parts();
  const std::vector<uint8_t> record = make_script_record(parts);
  pack_archive(folder(), "kr_scr.kru", PackKind::Script, {pack_entry("_START", record)});
  ASSERT_TRUE(mount_archives());

  // As stored: the header plain, every later byte minus its key byte, the
  // key counted from the record's start (offset 16 uses key byte 5).
  const std::vector<uint8_t> file = test_support::read_bytes(folder() + "/kr_scr.kru");
  // The entry's start is taken from the offset table that mount_archives built, so the test never
  // assumes where the packer placed it.
  const size_t start = g_archives.script[0].offsets[0];
  EXPECT_TRUE(std::equal(record.begin(), record.begin() + 16, file.begin() + long(start)));
  EXPECT_EQ(file[start + 16], uint8_t(record[16] - uint8_t(SCRIPT_SCRAMBLE_KEY[5])));
  // 27 is 11 bytes past 16 and uses the same key byte, so the key cycles with a period that
  // divides 11.
  EXPECT_EQ(file[start + 27], uint8_t(record[27] - uint8_t(SCRIPT_SCRAMBLE_KEY[5])));

  // The entry was packed as "_START", so name lookup ignores case.
  ASSERT_TRUE(load_script_record("_start", 0));
  const ScriptSlot& slot = g_script.slots[0];
  EXPECT_EQ(slot.code_size, 300);
  EXPECT_TRUE(std::equal(parts.code.begin(), parts.code.end(), slot.code.begin()));
  EXPECT_EQ(slot.strings, parts.strings);
  EXPECT_EQ(slot.labels, (std::vector<std::string>{"LOOP", "end"}));
  EXPECT_EQ(slot.label_offsets[0], 12);
  EXPECT_EQ(slot.label_offsets[1], 299);
}

TEST_F(ScriptEntryTest, DescrambleWrapsAndLeavesShortRecordsAlone) {
  std::vector<uint8_t> record(16, 0xAB);
  // A record of exactly 16 bytes is all header and comes back unchanged.
  descramble_script_record(record.data(), record.size());
  EXPECT_EQ(record, std::vector<uint8_t>(16, 0xAB));
  record.push_back(0xFF);
  descramble_script_record(record.data(), record.size());
  // Descrambling adds the key byte and keeps only the low eight bits, so 0xFF plus the key byte
  // comes out as that sum minus 256.
  EXPECT_EQ(record[16], uint8_t(0xFF + SCRIPT_SCRAMBLE_KEY[5] - 256));
}

TEST_F(ScriptEntryTest, LineBasesAreRunningSumsAndOnlySlotZeroSetsThem) {
  // Each record holds one code byte and declares the given number of source lines.
  auto script = [](uint16_t lines) { return make_script_record({{0}, {}, {}, lines}); };
  pack_archive(folder(), "kr_scr.kru", PackKind::Script,
               {pack_entry("A", script(10)), pack_entry("B", script(20)), pack_entry("C", script(5))});
  int32_t after_base = 0;
  std::string error;
  ASSERT_TRUE(authoring::line_base_after_archive(folder() + "/kr_scr.kru", after_base, error)) << error;
  // 10 + 20 + 5 = 35 is the base the patch archive's first script must continue from.
  EXPECT_EQ(after_base, 35);
  pack_archive(folder(), "kr_apnd1.kru", PackKind::Patch,
               {pack_entry("PIC", {1, 2}, 1), pack_entry("D", script(7)), pack_entry("E", script(1))}, after_base);
  ASSERT_TRUE(mount_archives());
  // Each base is the sum of the lines of all earlier entries: A 0, B 10, C 10 + 20 = 30.
  EXPECT_EQ(g_archives.script[0].line_bases, (std::vector<int32_t>{0, 10, 30}));

  g_script.LineBase = -5;
  // Loading into slot 1 leaves the line base at its -5 marker, because only slot 0 updates it.
  ASSERT_TRUE(load_script_record("B", 1));
  EXPECT_EQ(g_script.LineBase, -5);
  struct Expect {
    const char* name;
    int32_t base;
  };
  // D starts at 35, so the PIC entry before it adds no lines, and E is 35 + 7 = 42.
  for (const Expect& e : {Expect{"A", 0}, {"B", 10}, {"C", 30}, {"D", 35}, {"E", 42}}) {
    ASSERT_TRUE(load_script_record(e.name, 0)) << e.name;
    EXPECT_EQ(g_script.LineBase, e.base) << e.name;
  }
}

TEST_F(ScriptEntryTest, PatchRecordsAreReadPlain) {
  const RecordParts parts = sample_parts();
  RecordParts old_parts = parts;
  old_parts.strings = {"old"};
  pack_archive(folder(), "kr_scr.kru", PackKind::Script, {pack_entry("S", make_script_record(old_parts))});
  // The patch holds an entry with the same name as the script archive, and its contents are the
  // ones loaded.
  pack_archive(folder(), "kr_apnd5.kru", PackKind::Patch, {pack_entry("S", make_script_record(parts), 0)});
  ASSERT_TRUE(mount_archives());
  // The lower-case "s" still finds "S", in slot 2.
  ASSERT_TRUE(load_script_record("s", 2));
  EXPECT_EQ(g_script.slots[2].strings, parts.strings);
  EXPECT_TRUE(std::equal(parts.code.begin(), parts.code.end(), g_script.slots[2].code.begin()));
}

TEST_F(ScriptEntryTest, EmptyTablesKeepEarlierLabelOffsets) {
  pack_archive(folder(), "kr_scr.kru", PackKind::Script,
               {pack_entry("FULL", make_script_record(sample_parts())), pack_entry("BARE", make_script_record({}))});
  ASSERT_TRUE(mount_archives());
  ASSERT_TRUE(load_script_record("FULL", 1));
  // BARE is loaded over FULL into the same slot.
  ASSERT_TRUE(load_script_record("BARE", 1));
  EXPECT_EQ(g_script.slots[1].code_size, 0);
  EXPECT_TRUE(g_script.slots[1].strings.empty());
  EXPECT_TRUE(g_script.slots[1].labels.empty());
  // The label offset table is not cleared, so FULL's second offset of 299 remains even though no
  // labels are left.
  EXPECT_EQ(g_script.slots[1].label_offsets[1], 299);
}

// Records that do not fit the slot or contradict their size are refused as
// not found, with a content error, and the slot and line base stay.
TEST_F(ScriptEntryTest, DamagedRecordsAreRefused) {
  auto with_header = [](std::vector<uint8_t> record, size_t offset, uint16_t value) {
    write_le16(&record[offset], value);
    return record;
  };
  const std::vector<uint8_t> good = make_script_record(sample_parts());
  // 60001 code bytes is more than the slot accepts.
  std::vector<uint8_t> big_code = make_script_record({std::vector<uint8_t>(60001, 0), {}, {}, 1});
  std::vector<std::pair<std::string, uint16_t>> many_labels;
  // 257 labels is more than the label table accepts.
  for (int i = 0; i < 257; ++i) many_labels.push_back({"L" + std::to_string(i), 0});
  std::vector<uint8_t> no_nul = good;
  // Dropping the last byte removes the record's final terminator.
  no_nul.pop_back();
  struct Damage {
    const char* name;
    std::vector<uint8_t> record;
  };
  // CODEPAST and STRINGS rewrite the header words at offsets 4 and 8 to values that disagree with
  // the record's real layout. SHORT is one byte shorter than the 16-byte header.
  const std::vector<Damage> cases = {
      {"SHORT", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
      {"BIGCODE", big_code},
      {"LABELS", make_script_record({{0}, {}, many_labels, 1})},
      {"CODEPAST", with_header(good, 4, 50000)},
      {"STRINGS", with_header(good, 8, 50)},
      {"NONUL", no_nul},
  };
  std::vector<authoring::PackEntry> entries = {pack_entry("GOOD", good)};
  for (const Damage& c : cases) entries.push_back(pack_entry(c.name, c.record));
  pack_archive(folder(), "kr_scr.kru", PackKind::Script, entries);
  ASSERT_TRUE(mount_archives());
  // GOOD is loaded first, so each refusal can be checked against its strings and the line base of
  // 77 staying in place.
  ASSERT_TRUE(load_script_record("GOOD", 0));
  g_script.LineBase = 77;
  for (const Damage& c : cases) {
    errors_.clear();
    EXPECT_FALSE(load_script_record(c.name, 0)) << c.name;
    EXPECT_EQ(errors_.size(), 1u) << c.name;
    EXPECT_EQ(g_script.slots[0].strings, sample_parts().strings) << c.name;
    EXPECT_EQ(g_script.LineBase, 77) << c.name;
  }
  errors_.clear();
  EXPECT_FALSE(load_script_record("MISSING", 0));
  // Slot 4 is refused without a content error, as is an entry name that is not in the archive.
  EXPECT_FALSE(load_script_record("GOOD", 4));
  EXPECT_TRUE(errors_.empty()) << "a missing script is no content error";
}

}  // namespace

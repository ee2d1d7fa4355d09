// Damaged script records, scrambled and plain: cut at every length, bytes
// flipped at random and boundary values written into the header's sizes and
// counts and into the label offsets. Each record loads or is refused with a
// content error, never read past its buffer (the sanitizer build runs this).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/script_entry.h"
#include "support/game_builder_archives.h"

using authoring::PackKind;
using test_support::pack_entry;

namespace {

using Bytes = std::vector<uint8_t>;

class ScriptRecordFuzz : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    allocate_script_slots();
    test_support::pack_archive(folder(), "kr_gra.kru", PackKind::Graphic, {});
  }
};

constexpr uint32_t kCodeSize = 40;

Bytes sample_record() {
  test_support::RecordParts parts;
  for (uint32_t i = 0; i < kCodeSize; ++i) parts.code.push_back(uint8_t(i * 11));
  parts.strings = {"one", "", "\x83\x65\x83\x4C"};
  parts.labels = {{"START", 0}, {"END", kCodeSize - 1}};
  parts.source_lines = 9;
  return test_support::make_script_record(parts);
}

// The damaged records: every cut, random flips, and boundary values in the
// header's code size (4), string count (8), label count (10) and the first
// label offset (just after the code).
std::vector<Bytes> damaged_records(const Bytes& good) {
  std::vector<Bytes> records;
  for (size_t length = 0; length < good.size(); ++length) records.emplace_back(good.begin(), good.begin() + long(length));
  const uint32_t record_size = uint32_t(good.size());
  const uint32_t word_values[] = {0, 1, kCodeSize - 1, kCodeSize, kCodeSize + 1, record_size - 16, record_size - 15,
                                  record_size,
                                  SCRIPT_CODE_CAPACITY, SCRIPT_CODE_CAPACITY + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (uint32_t value : word_values) {
    records.push_back(good);
    write_le32(&records.back()[4], value);
  }
  const uint16_t count_values[] = {0, 1, 2, 3, 4, 255, 256, 257, 0x7FFF, 0x8000, 0xFFFF};
  for (size_t field : {size_t(8), size_t(10), size_t(16 + kCodeSize)}) {
    for (uint16_t value : count_values) {
      records.push_back(good);
      write_le16(&records.back()[field], value);
    }
  }
  std::mt19937 random(4242);
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = good;
    for (int flips = 0; flips < 1 + round % 4; ++flips) damaged[random() % damaged.size()] = uint8_t(random());
    records.push_back(damaged);
  }
  return records;
}

TEST_F(ScriptRecordFuzz, DamagedRecordsLoadOrAreRefused) {
  const std::vector<Bytes> records = damaged_records(sample_record());
  std::vector<authoring::PackEntry> entries;
  for (size_t i = 0; i < records.size(); ++i) entries.push_back(pack_entry("R" + std::to_string(i), records[i]));
  for (PackKind kind : {PackKind::Script, PackKind::PlainScript}) {
    SCOPED_TRACE(kind == PackKind::Script ? "scrambled" : "plain");
    test_support::pack_archive(folder(), "kr_scr.kru", kind, entries);
    ASSERT_TRUE(mount_archives());
    int loaded = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      errors_.clear();
      if (!load_script_record("R" + std::to_string(i), 0)) {
        EXPECT_EQ(errors_.size(), 1u) << "record " << i;
        continue;
      }
      ++loaded;
      const ScriptSlot& slot = g_script.slots[0];
      ASSERT_LE(slot.code_size, SCRIPT_CODE_CAPACITY) << "record " << i;
      ASSERT_LE(slot.labels.size(), size_t(SCRIPT_LABEL_CAPACITY)) << "record " << i;
      for (size_t label = 0; label < slot.labels.size(); ++label)
        EXPECT_LE(slot.label_offsets[label], slot.code_size) << "record " << i << " label " << label;
      // The loaded code and labels are walked by the line search and label lookup.
      seek_to_line(int(i % 20));
      find_label(0, "END");
    }
    EXPECT_GT(loaded, 50) << "the damage must leave records that load";
  }
}

}  // namespace

/*
 * Loads one compiled script record from the archives into a script slot. load_script_record finds
 * and reads the entry and descrambles it when its archive is marked scrambled. split_record then
 * checks the header, the code size, the label offsets and the NUL-terminated texts, and splits
 * them into a SplitRecord. Only when every check passes does fill_slot copy the parts into the
 * slot, so a damaged record leaves the slot as it was. A load into slot 0 also sets the line base.
 */
#include "shell/script_entry.h"

#include <cstring>
#include <optional>
#include <vector>

#include "script/error_sink.h"
#include "script/slot.h"
#include "shell/archives.h"

namespace {

// A record split into the parts of a slot, checked against the record's
// size and the slot's limits before anything in the slot changes.
struct SplitRecord {
  // The little-endian 32-bit value at byte 4 of the header, capped by the slot's code capacity.
  uint32_t code_size = 0;
  std::vector<int32_t> label_offsets;
  std::vector<std::string> strings;
  std::vector<std::string> labels;
};

// Reads count NUL-terminated texts from position pos on; false when one runs
// past the end of the record.
bool read_texts(const std::vector<uint8_t>& record, size_t& pos, int count, std::vector<std::string>& out) {
  for (int i = 0; i < count; ++i) {
    // The pos check keeps &record[pos] inside the vector when the texts end exactly at the
    // record's end. memchr searches only the bytes that remain.
    const void* nul = pos < record.size() ? std::memchr(&record[pos], 0, record.size() - pos) : nullptr;
    if (nul == nullptr) return false;
    const size_t length = static_cast<const uint8_t*>(nul) - &record[pos];
    out.emplace_back(reinterpret_cast<const char*>(&record[pos]), length);
    // Steps past the terminator too, so "ab\0" advances pos by 3.
    pos += length + 1;
  }
  return true;
}

// Why the record cannot be loaded, or nullptr when it was split.
const char* split_record(const std::vector<uint8_t>& record, SplitRecord& split) {
  // Bytes 4 to 11 hold the code size, the string count and the label count. The record then holds
  // the code, 2 bytes per label offset, the strings and the label names. For example, with 100
  // code bytes and 3 labels, the offsets sit at header+100 to header+105 and the texts start at
  // header+106.
  if (record.size() < SCRIPT_RECORD_HEADER_SIZE) return "shorter than its header";
  split.code_size = read_le32(&record[4]);
  const int string_count = read_le16(&record[8]);
  const int label_count = read_le16(&record[10]);
  if (split.code_size > uint32_t(SCRIPT_CODE_CAPACITY)) return "code larger than the slot";
  if (label_count > SCRIPT_LABEL_CAPACITY) return "more labels than the slot holds";
  size_t pos = SCRIPT_RECORD_HEADER_SIZE + split.code_size;
  if (pos + 2 * size_t(label_count) > record.size()) return "code or label offsets past the end";
  for (int i = 0; i < label_count; ++i, pos += 2) {
    split.label_offsets.push_back(read_le16(&record[pos]));
    // An offset equal to code_size is accepted: it points at the end of the code.
    if (uint32_t(split.label_offsets.back()) > split.code_size) return "a label offset past the code";
  }
  if (!read_texts(record, pos, string_count, split.strings)) return "a string without its terminator";
  if (!read_texts(record, pos, label_count, split.labels)) return "a label name without its terminator";
  return nullptr;
}

void fill_slot(ScriptSlot& slot, const std::vector<uint8_t>& record, SplitRecord& split) {
  // The code buffer is grown to the capacity but never shrunk. Bytes past the new code_size keep
  // whatever the slot held before.
  if (slot.code.size() < size_t(SCRIPT_CODE_CAPACITY)) slot.code.resize(SCRIPT_CODE_CAPACITY);
  std::memcpy(slot.code.data(), record.data() + SCRIPT_RECORD_HEADER_SIZE, split.code_size);
  slot.code_size = int32_t(split.code_size);
  // Only the record's label count is written; later entries keep the slot's earlier values.
  for (size_t i = 0; i < split.label_offsets.size(); ++i) slot.label_offsets[i] = split.label_offsets[i];
  slot.strings = std::move(split.strings);
  slot.labels = std::move(split.labels);
}

}  // namespace

bool load_script_record(const std::string& name, int slot) {
  // Checked before any archive is searched, so a bad slot number reports nothing.
  if (slot < 0 || slot >= SCRIPT_SLOT_COUNT) return false;
  const std::optional<ArchiveHit> hit = find_script_entry(name);
  if (!hit) return false;
  std::optional<std::vector<uint8_t>> record = read_archive_entry(*hit);
  if (!record) return false;
  // Descrambled in place before splitting, since the header fields are read from the plain bytes.
  if (hit->archive->scrambled) descramble_script_record(record->data(), record->size());
  SplitRecord split;
  if (const char* fault = split_record(*record, split)) {
    report_script_error(ERROR_SCRIPT, "script " + hit->archive->names[hit->index] + " in " + hit->archive->path +
                                          " is damaged: " + fault);
    return false;
  }
  fill_slot(g_script.slots[slot], *record, split);
  // Each entry carries its own line base, and only slot 0 takes it.
  if (slot == 0) g_script.LineBase = hit->archive->line_bases[hit->index];
  return true;
}

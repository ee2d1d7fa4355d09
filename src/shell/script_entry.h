// Compiled script records as entries of the script and patch archives:
// finding, reading, descrambling and splitting one into a script slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The additive scrambling of script-archive entries: every byte from offset
// 16 on is stored as the plain byte minus key[offset % 11]. The archive
// packer uses the same key.
constexpr char SCRIPT_SCRAMBLE_KEY[] = "EmakiPacker";
constexpr size_t SCRIPT_SCRAMBLE_KEY_LENGTH = sizeof SCRIPT_SCRAMBLE_KEY - 1;
static_assert(SCRIPT_SCRAMBLE_KEY_LENGTH == 11);

constexpr size_t SCRIPT_RECORD_HEADER_SIZE = 16;

// The key byte that scrambles the byte at this offset of a record.
inline uint8_t script_key_byte(size_t offset) {
  return uint8_t(SCRIPT_SCRAMBLE_KEY[offset % SCRIPT_SCRAMBLE_KEY_LENGTH]);
}

// Restores the bytes of a scrambled record in place; the header stays.
void descramble_script_record(uint8_t* record, size_t size);

// Loads the script of that name (any case) into slot 0 to 3. 0 when
// loaded; 1 when no archive holds it or its record is refused as damaged
// (reported as a content error). The slot is untouched on failure; a load
// into slot 0 sets the line base from the entry.
int load_script_record(const std::string& name, int slot);

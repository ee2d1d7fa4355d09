// Compiled script records as the script archives store them: scrambled from
// the header on, with the key the archive packer scrambles them with.
#pragma once

#include <cstddef>
#include <cstdint>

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

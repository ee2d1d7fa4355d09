/*
 * Restores scrambled script records by adding the key back past the header.
 */
#include "formats/script_record.h"

void descramble_script_record(uint8_t* record, size_t size) {
  for (size_t p = SCRIPT_RECORD_HEADER_SIZE; p < size; ++p) record[p] = uint8_t(record[p] + script_key_byte(p));
}

// The system data file: read at start-up (the checksum is made to match
// when the first byte's low bit is set, so the fuzzer reaches past it), then
// written again; the written file is whole and reads back as undamaged.
#include <cstring>
#include <optional>

#include "fuzz_support.h"
#include "game_setup.h"
#include "platform/game_files.h"
#include "screens/saves.h"
#include "screens/system_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputScope scope;
  fuzz::set_up_small_game();
  fuzz::Bytes file(data + 1, data + size);
  if ((data[0] & 1) && file.size() >= SYSTEM_DATA_CHECKSUM_AT + 4) {
    const uint32_t checksum = system_data_checksum(file.data());
    std::memcpy(file.data() + SYSTEM_DATA_CHECKSUM_AT, &checksum, sizeof checksum);
  }
  fuzz::write_file("save/save00.sav", file);
  load_system_data();
  FUZZ_CHECK(write_system_data());
  const std::optional<fuzz::Bytes> back = platform::read_whole_file(slot_file_path(0));
  FUZZ_CHECK(back && back->size() == SYSTEM_DATA_SIZE);
  uint32_t stored = 0;
  std::memcpy(&stored, back->data() + SYSTEM_DATA_CHECKSUM_AT, sizeof stored);
  FUZZ_CHECK(stored == system_data_checksum(back->data()));
  return 0;
}

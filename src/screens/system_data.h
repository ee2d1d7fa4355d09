// The system data file "save00.sav": what outlives any one game.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SYSTEM_DATA_SIZE = 78629;
// The checksum covers the bytes before it.
constexpr size_t SYSTEM_DATA_CHECKSUM_AT = 68625;
// The global bytes of bank B the file keeps (from this byte to the bank's
// end); a slot load leaves them as they are.
constexpr size_t GLOBAL_B_FIRST = 20000;
constexpr size_t GLOBAL_B_SIZE = 10000;

// The checksum of a file's first SYSTEM_DATA_CHECKSUM_AT bytes.
uint32_t system_data_checksum(const uint8_t* bytes);
// Merges the memory's flags into the file (bits once stored stay set) and
// writes it with the settings and the global bytes of bank B, SYSTEM_DATA_SIZE
// bytes long; the reserved bytes stay as the file held them. A file found
// damaged at start-up or since is kept aside as "save00.sav.bad" and a new one
// started; a longer one read at start-up is kept aside there the first time
// and its first SYSTEM_DATA_SIZE bytes merged into. False (with one stderr
// line) when it could not be written.
[[nodiscard]] bool write_system_data();
// Start-up: reads the file into memory; a missing one gives the settings
// defaults, a damaged one clears the stored areas, a longer one is read up to
// SYSTEM_DATA_SIZE.
void load_system_data();
// The settings block's values for a player without a system data file.
void put_setting_defaults();

#include "screens/system_data.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/report.h"
#include "base/state_reset.h"
#include "platform/game_files.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "formats/params.h"
#include "script/state_words.h"
#include "shell/config.h"

namespace {

constexpr size_t READ_TEXT_AT = 4;
constexpr size_t CG_SEEN_AT = 65540;
constexpr size_t SPARE_SEEN_AT = 67588;
constexpr size_t E_BITS_AT = 68100;
constexpr size_t SETTINGS_AT = 68225;
constexpr size_t GLOBAL_B_AT = 68629;

// What the next write does with the file read at start-up: a damaged one is
// kept aside and replaced by zeros rather than merged into; a longer one is
// kept aside once and its first SYSTEM_DATA_SIZE bytes merged into.
enum class FileAtStart { plain, damaged, longer };
FileAtStart g_file_at_start = FileAtStart::plain;

void reset_system_data() { g_file_at_start = FileAtStart::plain; }
const bool system_data_registered = register_state_reset(reset_system_data);

uint32_t stored_checksum(const std::vector<uint8_t>& file) {
  uint32_t value = 0;
  std::memcpy(&value, file.data() + SYSTEM_DATA_CHECKSUM_AT, sizeof value);
  return value;
}

// The file's first SYSTEM_DATA_SIZE bytes, all that is ever read of it (a
// longer file is sound too); whole_size receives the size of the whole file.
std::optional<std::vector<uint8_t>> read_system_file(const std::string& path, off_t* whole_size = nullptr) {
  return platform::read_file_head(path, SYSTEM_DATA_SIZE, whole_size);
}

bool is_sound(const std::vector<uint8_t>& file) {
  return file.size() == SYSTEM_DATA_SIZE && stored_checksum(file) == system_data_checksum(file.data());
}

// Each memory byte is ORed into the file (writing) or the file byte into
// memory (reading).
void or_into(uint8_t* target, const uint8_t* source, size_t size) {
  for (size_t i = 0; i < size; ++i) target[i] |= source[i];
}

template <typename Fn>
void for_each_bit_area(Fn fn) {
  fn(READ_TEXT_AT, g_flags.ReadTextBits.data(), g_flags.ReadTextBits.size());
  fn(CG_SEEN_AT, g_flags.CgSeenBits.data(), g_flags.CgSeenBits.size());
  fn(SPARE_SEEN_AT, g_flags.spare.data(), g_flags.spare.size());
  fn(E_BITS_AT, g_banks.E.data(), g_banks.E.size());
}

void clear_stored_areas() {
  g_flags = PersistentFlags{};
  g_banks.E = {};
  g_banks.G = {};
}

// Keeps the file as it is now under path + ".bad", replacing an older one.
// A second name (a hard link) leaves the file itself in place until its
// successor is renamed over it, so a write that fails loses nothing.
void keep_aside(const std::string& path) {
  const std::string aside = path + ".bad";
  std::remove(aside.c_str());
  if (link(path.c_str(), aside.c_str()) != 0 && std::rename(path.c_str(), aside.c_str()) != 0)
    print_report("could not keep %s aside", path.c_str());
}

// The file to merge into: the one on disk when it is sound, else zeros (a
// damaged one is first kept aside).
std::vector<uint8_t> file_to_merge_into(const std::string& path) {
  std::optional<std::vector<uint8_t>> file = read_system_file(path);
  const FileAtStart at_start = std::exchange(g_file_at_start, FileAtStart::plain);
  const bool sound = file && is_sound(*file) && at_start != FileAtStart::damaged;
  if (file && (!sound || at_start == FileAtStart::longer)) keep_aside(path);
  return sound ? *file : std::vector<uint8_t>(SYSTEM_DATA_SIZE, 0);
}

}  // namespace

uint32_t system_data_checksum(const uint8_t* bytes) { return crc32_update(bytes, SYSTEM_DATA_CHECKSUM_AT, 0); }

bool write_system_data() {
  const std::string path = slot_file_path(0);
  std::vector<uint8_t> file = file_to_merge_into(path);
  for_each_bit_area([&](size_t at, const uint8_t* memory, size_t size) { or_into(file.data() + at, memory, size); });
  std::memcpy(file.data() + SETTINGS_AT, g_banks.G.data(), sizeof g_banks.G);
  const uint32_t checksum = system_data_checksum(file.data());
  std::memcpy(file.data() + SYSTEM_DATA_CHECKSUM_AT, &checksum, sizeof checksum);
  std::memcpy(file.data() + GLOBAL_B_AT, g_banks.B.data() + GLOBAL_B_FIRST, GLOBAL_B_SIZE);
  if (platform::write_file_atomically(path, file.data(), file.size())) return true;
  print_report("could not write %s; the previous file is kept", path.c_str());
  return false;
}

void load_system_data() {
  const std::string path = slot_file_path(0);
  off_t whole_size = 0;
  std::optional<std::vector<uint8_t>> file = read_system_file(path, &whole_size);
  if (!file) {
    clear_stored_areas();
    put_setting_defaults();
    return;
  }
  if (!is_sound(*file)) {
    print_report("%s is damaged; its flags and settings are not used", path.c_str());
    clear_stored_areas();
    std::memset(g_banks.B.data() + GLOBAL_B_FIRST, 0, GLOBAL_B_SIZE);
    g_file_at_start = FileAtStart::damaged;
    return;
  }
  if (whole_size > off_t(SYSTEM_DATA_SIZE)) g_file_at_start = FileAtStart::longer;
  for_each_bit_area([&](size_t at, uint8_t* memory, size_t size) { or_into(memory, file->data() + at, size); });
  std::memcpy(g_banks.G.data(), file->data() + SETTINGS_AT, sizeof g_banks.G);
  std::memcpy(g_banks.B.data() + GLOBAL_B_FIRST, file->data() + GLOBAL_B_AT, GLOBAL_B_SIZE);
}

void put_setting_defaults() {
  auto& settings = SettingsBlock();
  settings[TINT_BLUE] = g_config.default_tint_blue;
  settings[TINT_GREEN] = g_config.default_tint_green;
  settings[TINT_RED] = g_config.default_tint_red;
  settings[READ_COLOUR_ON] = g_config.default_read_colour;
  settings[SKIP_AFTER_CHOICE] = g_config.default_skip_after_choice;
  settings[WHEEL_UP_ACTION] = g_config.default_wheel_up;
  settings[KEEP_SOUND_INACTIVE] = g_config.default_sound_global;
  settings[TYPING_SPEED] = g_config.default_typing_speed;
  settings[KEEP_VOICE] = g_config.default_keep_voice;
  settings[SKIP_MODE] = g_config.default_skip_mode;
  settings[RIGHT_BUTTON_ACTION] = g_config.default_right_button;
  settings[WINDOW_ALPHA] = g_config.default_window_alpha;
  settings[AUTO_SPEED] = g_config.default_auto_speed;
}

// Writes a game's "_CONFIG.KRU" from a readable description, one
// `name = value` line per entry:
//
//   # a comment line; after numbers, '#' also starts a comment
//   window_title = "Emaki minimal"      texts in double quotes (\" and \\ escape)
//   default_names[0] = "Taro"           one element of a list of texts or numbers
//   game_width = 640                    numbers in decimal or 0x hexadecimal
//   character_x = 100, 200, 300         a list fills elements from 0
//   default_names = "Taro", "Hana"      (of texts too)
//   config_items[72] = 10, 20, 110, 60  a configuration item: x1, y1, x2, y2
//
// Texts are UTF-8 or Shift-JIS (a description that is not valid UTF-8 is
// taken as Shift-JIS) and are written in CP932. Entries not named are 0.
// slot_time_size has no byte of its own: it reads slot_date_size's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

struct ConfigBuild {
  std::vector<uint8_t> bytes;       // the whole file, when errors is empty
  std::vector<std::string> errors;  // "LINE: message", in line order
};

ConfigBuild build_config_file(std::string_view description);

// Writes the configuration file of a description file; false (with the
// errors on stderr, each naming the description's line) when it cannot.
bool write_config_file(const std::string& description_path, const std::string& out_path);

// `emaki-make config DESCRIPTION OUT`; argv[0] is "config".
int run_config_command(int argc, char** argv);
extern const char CONFIG_USAGE[];
extern const char CONFIG_HELP[];
// The rest of `emaki-make config --help`: every entry's name and kind.
void print_config_entries();

}  // namespace authoring

// The byte layout of "_CONFIG.KRU", shared by the engine's reader and the
// authoring tool's writer so the two can never disagree. Every field has the
// name of the entry it fills.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int CONFIG_FILE_SIZE = 2048;

enum class FieldWidth { U8, I8, I16, U16, U32 };

int field_width_bytes(FieldWidth width);
// The range of values a field of this width can hold.
int64_t field_min(FieldWidth width);
int64_t field_max(FieldWidth width);
// Reads element i of a field from the file bytes, widened to 32 bits.
int32_t read_field(const uint8_t* file, int offset, FieldWidth width);
void write_field(uint8_t* file, int offset, FieldWidth width, int64_t value);

// A numeric field: count elements of one width, element i at
// offset + i * stride.
struct NumericField {
  std::string_view name;
  int offset;
  FieldWidth width;
  int count;
  int stride;
};

// A text field: count texts of width bytes, text i at offset + i * stride.
// A text needs its NUL inside the field unless nul_optional.
struct TextField {
  std::string_view name;
  int offset;
  int width;
  int count;
  int stride;
  bool nul_optional;
};

// A run of configuration items: item first + i is four int16 (x1, y1, x2,
// y2) at offset + i * stride.
struct ConfigItemRun {
  int first;
  int count;
  int offset;
  int stride;
};

constexpr int CONFIG_ITEM_COORDS = 4;
constexpr int LAST_CONFIG_ITEM_IN_FILE = 88;

std::span<const NumericField> numeric_fields();
std::span<const TextField> text_fields();
std::span<const ConfigItemRun> config_item_runs();

// The run that holds item, or nullptr for items the file does not hold.
const ConfigItemRun* find_config_item_run(int item);

// A screen size code of 0-3 sets the game size it stands for; any other
// code leaves width and height as they are.
void coded_game_size(int code, int32_t& width, int32_t& height);

// The largest game width or height the engine accepts.
constexpr int MAX_GAME_SIDE = 8192;

// The save slots a game has: save01.sav to save100.sav.
constexpr int SAVE_SLOT_COUNT = 100;
// The save pages of a game whose save_pages is 0.
constexpr int DEFAULT_SAVE_PAGES = 10;

// The save layout a configuration file asks for, and one line for each part
// the engine makes smaller: a page holds at most the slots that exist, a
// slot plate is at most the game screen's size. Empty when the layout fits.
struct SaveLayoutAsked {
  int columns, rows;
  int plate_width, plate_height;
  int thumb_width, thumb_height;
  int game_width, game_height;
};
std::vector<std::string> save_layout_notes(const SaveLayoutAsked& asked);

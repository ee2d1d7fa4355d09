// The byte layout of "_CONFIG.KRU", shared by the engine's reader and the
// authoring tool's writer so the two can never disagree. Every field has the
// name of the entry it fills.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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
// offset + i * stride. entry gives the word element i is stored in.
struct NumericField {
  std::string_view name;
  int offset;
  FieldWidth width;
  int count;
  int stride;
  int32_t& (*entry)(int index);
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
  std::string& (*entry)(int index);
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

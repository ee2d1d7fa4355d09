/*
 * Builds the numeric and text field tables by including config_fields.def twice under different
 * macros. It also gives width-aware reads, writes and ranges over the config bytes, and looks up
 * item runs, coded game sizes and save layout notes.
 */
#include "formats/config_layout.h"

#include <cstdint>

#include "base/little_endian.h"

// Rows of the tables below, from the list of fields.
#define WORD(name, offset, width) {#name, offset, FieldWidth::width, 1, 1},
// In the first pass WORD, WORDS and PLACED each become a NumericField row: a WORD has count 1 and
// stride 1, and PLACED drops its owner. TEXT expands to nothing.
#define WORDS(name, offset, width, count, stride) {#name, offset, FieldWidth::width, count, stride},
#define PLACED(name, offset, width, owner) WORD(name, offset, width)
#define TEXT(name, offset, width, count, stride, nul_optional, texts)

namespace {

const NumericField numeric_field_table[] = {
#include "formats/config_fields.def"
};

#undef PLACED
#undef WORDS
#undef WORD
#undef TEXT
// In the second pass only TEXT rows survive, and they go into text_field_table.
#define WORD(name, offset, width)
#define WORDS(name, offset, width, count, stride)
#define PLACED(name, offset, width, owner)
#define TEXT(name, offset, width, count, stride, nul_optional, texts) \
  {#name, offset, width, count, stride, nul_optional},

const TextField text_field_table[] = {
#include "formats/config_fields.def"
};

// Items 32 to 47 follow their voice pattern; items 48 to 63 follow their
// option's variable id, four to an option record of 34 bytes.
const ConfigItemRun config_item_run_table[] = {
    {0, 32, 760, 8},  {32, 16, 1028, 12}, {48, 4, 1218, 8}, {52, 4, 1252, 8}, {56, 4, 1286, 8}, {60, 4, 1320, 8},
    {64, 7, 1408, 8}, {71, 1, 1016, 8},   {72, 1, 736, 8},  {73, 9, 1600, 8}, {82, 7, 1352, 8},
};

}  // namespace

#undef PLACED
#undef WORDS
#undef WORD
#undef TEXT

// Any value outside the enum falls through to 1 byte.
int field_width_bytes(FieldWidth width) {
  switch (width) {
    case FieldWidth::U8:
    case FieldWidth::I8:
      return 1;
    case FieldWidth::I16:
    case FieldWidth::U16:
      return 2;
    case FieldWidth::U32:
      return 4;
  }
  return 1;
}

// Every unsigned width has a floor of 0.
int64_t field_min(FieldWidth width) {
  switch (width) {
    case FieldWidth::I8:
      return INT8_MIN;
    case FieldWidth::I16:
      return INT16_MIN;
    default:
      return 0;
  }
}

// The result is int64_t because UINT32_MAX does not fit in int32_t.
int64_t field_max(FieldWidth width) {
  switch (width) {
    case FieldWidth::U8:
      return UINT8_MAX;
    case FieldWidth::I8:
      return INT8_MAX;
    case FieldWidth::I16:
      return INT16_MAX;
    case FieldWidth::U16:
      return UINT16_MAX;
    case FieldWidth::U32:
      return UINT32_MAX;
  }
  return 0;
}

// U32 hands back its raw bits as int32_t, so 0xFFFFFFFF reads as -1.
int32_t read_field(const uint8_t* file, int offset, FieldWidth width) {
  const uint8_t* p = file + offset;
  switch (width) {
    case FieldWidth::U8:
      return p[0];
    case FieldWidth::I8:
      return static_cast<int8_t>(p[0]);
    case FieldWidth::I16:
      return static_cast<int16_t>(read_le16(p));
    case FieldWidth::U16:
      return read_le16(p);
    case FieldWidth::U32:
      return static_cast<int32_t>(read_le32(p));
  }
  return 0;
}

void write_field(uint8_t* file, int offset, FieldWidth width, int64_t value) {
  // The value is cut to 32 bits and then to its low width bytes, with no range check: 300 written
  // as U8 stores 44, and -1 written as I16 stores 0xFFFF.
  write_le(file + offset, static_cast<uint32_t>(value), field_width_bytes(width));
}

std::span<const NumericField> numeric_fields() { return numeric_field_table; }
std::span<const TextField> text_fields() { return text_field_table; }
std::span<const ConfigItemRun> config_item_runs() { return config_item_run_table; }

const ConfigItemRun* find_config_item_run(int item) {
  // Runs are half-open, [first, first+count). Item 50 lands in the run starting at 48. Items 0 to
  // 88 are covered without gaps, so negative items or items from 89 up give nullptr.
  for (const ConfigItemRun& run : config_item_run_table) {
    if (item >= run.first && item < run.first + run.count) return &run;
  }
  return nullptr;
}

void coded_game_size(int code, int32_t& width, int32_t& height) {
  static constexpr int kSizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  // Codes outside 0 to 3 leave width and height untouched, so whatever the caller stored there
  // stands. For example, code 2 gives 1024 x 768.
  if (code < 0 || code > 3) return;
  width = kSizes[code][0];
  height = kSizes[code][1];
}

std::vector<std::string> save_layout_notes(const SaveLayoutAsked& asked) {
  std::vector<std::string> notes;
  // Only the product is checked, so 4 x 3 is compared as 12 slots.
  if (asked.columns * asked.rows > SAVE_SLOT_COUNT) {
    notes.push_back(std::to_string(asked.columns) + " x " + std::to_string(asked.rows) +
                    " save slots a page are more than the " + std::to_string(SAVE_SLOT_COUNT) +
                    " slots that exist; a page shows " + std::to_string(SAVE_SLOT_COUNT));
  }
  const auto note_larger_than_game = [&](const char* what, int width, int height) {
    // A size is noted when either side is over the game screen; an equal side passes. Plates of
    // 800 x 100 on a 640 x 480 screen are noted.
    if (width <= asked.game_width && height <= asked.game_height) return;
    notes.push_back(std::string(what) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                    " are larger than the " + std::to_string(asked.game_width) + " x " +
                    std::to_string(asked.game_height) + " game screen; they are made at most its size");
  };
  note_larger_than_game("save slot plates", asked.plate_width, asked.plate_height);
  note_larger_than_game("save thumbnails", asked.thumb_width, asked.thumb_height);
  // An empty list means nothing asked for was too large.
  return notes;
}

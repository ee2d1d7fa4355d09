/*
 * Checks authoring::build_config_file, which turns a text description of name = value lines into
 * the 2048-byte configuration file, and the emaki-make config tool that wraps it. The numeric
 * fields' offsets, widths and strides are written out again in kPinnedFields and kPinnedItemRuns.
 * pinned_fields parses them, each element gets a value, and read_le reads the values back from the
 * bytes. The engine's load_settings then loads the same description, so writer and loader are
 * checked against each other. Further tests cover error messages and their line numbers, Shift-JIS
 * text fields, and the tool's exit codes and warnings.
 */
#include "authoring/config_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "shell/config.h"
#include "shell/config_words.h"
#include "formats/config_layout.h"
#include "shell/state.h"
#include "support/game_builder.h"
#include "support/program_runner.h"

namespace {

// The file's numeric fields as the format defines them, written out here on
// their own so that a wrong offset in the engine's table shows:
// name, offset, width, element count, element stride.
const char* const kPinnedFields = R"(
bgm_loop_points 384 u16 32 2
game_width 512 i16 1 2
game_height 514 i16 1 2
font_kind 516 u8 1 1
prefer_meiryo 517 u8 1 1
font_size 518 u8 1 1
screen_size_code 520 u8 1 1
text_indent 522 u8 1 1
derive_text_grid 523 u8 1 1
text_flow_mode 524 u8 1 1
name_centred 525 u8 1 1
bracket_name_mode 526 u8 1 1
window_resize_mode 527 u8 1 1
text_pitch_x 528 i16 1 2
text_pitch_y 530 i16 1 2
text_columns 532 i16 1 2
text_lines 534 i16 1 2
window_width 536 i16 1 2
window_height 538 i16 1 2
window_x 540 i16 1 2
window_y 542 i16 1 2
text_area_width 544 i16 1 2
text_area_height 546 i16 1 2
text_area_x 548 i16 1 2
text_area_y 550 i16 1 2
character_y_mode 552 u8 1 1
character_anchor_percent 553 u8 1 1
character_anchor_line 554 u8 1 1
face_anchor_x 555 u8 1 1
face_anchor_y 556 u8 1 1
face_offset_x 557 i8 1 1
face_offset_y 558 i8 1 1
face_shifts_text 559 u8 1 1
full_text_pitch_x 560 i16 1 2
full_text_pitch_y 562 i16 1 2
full_text_columns 564 i16 1 2
full_text_lines 566 i16 1 2
full_text_area_width 576 i16 1 2
full_text_area_height 578 i16 1 2
full_text_area_x 580 i16 1 2
full_text_area_y 582 i16 1 2
click_wait_frames 589 u8 1 1
click_wait_frame_time 590 u8 1 1
name_without_plate 591 u8 1 1
name_plate_x 596 i16 1 2
name_plate_y 598 i16 1 2
name_width 600 i16 1 2
name_height 602 i16 1 2
name_text_x 604 i16 1 2
name_text_y 606 i16 1 2
click_wait_x 616 i16 1 2
click_wait_y 618 i16 1 2
quick_button_hover_max 622 u8 1 1
quick_buttons_absolute 623 u8 1 1
quick_button_x 624 i16 16 4
quick_button_y 626 i16 16 4
character_x_explicit 704 u8 1 1
character_x 706 i16 15 2
option_variable 1216 i16 4 34
link_loop_se_volume 1464 u8 1 1
slot_width 1472 i16 1 2
slot_height 1474 i16 1 2
slot_x 1476 i16 1 2
slot_y 1478 i16 1 2
slot_step_x 1480 i16 1 2
slot_step_y 1482 i16 1 2
slot_text_x 1484 i16 1 2
slot_text_y 1486 i16 1 2
page_tab_width 1488 i16 1 2
page_tab_height 1490 i16 1 2
page_tab_x 1492 i16 1 2
page_tab_y 1494 i16 1 2
page_tab_step_x 1496 i16 1 2
page_tab_step_y 1498 i16 1 2
thumb_on_slot 1500 u8 1 1
thumb_width 1504 i16 1 2
thumb_height 1506 i16 1 2
thumb_x 1508 i16 1 2
thumb_y 1510 i16 1 2
save_close_rect 1512 i16 4 2
save_mode1_rect 1520 i16 4 2
slot_columns 1528 u8 1 1
slot_rows 1529 u8 1 1
save_pages 1530 u8 1 1
auto_save_page 1531 u8 1 1
quick_save_page 1532 u8 1 1
slots_column_major 1533 u8 1 1
slot_comment_max 1534 u8 1 1
slot_comment_pitch 1535 u8 1 1
default_window_alpha 1544 u8 1 1
default_volumes 1545 u8 5 1
panel_yes_x 1552 i16 1 2
panel_yes_y 1554 i16 1 2
panel_no_x 1556 i16 1 2
panel_no_y 1558 i16 1 2
choice_text_y 1560 i16 1 2
panel_text_y 1564 i16 1 2
default_screen_mode 1568 u8 1 1
default_right_button 1569 u8 1 1
default_keep_voice 1570 u8 1 1
default_read_colour 1571 u8 1 1
default_skip_after_choice 1572 u8 1 1
default_wheel_up 1573 u8 1 1
default_sound_global 1574 u8 1 1
default_tint_red 1576 u8 1 1
default_tint_green 1577 u8 1 1
default_tint_blue 1578 u8 1 1
default_auto_speed 1579 u8 1 1
default_typing_speed 1580 u8 1 1
default_skip_mode 1581 u8 1 1
voice_volume_scale 1584 u8 16 1
slider_left_x 1672 i16 1 2
slider_left_y 1674 i16 1 2
slider_right_x 1676 i16 1 2
slider_right_y 1678 i16 1 2
slider_arrow_width 1680 i16 1 2
slider_arrow_height 1682 i16 1 2
save_mode2_rect 1696 i16 4 2
save_mode3_rect 1704 i16 4 2
save_prev_page_rect 1712 i16 4 2
save_next_page_rect 1720 i16 4 2
save_to_save_rect 1728 i16 4 2
save_to_load_rect 1736 i16 4 2
slot_comment_x 1744 i16 1 2
slot_comment_y 1746 i16 1 2
slot_date_x 1748 i16 1 2
slot_date_y 1750 i16 1 2
slot_time_x 1752 i16 1 2
slot_time_y 1754 i16 1 2
slot_comment_size 1758 u8 1 1
slot_date_size 1759 u8 1 1
latest_mark_x 1760 i16 1 2
latest_mark_y 1762 i16 1 2
backlog_bar_x 1792 i16 1 2
backlog_bar_y 1794 i16 1 2
backlog_thumb_top 1796 i16 1 2
backlog_thumb_bottom 1798 i16 1 2
backlog_thumb_x 1800 i16 1 2
backlog_up_y 1802 i16 1 2
backlog_down_y 1804 i16 1 2
backlog_arrow_x 1806 i16 1 2
backlog_text_width 1808 i16 1 2
backlog_text_height 1810 i16 1 2
backlog_text_x 1812 i16 1 2
backlog_text_y 1814 i16 1 2
backlog_line_pitch 1816 i16 1 2
backlog_voice_x 1818 i16 1 2
backlog_page_gap 1820 u8 1 1
game_colours 1824 u32 8 4
hotkey_disable 1856 u8 6 1
choice_y 1872 i16 1 2
choice_x 1874 i16 1 2
choice_gap 1876 u8 1 1
)";

// Configuration items: first item, count, offset of the first, stride.
const int kPinnedItemRuns[][4] = {
    {0, 32, 760, 8},  {32, 16, 1028, 12}, {48, 4, 1218, 8}, {52, 4, 1252, 8}, {56, 4, 1286, 8}, {60, 4, 1320, 8},
    {64, 7, 1408, 8}, {71, 1, 1016, 8},   {72, 1, 736, 8},  {73, 9, 1600, 8}, {82, 7, 1352, 8},
};

// One line of kPinnedFields; width is one of u8, i8, u16, i16 or u32, and element k sits at offset
// + k * stride.
struct PinnedField {
  std::string name;
  int offset = 0;
  std::string width;
  int count = 0;
  int stride = 0;
};

// Reads five whitespace-separated tokens per field, so any whitespace separates them. Reading
// stops at the end of the text or at the first token that does not parse, and the size check
// against numeric_fields() then shows the short list.
std::vector<PinnedField> pinned_fields() {
  std::vector<PinnedField> fields;
  std::istringstream lines(kPinnedFields);
  // One PinnedField is refilled on each pass; push_back stores a copy of it each time.
  PinnedField field;
  while (lines >> field.name >> field.offset >> field.width >> field.count >> field.stride) fields.push_back(field);
  return fields;
}

// Builds the value little-endian from one, two or four bytes, choosing the size from the width's
// name, and sign-extends only i8 and i16; bytes 0x18 0xFC give 0xFC18, which reads as -1000 for
// i16 and 64536 for u16.
int64_t read_le(const std::vector<uint8_t>& bytes, int offset, const std::string& width) {
  const int size = width == "u32" ? 4 : width.ends_with("16") ? 2 : 1;
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  if (width == "i8") return static_cast<int8_t>(value);
  if (width == "i16") return static_cast<int16_t>(value);
  return value;
}

// A value for element k of field n that no other element shares, inside the
// field's range and signed where the field is, so sign extension shows.
int64_t distinct_value(const std::string& width, int n, int k) {
  // u8 values fall in 101 to 220 and i8 values in -1 to -120. u16 values start at 40000 and u32
  // values at 0xC0000000, both past the signed range, so a field read with the wrong signedness
  // shows. For n = 3, k = 1, small is (15 + 3) % 120 + 1 = 19, giving 119 as u8 and -19 as i8.
  const int small = (n * 5 + k * 3) % 120 + 1;
  if (width == "u8") return small + 100;
  if (width == "i8") return -small;
  if (width == "i16") return -(n * 100 + k + 1000);
  if (width == "u16") return 40000 + n * 16 + k;
  return 0xC0000000LL + n * 256 + k;
}

// Values the loader itself changes: the game size must be one it accepts
// and stay as written; character positions stay in pixels.
int64_t value_for(const PinnedField& field, int n, int k) {
  // The first test later expects g_system.game_width to be 800 and scales character_anchor_line by
  // the height 600, so these two values must stay as they are.
  if (field.name == "game_width") return 800;
  if (field.name == "game_height") return 600;
  if (field.name == "screen_size_code") return 4;
  if (field.name == "character_x_explicit") return 2;
  if (field.name == "font_size") return 24;
  return distinct_value(field.width, n, k);
}

struct FullDescription {
  std::string text;
  std::vector<std::pair<const PinnedField*, std::vector<int64_t>>> values;
};

// Values are joined with a comma and a space; an empty list gives an empty string.
std::string join(const std::vector<int64_t>& values) {
  std::string text;
  for (int64_t v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text;
}

// Item i gets the rectangle i+1, i+2, i+3, i+4, so item 33 reads back x1 = 34 and item 88 reads
// back y2 = 92.
std::string rect_of(int item) { return join({item + 1, item + 2, item + 3, item + 4}); }

// Text fields of the description. Names lie 16 bytes apart from offset 192, so default_names[3]
// lands at 240 and is checked there. The Japanese texts are compared with their CP932 conversion.
const char* const kTextLines = R"(
config_name = "ConfigName"
window_title = "ゲームのタイトル"
registry_key = "RegKey"
registry_section = "RegSection"
default_names[0] = "太郎"
default_names[3] = "Name3"
)";

// Loading settings fills the engine's global state (g_system, g_config, g_strings and others), so
// it is reset before and after each test to keep tests apart.
class ConfigWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

TEST_F(ConfigWriterTest, FullDescriptionLandsAtTheFormatsOffsetsAndReadsBack) {
  const std::vector<PinnedField> fields = pinned_fields();
  // Ties the pinned table to the engine's field list: a numeric field in numeric_fields that has
  // no line in kPinnedFields fails here.
  ASSERT_EQ(fields.size(), numeric_fields().size()) << "every numeric field is pinned";
  std::string description = kTextLines;
  std::vector<std::vector<int64_t>> values;
  for (size_t n = 0; n < fields.size(); ++n) {
    std::vector<int64_t> elements;
    for (int k = 0; k < fields[n].count; ++k) elements.push_back(value_for(fields[n], static_cast<int>(n), k));
    description += fields[n].name + " = " + join(elements) + "\n";
    values.push_back(elements);
  }
  // Each run is {first item, count, offset of the first, stride}; for {32, 16, 1028, 12}, item 33
  // starts at 1040.
  for (const auto& run : kPinnedItemRuns) {
    for (int i = 0; i < run[1]; ++i)
      description += "config_items[" + std::to_string(run[0] + i) + "] = " + rect_of(run[0] + i) + "\n";
  }
  // Sixteen patterns, v0x to v9x and then v0x to v5x again, since the digit is i % 10.
  for (int i = 0; i < 16; ++i)
    description += "voice_pattern[" + std::to_string(i) + "] = \"v" + std::to_string(i % 10) + "x\"\n";

  const authoring::ConfigBuild build = authoring::build_config_file(description);
  ASSERT_TRUE(build.errors.empty()) << build.errors.front();
  ASSERT_EQ(build.bytes.size(), 2048u);

  for (size_t n = 0; n < fields.size(); ++n) {
    for (int k = 0; k < fields[n].count; ++k) {
      // Element k of field n is read at offset + k * stride; for option_variable, with offset 1216
      // and stride 34, element 2 is at 1284.
      EXPECT_EQ(read_le(build.bytes, fields[n].offset + k * fields[n].stride, fields[n].width), values[n][k])
          << fields[n].name << "[" << k << "]";
    }
  }
  for (const auto& run : kPinnedItemRuns) {
    for (int i = 0; i < run[1]; ++i) {
      for (int c = 0; c < 4; ++c) {
        // A rectangle's four i16 coordinates lie two bytes apart, x1, y1, x2, y2 at +0, +2, +4,
        // +6, and hold item + 1 to item + 4.
        EXPECT_EQ(read_le(build.bytes, run[2] + i * run[3] + 2 * c, "i16"), run[0] + i + 1 + c)
            << "item " << run[0] + i;
      }
    }
  }
  const std::string title = platform::utf8_to_cp932("ゲームのタイトル");
  // Text fields are read as NUL-terminated strings starting at their fixed offsets.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[64])), title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[128])), "RegKey");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[160])), "RegSection");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[192 + 48])), "Name3");
  // Voice patterns and the rectangles of items 32 to 47 share 12-byte records from 1024: pattern 5
  // is at 1024 + 60 = 1084, and item 37's rectangle follows at 1088.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[1024 + 12 * 5]), 3), "v5x");

  // The engine reads back what the writer wrote.
  test_support::TempFolder game;
  test_support::PrivateTextStore store;
  ASSERT_TRUE(test_support::write_game_config(game.path(), description));
  test_support::InFolder inside(game.path());
  ASSERT_EQ(load_settings(), SETTINGS_LOADED);
  for (size_t n = 0; n < fields.size(); ++n) {
    const NumericField& field = numeric_fields()[n];
    ASSERT_EQ(field.name, fields[n].name);
    for (int k = 0; k < field.count; ++k) {
      int64_t expected = values[n][k];
      // The loader keeps character_anchor_line in pixels: the written value times the game height
      // 600, divided by 100, so 150 becomes 900.
      if (field.name == "character_anchor_line") expected = expected * 600 / 100;
      // Expected values are narrowed to int32_t before comparing, so a u32 value such as
      // 0xC0000000 compares as a negative word.
      EXPECT_EQ(numeric_field_word(n, k), static_cast<int32_t>(expected)) << field.name << "[" << k << "]";
    }
  }
  EXPECT_EQ(g_system.game_width, 800);
  EXPECT_EQ(g_config_items[33].x1, 34);
  EXPECT_EQ(g_config_items[88].y2, 92);
  EXPECT_EQ(g_strings.window_title, title);
  EXPECT_EQ(g_strings.default_names[0], platform::utf8_to_cp932("太郎"));
  // Written as v5x, the pattern is held by the engine in upper case.
  EXPECT_EQ(g_strings.voice_name_patterns[5], "V5X");
  // The description never sets slot_time_size; after loading it must equal slot_date_size.
  EXPECT_EQ(g_config.slot_time_size, g_config.slot_date_size);
}

TEST_F(ConfigWriterTest, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* line;
    const char* message_part;
  };
  // Each bad line is paired with the part of its message to look for. character_x holds 15
  // elements, so both a 16th value and index 15 are refused. Config items run from 0 to 88.
  // registry_key's 34 characters exceed its 31.
  const Case cases[] = {
      {"no_such_entry = 1", "unknown entry"},
      {"font_size", "expected 'name = value'"},
      {"font_size =", "has no value"},
      {"font_size = big", "needs numbers"},
      {"font_size = 256", "outside 0 to 255"},
      {"face_offset_x = -129", "outside -128 to 127"},
      {"game_width = 40000", "outside -32768 to 32767"},
      {"character_x = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16", "holds 15"},
      {"character_x[15] = 1", "holds 15"},
      {"config_items[89] = 1, 2, 3, 4", "item number"},
      {"config_items[5] = 1, 2, 3", "x1, y1, x2, y2"},
      {"window_title = Emaki", "double quotes"},
      {"default_names = \"A\", \"B\", \"C\", \"D\", \"E\"", "holds 4"},
      {"default_names[3] = \"A\", \"B\"", "holds 4"},
      {"default_names = \"A\" \"B\"", "double quotes"},
      {"registry_key = \"0123456789012345678901234567890123\"", "holds 31"},
      {"voice_pattern[0] = \"ABCDE\"", "holds 4"},
      {"window_title = \"한국어\"", "Shift-JIS cannot hold"},
      {"font_kind[x] = 1", "bad index"},
      {"text_pitch_x = --5", "needs numbers"},
  };
  for (const Case& c : cases) {
    // Every bad line comes third, after a comment line and a valid one, so each message must start
    // with line number 3.
    const std::string description = std::string("# line 1\nfont_kind = 1\n") + c.line + "\n";
    const authoring::ConfigBuild build = authoring::build_config_file(description);
    ASSERT_EQ(build.errors.size(), 1u) << c.line;
    EXPECT_TRUE(build.errors[0].starts_with("3: ")) << build.errors[0];
    EXPECT_NE(build.errors[0].find(c.message_part), std::string::npos) << build.errors[0];
    // A description with an error yields no bytes at all.
    EXPECT_TRUE(build.bytes.empty());
  }
  const authoring::ConfigBuild twice = authoring::build_config_file("font_size = 1\n\nfont_size = 2\n");
  ASSERT_EQ(twice.errors.size(), 1u);
  EXPECT_EQ(twice.errors[0], "3: 'font_size' element 0 already set on line 1");
}

TEST_F(ConfigWriterTest, ShiftJisDescriptionsKeepTheirBytes) {
  const std::string name = platform::utf8_to_cp932("花子");
  // voice_pattern[2] lands in the third 12-byte record from 1024, at 1048, just before the
  // rectangle of item 34 at 1052.
  const authoring::ConfigBuild build = authoring::build_config_file(
      "default_names[1] = \"" + name + "\"\nvoice_pattern[2] = \"ABCD\"\ngame_colours[1] = 0xFFEEDD\n");
  ASSERT_TRUE(build.errors.empty());
  // Names lie 16 bytes apart from 192, so default_names[1] is at 208; the CP932 bytes are stored
  // as given.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[208])), name);
  // A pattern of four characters fills its field without a NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[1048]), 4), "ABCD");
  EXPECT_EQ(build.bytes[1052], 0);  // the record's first coordinate follows untouched
  // game_colours starts at 1824 with stride 4, so element 1 is at 1828.
  EXPECT_EQ(read_le(build.bytes, 1828, "u32"), 0xFFEEDD);
}

// A list of texts fills its entries from 0, as a list of numbers does.
TEST_F(ConfigWriterTest, AListOfTextsFillsItsEntriesFromZero) {
  const authoring::ConfigBuild build = authoring::build_config_file("default_names = \"ユウ\", \"ミナ\"\n");
  ASSERT_TRUE(build.errors.empty()) << build.errors[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[192])), platform::utf8_to_cp932("ユウ"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&build.bytes[208])), platform::utf8_to_cp932("ミナ"));
  // Two names given as one list fill entries 0 and 1 at 192 and 208; entry 2, at 224, stays zero.
  EXPECT_EQ(build.bytes[224], 0);
}

TEST_F(ConfigWriterTest, ToolWritesTheFixtureAndRefusesABadDescription) {
  test_support::TempFolder out;
  const std::string fixture = std::string(EMAKI_SOURCE_DIR) + "/tests/fixtures/minimal-game.cfg";
  // The fixture must give exit code 0 and a file of 2048 bytes.
  EXPECT_EQ(test_support::run_emaki_make({"config", fixture, out.file("_CONFIG.KRU")}).exit_code, 0);
  std::ifstream written(out.file("_CONFIG.KRU"), std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<int>(written.tellg()), 2048);

  std::ofstream(out.file("bad.cfg")) << "game_width = 640\ngame_hieght = 480\n";
  const test_support::ProgramRun bad =
      test_support::run_emaki_make({"config", out.file("bad.cfg"), out.file("bad.kru")});
  const std::string errors = bad.all_text();
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(errors.find("bad.cfg:2: error: unknown entry 'game_hieght'"), std::string::npos) << errors;
  EXPECT_FALSE(std::ifstream(out.file("bad.kru")).good());
}

TEST_F(ConfigWriterTest, ToolWarnsAboutASaveLayoutTheEngineMakesSmaller) {
  test_support::TempFolder out;
  std::ofstream(out.file("big.cfg")) << "screen_size_code = 1\nslot_columns = 255\nslot_rows = 255\n"
                                        "slot_width = 30000\nslot_height = 20\n";
  const test_support::ProgramRun run = test_support::run_emaki_make({"config", out.file("big.cfg"), out.file("big.kru")});
  // Warnings leave the exit code 0 and the file written; exactly two stderr lines are expected,
  // the slot grid first and the screen size second.
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.error_lines.size(), 2u) << run.all_text();
  EXPECT_NE(run.error_lines[0].find("255 x 255 save slots a page"), std::string::npos) << run.error_lines[0];
  EXPECT_NE(run.error_lines[1].find("800 x 600 game screen"), std::string::npos) << run.error_lines[1];
  EXPECT_TRUE(std::ifstream(out.file("big.kru")).good());
}

TEST_F(ConfigWriterTest, ToolWarnsAboutABracketNameModeThatDoesNothing) {
  test_support::TempFolder out;
  // Mode 2 is expected to pass without a word and mode 3 to draw the does-nothing warning.
  for (const auto& [mode, warned] : {std::pair{"2", false}, std::pair{"3", true}}) {
    std::ofstream(out.file("game.cfg")) << "bracket_name_mode = " << mode << "\n";
    const test_support::ProgramRun run =
        test_support::run_emaki_make({"config", out.file("game.cfg"), out.file("game.kru")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.all_text().find("warning: bracket_name_mode " + std::string(mode) + " does nothing") !=
                  std::string::npos,
              warned)
        << run.all_text();
  }
}

// Saves from the save screen go only to pages that are neither the quick-save
// nor the auto-save page; a layout with no such page is warned of.
TEST_F(ConfigWriterTest, ToolWarnsWhenEverySavePageIsTheQuickOrAutoPage) {
  test_support::TempFolder out;
  // Each layout comes with whether the warning is expected: two pages taken by the quick and auto
  // saves leave none, while three pages with quick on 2 and auto on 3 leave page 1.
  const std::pair<const char*, bool> layouts[] = {
      {"save_pages = 2\nquick_save_page = 1\nauto_save_page = 2\n", true},
      {"save_pages = 1\nquick_save_page = 1\n", true},
      {"save_pages = 1\nauto_save_page = 1\n", true},
      {"save_pages = 3\nquick_save_page = 2\nauto_save_page = 3\n", false},
      {"quick_save_page = 1\nauto_save_page = 2\n", false},  // save_pages 0: ten pages
      {"save_pages = 1\n", false},
  };
  for (const auto& [layout, warned] : layouts) {
    SCOPED_TRACE(layout);
    std::ofstream(out.file("game.cfg")) << layout;
    const test_support::ProgramRun run =
        test_support::run_emaki_make({"config", out.file("game.cfg"), out.file("game.kru")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.all_text().find("is the quick-save or auto-save page") != std::string::npos, warned)
        << run.all_text();
  }
}

}  // namespace

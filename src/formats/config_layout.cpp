#include "shell/config_layout.h"

#include <array>

#include "shell/config.h"
#include "shell/state.h"

namespace {

int32_t& element(int32_t& word, int) { return word; }
template <size_t N>
int32_t& element(std::array<int32_t, N>& words, int index) {
  return words[index];
}
template <size_t N>
std::string& element(std::array<std::string, N>& texts, int index) {
  return texts[index];
}
std::string& element(std::string& text, int) { return text; }

}  // namespace

// Rows of the tables below: the entry named like the field in g_config, or a
// word stored elsewhere.
#define ENTRY(word) [](int i) -> decltype(auto) { return element(word, i); }
#define WORD(name, offset, width) \
  { #name, offset, FieldWidth::width, 1, 1, ENTRY(g_config.name) }
#define WORDS(name, offset, width, count, stride) \
  { #name, offset, FieldWidth::width, count, stride, ENTRY(g_config.name) }
#define PLACED(name, offset, width, word) \
  { #name, offset, FieldWidth::width, 1, 1, ENTRY(word) }

namespace {

const NumericField numeric_field_table[] = {
    WORDS(bgm_loop_points, 384, U16, 32, 2),
    PLACED(game_width, 512, I16, g_system.game_width),
    PLACED(game_height, 514, I16, g_system.game_height),
    WORD(font_kind, 516, U8),
    WORD(prefer_meiryo, 517, U8),
    WORD(font_size, 518, U8),
    WORD(screen_size_code, 520, U8),
    WORD(text_indent, 522, U8),
    WORD(derive_text_grid, 523, U8),
    WORD(text_flow_mode, 524, U8),
    WORD(name_centred, 525, U8),
    WORD(bracket_name_mode, 526, U8),
    WORD(window_resize_mode, 527, U8),
    WORD(text_pitch_x, 528, I16),
    WORD(text_pitch_y, 530, I16),
    WORD(text_columns, 532, I16),
    WORD(text_lines, 534, I16),
    WORD(window_width, 536, I16),
    WORD(window_height, 538, I16),
    WORD(window_x, 540, I16),
    WORD(window_y, 542, I16),
    WORD(text_area_width, 544, I16),
    WORD(text_area_height, 546, I16),
    WORD(text_area_x, 548, I16),
    WORD(text_area_y, 550, I16),
    WORD(character_y_mode, 552, U8),
    WORD(character_anchor_percent, 553, U8),
    WORD(character_anchor_line, 554, U8),
    PLACED(face_anchor_x, 555, U8, g_layout.face_anchor_x),
    PLACED(face_anchor_y, 556, U8, g_layout.face_anchor_y),
    PLACED(face_offset_x, 557, I8, g_layout.face_offset_x),
    PLACED(face_offset_y, 558, I8, g_layout.face_offset_y),
    PLACED(face_shifts_text, 559, U8, g_layout.face_shifts_text),
    WORD(full_text_pitch_x, 560, I16),
    WORD(full_text_pitch_y, 562, I16),
    WORD(full_text_columns, 564, I16),
    WORD(full_text_lines, 566, I16),
    WORD(full_text_area_width, 576, I16),
    WORD(full_text_area_height, 578, I16),
    WORD(full_text_area_x, 580, I16),
    WORD(full_text_area_y, 582, I16),
    WORD(click_wait_frames, 589, U8),
    WORD(click_wait_frame_time, 590, U8),
    WORD(name_without_plate, 591, U8),
    WORD(name_plate_x, 596, I16),
    WORD(name_plate_y, 598, I16),
    WORD(name_width, 600, I16),
    WORD(name_height, 602, I16),
    WORD(name_text_x, 604, I16),
    WORD(name_text_y, 606, I16),
    WORD(click_wait_x, 616, I16),
    WORD(click_wait_y, 618, I16),
    WORD(quick_button_hover_max, 622, U8),
    WORD(quick_buttons_absolute, 623, U8),
    WORDS(quick_button_x, 624, I16, 16, 4),
    WORDS(quick_button_y, 626, I16, 16, 4),
    WORD(character_x_explicit, 704, U8),
    WORDS(character_x, 706, I16, 15, 2),
    WORDS(option_variable, 1216, I16, 4, 34),
    WORD(link_loop_se_volume, 1464, U8),
    WORD(slot_width, 1472, I16),
    WORD(slot_height, 1474, I16),
    WORD(slot_x, 1476, I16),
    WORD(slot_y, 1478, I16),
    WORD(slot_step_x, 1480, I16),
    WORD(slot_step_y, 1482, I16),
    WORD(slot_text_x, 1484, I16),
    WORD(slot_text_y, 1486, I16),
    WORD(page_tab_width, 1488, I16),
    WORD(page_tab_height, 1490, I16),
    WORD(page_tab_x, 1492, I16),
    WORD(page_tab_y, 1494, I16),
    WORD(page_tab_step_x, 1496, I16),
    WORD(page_tab_step_y, 1498, I16),
    WORD(thumb_on_slot, 1500, U8),
    WORD(thumb_width, 1504, I16),
    WORD(thumb_height, 1506, I16),
    WORD(thumb_x, 1508, I16),
    WORD(thumb_y, 1510, I16),
    WORDS(save_close_rect, 1512, I16, 4, 2),
    WORDS(save_mode1_rect, 1520, I16, 4, 2),
    WORD(slot_columns, 1528, U8),
    WORD(slot_rows, 1529, U8),
    WORD(save_pages, 1530, U8),
    WORD(auto_save_page, 1531, U8),
    WORD(quick_save_page, 1532, U8),
    WORD(slots_column_major, 1533, U8),
    WORD(slot_comment_max, 1534, U8),
    WORD(slot_comment_pitch, 1535, U8),
    WORD(default_window_alpha, 1544, U8),
    WORDS(default_volumes, 1545, U8, 5, 1),
    WORD(panel_yes_x, 1552, I16),
    WORD(panel_yes_y, 1554, I16),
    WORD(panel_no_x, 1556, I16),
    WORD(panel_no_y, 1558, I16),
    WORD(choice_text_y, 1560, I16),
    WORD(panel_text_y, 1564, I16),
    WORD(default_screen_mode, 1568, U8),
    WORD(default_right_button, 1569, U8),
    WORD(default_keep_voice, 1570, U8),
    WORD(default_read_colour, 1571, U8),
    WORD(default_skip_after_choice, 1572, U8),
    WORD(default_wheel_up, 1573, U8),
    WORD(default_sound_global, 1574, U8),
    WORD(default_tint_red, 1576, U8),
    WORD(default_tint_green, 1577, U8),
    WORD(default_tint_blue, 1578, U8),
    WORD(default_auto_speed, 1579, U8),
    WORD(default_typing_speed, 1580, U8),
    WORD(default_skip_mode, 1581, U8),
    WORDS(voice_volume_scale, 1584, U8, 16, 1),
    WORD(slider_left_x, 1672, I16),
    WORD(slider_left_y, 1674, I16),
    WORD(slider_right_x, 1676, I16),
    WORD(slider_right_y, 1678, I16),
    WORD(slider_arrow_width, 1680, I16),
    WORD(slider_arrow_height, 1682, I16),
    WORDS(save_mode2_rect, 1696, I16, 4, 2),
    WORDS(save_mode3_rect, 1704, I16, 4, 2),
    WORDS(save_prev_page_rect, 1712, I16, 4, 2),
    WORDS(save_next_page_rect, 1720, I16, 4, 2),
    WORDS(save_to_save_rect, 1728, I16, 4, 2),
    WORDS(save_to_load_rect, 1736, I16, 4, 2),
    WORD(slot_comment_x, 1744, I16),
    WORD(slot_comment_y, 1746, I16),
    WORD(slot_date_x, 1748, I16),
    WORD(slot_date_y, 1750, I16),
    WORD(slot_time_x, 1752, I16),
    WORD(slot_time_y, 1754, I16),
    WORD(slot_comment_size, 1758, U8),
    WORD(slot_date_size, 1759, U8),
    WORD(latest_mark_x, 1760, I16),
    WORD(latest_mark_y, 1762, I16),
    WORD(backlog_bar_x, 1792, I16),
    WORD(backlog_bar_y, 1794, I16),
    WORD(backlog_thumb_top, 1796, I16),
    WORD(backlog_thumb_bottom, 1798, I16),
    WORD(backlog_thumb_x, 1800, I16),
    WORD(backlog_up_y, 1802, I16),
    WORD(backlog_down_y, 1804, I16),
    WORD(backlog_arrow_x, 1806, I16),
    WORD(backlog_text_width, 1808, I16),
    WORD(backlog_text_height, 1810, I16),
    WORD(backlog_text_x, 1812, I16),
    WORD(backlog_text_y, 1814, I16),
    WORD(backlog_line_pitch, 1816, I16),
    WORD(backlog_voice_x, 1818, I16),
    WORD(backlog_page_gap, 1820, U8),
    WORDS(game_colours, 1824, U32, 8, 4),
    WORDS(hotkey_disable, 1856, U8, 6, 1),
    WORD(choice_y, 1872, I16),
    WORD(choice_x, 1874, I16),
    WORD(choice_gap, 1876, U8),
};

const TextField text_field_table[] = {
    {"config_name", 0, 64, 1, 64, false, ENTRY(g_strings.config_name)},
    {"window_title", 64, 64, 1, 64, false, ENTRY(g_strings.window_title)},
    {"registry_key", 128, 32, 1, 32, false, ENTRY(g_strings.registry_key)},
    {"registry_section", 160, 32, 1, 32, false, ENTRY(g_strings.registry_section)},
    {"default_names", 192, 16, 4, 16, false, ENTRY(g_strings.default_names)},
    {"voice_pattern", 1024, 4, 16, 12, true, ENTRY(g_strings.voice_name_patterns)},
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
#undef ENTRY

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

int32_t read_field(const uint8_t* file, int offset, FieldWidth width) {
  const uint8_t* p = file + offset;
  const uint32_t u16 = p[0] | (uint32_t{p[1]} << 8);
  switch (width) {
    case FieldWidth::U8:
      return p[0];
    case FieldWidth::I8:
      return static_cast<int8_t>(p[0]);
    case FieldWidth::I16:
      return static_cast<int16_t>(u16);
    case FieldWidth::U16:
      return static_cast<int32_t>(u16);
    case FieldWidth::U32:
      return static_cast<int32_t>(u16 | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
  }
  return 0;
}

void write_field(uint8_t* file, int offset, FieldWidth width, int64_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < field_width_bytes(width); ++i) file[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

std::span<const NumericField> numeric_fields() { return numeric_field_table; }
std::span<const TextField> text_fields() { return text_field_table; }
std::span<const ConfigItemRun> config_item_runs() { return config_item_run_table; }

const ConfigItemRun* find_config_item_run(int item) {
  for (const ConfigItemRun& run : config_item_run_table) {
    if (item >= run.first && item < run.first + run.count) return &run;
  }
  return nullptr;
}

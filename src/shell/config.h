// The game's constants from "_CONFIG.KRU", the layout words derived from
// them, and the player values read from the text store at start. The loader
// runs once, before the kit starts; every other part only reads what it
// filled (a few entries are written back by the parts that own them).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Numeric entries of the configuration file, each widened to a signed 32-bit
// word (uint32 colours keep their bits). The texts live in g_strings
// (config_name, window_title, registry_key, registry_section, names,
// default_names, voice_name_patterns) and the game size in g_system.
struct GameConfig {
  std::array<int32_t, 32> bgm_loop_points{};  // milliseconds, track i + 1
  int32_t screen_size_code = 0;
  int32_t font_kind = 0;
  int32_t prefer_meiryo = 0;
  int32_t font_size = 0;
  int32_t text_indent = 0;
  int32_t derive_text_grid = 0;
  int32_t text_flow_mode = 0;
  int32_t name_centred = 0;
  int32_t bracket_name_mode = 0;
  int32_t window_resize_mode = 0;
  int32_t text_pitch_x = 0;
  int32_t text_pitch_y = 0;
  int32_t text_columns = 0;
  int32_t text_lines = 0;
  int32_t window_width = 0;
  int32_t window_height = 0;
  int32_t window_x = 0;
  int32_t window_y = 0;
  int32_t text_area_width = 0;
  int32_t text_area_height = 0;
  int32_t text_area_x = 0;
  int32_t text_area_y = 0;
  int32_t character_y_mode = 0;
  int32_t character_anchor_percent = 0;
  int32_t character_anchor_line = 0;  // screen row: byte x game_height / 100
  int32_t full_text_pitch_x = 0;
  int32_t full_text_pitch_y = 0;
  int32_t full_text_columns = 0;
  int32_t full_text_lines = 0;
  int32_t full_text_area_width = 0;
  int32_t full_text_area_height = 0;
  int32_t full_text_area_x = 0;
  int32_t full_text_area_y = 0;
  int32_t click_wait_frames = 0;
  int32_t click_wait_frame_time = 0;
  int32_t name_without_plate = 0;
  int32_t name_plate_x = 0;
  int32_t name_plate_y = 0;
  int32_t name_width = 0;
  int32_t name_height = 0;
  int32_t name_text_x = 0;
  int32_t name_text_y = 0;
  int32_t click_wait_x = 0;
  int32_t click_wait_y = 0;
  int32_t quick_button_hover_max = 0;
  int32_t quick_buttons_absolute = 0;
  std::array<int32_t, 16> quick_button_x{};
  std::array<int32_t, 16> quick_button_y{};
  int32_t character_x_explicit = 0;
  std::array<int32_t, 15> character_x{};     // pixels once loaded
  std::array<int32_t, 4> option_variable{};  // VariableId each game option edits; 0 = none
  int32_t link_loop_se_volume = 0;
  int32_t slot_width = 0;
  int32_t slot_height = 0;
  int32_t slot_x = 0;
  int32_t slot_y = 0;
  int32_t slot_step_x = 0;
  int32_t slot_step_y = 0;
  int32_t slot_text_x = 0;
  int32_t slot_text_y = 0;
  int32_t page_tab_width = 0;
  int32_t page_tab_height = 0;
  int32_t page_tab_x = 0;
  int32_t page_tab_y = 0;
  int32_t page_tab_step_x = 0;
  int32_t page_tab_step_y = 0;
  int32_t thumb_on_slot = 0;
  int32_t thumb_width = 0;
  int32_t thumb_height = 0;
  int32_t thumb_x = 0;
  int32_t thumb_y = 0;
  std::array<int32_t, 4> save_close_rect{};  // x1, y1, x2, y2
  std::array<int32_t, 4> save_mode1_rect{};
  int32_t slot_columns = 0;
  int32_t slot_rows = 0;
  int32_t save_pages = 0;
  int32_t auto_save_page = 0;
  int32_t quick_save_page = 0;
  int32_t slots_column_major = 0;
  int32_t slot_comment_max = 0;
  int32_t slot_comment_pitch = 0;
  int32_t default_window_alpha = 0;
  std::array<int32_t, 5> default_volumes{};
  int32_t panel_yes_x = 0;
  int32_t panel_yes_y = 0;
  int32_t panel_no_x = 0;
  int32_t panel_no_y = 0;
  int32_t choice_text_y = 0;
  int32_t panel_text_y = 0;
  int32_t default_screen_mode = 0;
  int32_t default_right_button = 0;
  int32_t default_keep_voice = 0;
  int32_t default_read_colour = 0;
  int32_t default_skip_after_choice = 0;
  int32_t default_wheel_up = 0;
  int32_t default_sound_global = 0;
  int32_t default_tint_red = 0;
  int32_t default_tint_green = 0;
  int32_t default_tint_blue = 0;
  int32_t default_auto_speed = 0;
  int32_t default_typing_speed = 0;
  int32_t default_skip_mode = 0;
  std::array<int32_t, 16> voice_volume_scale{};  // 256 = unchanged
  int32_t slider_left_x = 0;
  int32_t slider_left_y = 0;
  int32_t slider_right_x = 0;
  int32_t slider_right_y = 0;
  int32_t slider_arrow_width = 0;
  int32_t slider_arrow_height = 0;
  std::array<int32_t, 4> save_mode2_rect{};
  std::array<int32_t, 4> save_mode3_rect{};
  std::array<int32_t, 4> save_prev_page_rect{};
  std::array<int32_t, 4> save_next_page_rect{};
  std::array<int32_t, 4> save_to_save_rect{};
  std::array<int32_t, 4> save_to_load_rect{};
  int32_t slot_comment_x = 0;
  int32_t slot_comment_y = 0;
  int32_t slot_date_x = 0;
  int32_t slot_date_y = 0;
  int32_t slot_time_x = 0;
  int32_t slot_time_y = 0;
  int32_t slot_comment_size = 0;
  int32_t slot_date_size = 0;
  int32_t slot_time_size = 0;  // the same file byte as slot_date_size
  int32_t latest_mark_x = 0;
  int32_t latest_mark_y = 0;
  int32_t backlog_bar_x = 0;
  int32_t backlog_bar_y = 0;
  int32_t backlog_thumb_top = 0;
  int32_t backlog_thumb_bottom = 0;
  int32_t backlog_thumb_x = 0;
  int32_t backlog_up_y = 0;
  int32_t backlog_down_y = 0;
  int32_t backlog_arrow_x = 0;
  int32_t backlog_text_width = 0;
  int32_t backlog_text_height = 0;
  int32_t backlog_text_x = 0;
  int32_t backlog_text_y = 0;
  int32_t backlog_line_pitch = 0;
  int32_t backlog_voice_x = 0;
  int32_t backlog_page_gap = 0;
  std::array<int32_t, 8> game_colours{};    // 0xRRGGBB
  std::array<int32_t, 6> hotkey_disable{};  // W, S/L, A, R, UP/DOWN, PGUP/PGDN
  int32_t choice_y = 0;
  int32_t choice_x = 0;
  int32_t choice_gap = 0;
  int32_t string_sharing_off = 0;  // no file field; read by the script compiler

  // Run-time words set from the text store at start.
  int32_t text_font_size = 0;  // the glyph atlas's font size in pixels
  int32_t font_primitive = 0;
  int32_t fixed_fullscreen_width = 0;
  int32_t fixed_fullscreen_height = 0;
  std::string debug_editor_command;  // CP932

  // Set by the entry when the command line named the game folder, which
  // then wins over the stored GAME_SET_DIR.
  bool game_folder_given = false;
};

// The face-picture words of the layout table, and the text's left margin
// (added to every glyph's x).
struct LayoutTable {
  int32_t face_anchor_x = 0;
  int32_t face_anchor_y = 0;
  int32_t face_offset_x = 0;
  int32_t face_offset_y = 0;
  int32_t face_shifts_text = 0;
  // Left margin of the text in pixels, added to every glyph's x: the face
  // picture's width while it shifts the text. Set by the face picture.
  int32_t text_margin = 0;
};

// One clickable item of the configuration screen: x1 <= x < x2, y1 <= y < y2.
// type 0 absent, 1 plain, 2 slider with arrow parts.
struct ConfigItem {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  int32_t type = 0;
};

constexpr int CONFIG_ITEM_COUNT = 100;
using ConfigItemTable = std::array<ConfigItem, CONFIG_ITEM_COUNT>;

extern GameConfig g_config;
extern LayoutTable g_layout;
extern ConfigItemTable g_config_items;

enum LoadSettingsResult : int {
  SETTINGS_LOADED = 0,
  SETTINGS_NO_FILE = 1,   // "_CONFIG.KRU" cannot be opened; nothing else was read
  SETTINGS_UNUSABLE = 2,  // the file's values cannot run a game; the reason went to stderr
};

// Reads "_CONFIG.KRU" from the game folder (after GAME_SET_DIR, unless the
// command line named the folder), the player values from the text store,
// and copies the setting defaults into the settings block.
int load_settings();

// The text font size kept within 8 to 64 pixels: glyphs outgrow their
// cells well before 64, and the glyph cache keeps cell sizes in one byte.
// A size above 64 is reported on stderr.
int clamp_text_font_size(int size);

// The registry key and section of the player values, as the loader settled
// them; parts that write player values back use the same place.
std::string player_values_key();

// The configuration screen: an overlay in which the player edits the
// settings block (screen mode, text and skip behaviour, sound switches and
// volumes, voice switches, window alpha and tint, game options and the text
// font). Its look comes from pictures and its items' rectangles from the
// game configuration. Changes take effect at once; cancel puts every
// setting back as it was when the screen opened.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ConfigScreen {
  int base_image = -1;  // "sys_cfg1"
  int on_image = -1;    // "sys_cfg2": every item in its "on" look
  int knob_image = -1;  // "sys_cfg3"
  int hover_image = -1;  // "sys_cfg4", or the "on" sheet when absent
  int sample_image = -1;  // "sys_cfg_sample", optional
  bool hover_is_on_sheet = false;
  int base_graph = -1;
  int on_graph = -1;
  int knob_graph = -1;
  int hover_graph = -1;
  int sample_graph = -1;
  int knob_width = 0;
  int hovered_item = 0;  // 0 none, else item + 1
  int hovered_part = 0;  // 0 the item, 1 the left arrow, 2 the right arrow
  int cooldown = 0;      // frames in which input is ignored
  // Everything cancel puts back.
  std::array<int32_t, 54> saved_settings{};  // G46-G99
  int saved_screen_mode = 0;
  std::string saved_font_name;
  int saved_text_font_size = 0;
};

extern ConfigScreen g_config_screen;

// Frames of ignored input after a screen-mode change.
constexpr int CONFIG_MODE_COOLDOWN = 10;

void open_config_screen();
void draw_config_screen();
void config_hit_test();
// buttons: bit 0 left, bit 1 right.
void config_input(int buttons);
void tick_config_cooldown();
// cancel 0 keeps the changes, 1 puts the settings back as they were.
void close_config_screen(int cancel);
void rebuild_config_graphs();
void reset_config_defaults();

// The slider value (0-255) the mouse points at on item, or the value moved
// by an arrow when one of the item's arrows is hovered.
int config_slider_value_at_mouse(int item, int value);
// Where the knob of a slider item is drawn for a value.
int config_slider_knob_x(int item, int value);

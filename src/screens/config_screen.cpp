/*
 * Runs the configuration overlay over the settings block. open_config_screen loads the sheet
 * pictures, copies the option variables into their settings and snapshots every setting from
 * FIRST_SAVED_SETTING on, along with the screen mode and font. While the overlay is open,
 * config_hit_test tracks the hovered item and drags sliders, config_input sends clicks either to
 * fixed item numbers or through kItemActions to a setting word, and draw_config_screen draws each
 * setting's "on" piece from the on sheet. close_config_screen frees the pictures, puts the
 * snapshot back on cancel, then stores player values and writes save 0. All of this shares
 * g_config_screen, and a positive cooldown blocks input and hit tests.
 */
#include "screens/config_screen.h"

#include <algorithm>

#include "base/state_reset.h"
#include "kit/picture.h"
#include "platform/text_store.h"
#include "present/background.h"
#include "present/glyph_atlas.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "screens/confirm_panel.h"
#include "screens/font_chooser.h"
#include "screens/saves.h"
#include "screens/screen_pictures.h"
#include "screens/screen_mode.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "present/message_window.h"
#include "screens/system_menus.h"
#include "present/quick_buttons.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"

// Returned to a default-constructed ConfigScreen by the state reset registered below.
ConfigScreen g_config_screen;

namespace {

void reset_config_screen() { g_config_screen = ConfigScreen{}; }
const bool config_screen_registered = register_state_reset(reset_config_screen);

// Snapshot slot i holds setting FIRST_SAVED_SETTING + i, so every comparison and copy subtracts
// this first.
constexpr int FIRST_SAVED_SETTING = TINT_BLUE;
constexpr int SLIDER_MAX = SETTING_LEVEL_MAX;
// An arrow click moves a slider by this much, clamped at the ends: 250 goes to 255 with the right
// arrow and 10 goes to 0 with the left.
constexpr int ARROW_STEP = 16;
// This item's x2 and y2 hold a width and height rather than a corner (see
// draw_config_sample_window), so the hover search skips it.
constexpr int SAMPLE_ITEM = 82;
constexpr int TINT_SWITCH_ITEM = 83;

// Sound numbers passed to play_system_se.
enum SystemSound : int { SOUND_CLICK = 1, SOUND_CANCEL = 2, SOUND_ACCEPT = 3, SOUND_OPEN = 5 };

// How a clicked item changes its setting, and how the screen shows it.
enum class Kind {
  CHOICE,      // setting = item - first; the item first + setting looks "on"
  SWITCH_ZERO,  // setting = 1 - setting; looks "on" while 0
  SWITCH_SET,   // setting = 1 - setting; looks "on" while set
  SLIDER,      // setting = the slider value; a knob shows it
};
enum class Effect { NONE, SOUND_VOLUMES, RESTART_MUSIC, WINDOW_PICTURE };

// Maps a run of item numbers, first to last inclusive, to setting words. With step 0 every item of
// a choice shares one word; with step 1 items 32 to 47 map to VOICE_SWITCHES + 0 to + 15; with
// step -1 items 84, 85 and 86 map to TINT_RED, TINT_RED - 1 and TINT_RED - 2.
struct ItemAction {
  int first;
  int last;
  Kind kind;
  int setting;  // the G word of the first item
  int step;     // the G word of item first + k is setting + k x step
  Effect effect;
};

// No two runs overlap, and action_of takes the first match. Items 0 to 2, 28, 30, 64 to 70, 82, 87
// and 88 are not in the table; click_item handles them by number. For a choice such as SKIP_MODE
// on items 11 to 13, clicking item 12 stores 1, and drawing then shows item 11 + 1.
constexpr ItemAction kItemActions[] = {
    {3, 4, Kind::CHOICE, TYPING_AT_ONCE, 0, Effect::NONE},
    {5, 6, Kind::CHOICE, SKIP_EFFECTS, 0, Effect::NONE},
    {7, 8, Kind::CHOICE, KEEP_VOICE, 0, Effect::NONE},
    {9, 10, Kind::CHOICE, LOW_MEMORY, 0, Effect::NONE},
    {11, 13, Kind::CHOICE, SKIP_MODE, 0, Effect::NONE},
    {14, 18, Kind::CHOICE, RIGHT_BUTTON_ACTION, 0, Effect::NONE},
    {19, 19, Kind::SWITCH_ZERO, BGM_OFF, 1, Effect::RESTART_MUSIC},
    {20, 22, Kind::SWITCH_ZERO, VOICE_OFF, 1, Effect::NONE},
    {23, 27, Kind::SLIDER, MASTER_VOLUME, 1, Effect::SOUND_VOLUMES},
    {29, 29, Kind::SLIDER, WINDOW_ALPHA, 1, Effect::NONE},
    {31, 31, Kind::SWITCH_SET, SPARE_TOGGLE, 1, Effect::NONE},
    {32, 47, Kind::SWITCH_ZERO, VOICE_SWITCHES, 1, Effect::NONE},
    {48, 51, Kind::CHOICE, GAME_OPTIONS, 0, Effect::NONE},
    {52, 55, Kind::CHOICE, GAME_OPTIONS + 1, 0, Effect::NONE},
    {56, 59, Kind::CHOICE, GAME_OPTIONS + 2, 0, Effect::NONE},
    {60, 63, Kind::CHOICE, GAME_OPTIONS + 3, 0, Effect::NONE},
    {71, 71, Kind::SLIDER, AUTO_SPEED, 1, Effect::NONE},
    {72, 72, Kind::SWITCH_ZERO, SKIP_SECOND_VOICE_ARCHIVE, 1, Effect::NONE},
    {73, 74, Kind::CHOICE, READ_COLOUR_ON, 0, Effect::NONE},
    {75, 76, Kind::CHOICE, SKIP_AFTER_CHOICE, 0, Effect::NONE},
    {77, 78, Kind::CHOICE, WHEEL_UP_ACTION, 0, Effect::NONE},
    {79, 80, Kind::CHOICE, KEEP_SOUND_INACTIVE, 0, Effect::NONE},
    {81, 81, Kind::SLIDER, TYPING_SPEED, 1, Effect::NONE},
    {TINT_SWITCH_ITEM, TINT_SWITCH_ITEM, Kind::CHOICE, TINT_ON, 0, Effect::WINDOW_PICTURE},
    {84, 86, Kind::SLIDER, TINT_RED, -1, Effect::WINDOW_PICTURE},
};

// The tint switch toggles, but looks like a choice of two pictures.
bool toggles(const ItemAction& action) { return action.first == TINT_SWITCH_ITEM || action.kind != Kind::CHOICE; }

// Linear search; nullptr means the item changes no table setting.
const ItemAction* action_of(int item) {
  for (const ItemAction& action : kItemActions) {
    if (item >= action.first && item <= action.last) return &action;
  }
  return nullptr;
}

int setting_number(const ItemAction& action, int item) { return action.setting + (item - action.first) * action.step; }

int32_t& setting_of(const ItemAction& action, int item) { return SettingsBlock()[setting_number(action, item)]; }

int clamped(int value) { return std::clamp(value, 0, SLIDER_MAX); }

// The item's setting as the screen draws and changes it: a switch 0 or 1
// (any word but 0 is set), a choice one of its items, a slider 0-255.
int usable_setting(const ItemAction& action, int item) {
  // The top passed for a choice is its item count less one. For example, items 14 to 18 give 4,
  // and a toggling choice gives 1.
  const int n = setting_number(action, item);
  if (action.kind == Kind::SWITCH_ZERO || action.kind == Kind::SWITCH_SET) return SettingsBlock()[n] != 0 ? 1 : 0;
  if (action.kind == Kind::SLIDER) return setting_within(n, SETTING_LEVEL_MAX);
  return setting_within(n, toggles(action) ? 1 : action.last - action.first);
}

// No bounds check: callers go through present or pass item numbers taken from the table.
const ConfigItem& item_at(int item) { return g_config_items[item]; }
// An item whose rectangle is all zero has no place on the sheet: the
// configuration file leaves out that way an item that is always there (71,
// 72) or that a slider arrow width makes a slider (23 to 27). It draws
// nothing and takes no click.
bool placed(const ConfigItem& rect) { return rect.x1 != 0 || rect.y1 != 0 || rect.x2 != 0 || rect.y2 != 0; }
// The range check comes first so item_at is never indexed out of bounds.
bool present(int item) {
  return item >= 0 && item < CONFIG_ITEM_COUNT && item_at(item).type != 0 && placed(item_at(item));
}

void apply_effect(Effect effect) {
  switch (effect) {
    case Effect::SOUND_VOLUMES: update_sound_volumes(); break;
    case Effect::WINDOW_PICTURE: RUN_OPERATION(load_window_picture, 1); break;
    case Effect::RESTART_MUSIC: {
      // The current track number is read before stopping, and the same number is restarted so
      // play_bgm sees the new BGM_OFF switch.
      const int playing = GameState()[BGM_NUMBER];
      play_bgm(0);
      play_bgm(playing);
      break;
    }
    case Effect::NONE: break;
  }
}

// --- Pictures ---

// Calls fn with each soft image and graph pair of the screen.
template <typename Fn>
void for_each_screen_picture(Fn&& fn) {
  // fn takes the image and graph by reference so it can free or remake them in place.
  ConfigScreen& screen = g_config_screen;
  fn(screen.base_image, screen.base_graph);
  fn(screen.on_image, screen.on_graph);
  fn(screen.knob_image, screen.knob_graph);
  fn(screen.hover_image, screen.hover_graph);
  fn(screen.sample_image, screen.sample_graph);
}

// Marking the hover image as -1 keeps the shared on-sheet image from being freed twice. The font
// panel is also closed here.
void delete_pictures() {
  ConfigScreen& screen = g_config_screen;
  // A hover picture that is the "on" sheet is freed as the "on" sheet.
  if (screen.hover_is_on_sheet) screen.hover_image = -1;
  for_each_screen_picture(free_screen_picture);
  screen.hover_is_on_sheet = false;
  close_font_panel();
}

void load_pictures() {
  ConfigScreen& screen = g_config_screen;
  // A failed load leaves -1, which the drawing code tests for hover and sample.
  screen.base_image = load_graphic("sys_cfg1");
  screen.on_image = load_graphic("sys_cfg2");
  screen.knob_image = load_graphic("sys_cfg3");
  // Without its own hover picture, the hover look reuses the on sheet's image.
  screen.hover_is_on_sheet = !graphic_exists("sys_cfg4");
  screen.hover_image = screen.hover_is_on_sheet ? screen.on_image : load_graphic("sys_cfg4");
  screen.sample_image = graphic_exists("sys_cfg_sample") ? load_graphic("sys_cfg_sample") : -1;
  // Only the width is kept; knob_width stays 0 when there is no knob picture, which makes the
  // slider track the whole item.
  int height = 0;
  screen.knob_width = 0;
  if (screen.knob_image != -1) kit::GetSoftImageSize(screen.knob_image, &screen.knob_width, &height);
}

// --- Snapshot ---

void take_snapshot() {
  ConfigScreen& screen = g_config_screen;
  const auto& settings = SettingsBlock();
  // The copy runs to the end of the settings block, so the block's tail must fit the 54-word
  // saved_settings.
  std::copy(settings.begin() + FIRST_SAVED_SETTING, settings.end(), screen.saved_settings.begin());
  screen.saved_screen_mode = g_words.ScreenMode;
  screen.saved_font_name = g_strings.font_name;
  screen.saved_text_font_size = g_config.text_font_size;
}

// Compares the words TINT_BLUE through TINT_ON, so a cancel reloads the window picture only when
// the tint changed.
bool tint_differs_from_snapshot() {
  const auto& saved = g_config_screen.saved_settings;
  const auto& settings = SettingsBlock();
  for (int g = TINT_BLUE; g <= TINT_ON; ++g) {
    if (settings[g] != saved[g - FIRST_SAVED_SETTING]) return true;
  }
  return false;
}

bool font_differs_from_snapshot() {
  const ConfigScreen& screen = g_config_screen;
  const auto& settings = SettingsBlock();
  return g_strings.font_name != screen.saved_font_name || g_config.text_font_size != screen.saved_text_font_size ||
         settings[BOLD_GLYPHS] != screen.saved_settings[BOLD_GLYPHS - FIRST_SAVED_SETTING] ||
         settings[GLYPH_SIZE_CHOICE] != screen.saved_settings[GLYPH_SIZE_CHOICE - FIRST_SAVED_SETTING];
}

void restore_snapshot() {
  ConfigScreen& screen = g_config_screen;
  // Both comparisons must run before the copy below overwrites the settings they compare.
  const bool tint_changed = tint_differs_from_snapshot();
  const bool font_changed = font_differs_from_snapshot();
  auto& settings = SettingsBlock();
  // Captured before the copy so a changed music switch can be detected afterwards.
  const int music_switch = settings[BGM_OFF];
  std::copy(screen.saved_settings.begin(), screen.saved_settings.end(), settings.begin() + FIRST_SAVED_SETTING);
  g_strings.font_name = screen.saved_font_name;
  g_config.text_font_size = screen.saved_text_font_size;
  if (tint_changed) RUN_OPERATION(load_window_picture, 1);
  if (font_changed) build_font_atlas();
  // The volumes follow at the next sound update; only the music switch
  // needs the music started or stopped again.
  if (settings[BGM_OFF] != music_switch) apply_effect(Effect::RESTART_MUSIC);
  // Screen mode is set back last, through the operation log like the other restores.
  RUN_OPERATION(set_screen_mode, screen.saved_screen_mode);
}

// --- Option variables ---

// An option without a variable (id 0) mirrors nothing: V0 belongs to the
// scripts.
void read_option_variables() {
  for (int i = 0; i < 4; ++i) {
    if (g_config.option_variable[i] != 0) SettingsBlock()[GAME_OPTIONS + i] = get_variable_or_random(g_config.option_variable[i]);
  }
}

void write_option_variables() {
  for (int i = 0; i < 4; ++i) {
    if (g_config.option_variable[i] != 0) set_variable(g_config.option_variable[i], SettingsBlock()[GAME_OPTIONS + i]);
  }
}

// Written under the key from player_values_key in the configured registry section;
// close_config_screen calls this whether the screen closed with cancel or accept.
void store_player_values() {
  const std::string key = player_values_key();
  const std::string& section = g_strings.registry_section;
  platform::write_store_integer(key, section, "SOUND_GLOBAL", SettingsBlock()[KEEP_SOUND_INACTIVE]);
  platform::write_store_string(key, section, "FONT_NAME", g_strings.font_name);
  platform::write_store_integer(key, section, "FONT_ADJ", SettingsBlock()[GLYPH_SIZE_CHOICE]);
}

// --- Drawing ---

int offset_x() { return g_system.draw_offset_x; }
int offset_y() { return g_system.draw_offset_y; }

// The sheets are laid out like the screen, so the source and destination share x1, y1; only the
// draw offset is added on screen.
void draw_sheet_rect(int graph, int x1, int y1, int width, int height) {
  kit::DrawRectGraph(x1 + offset_x(), y1 + offset_y(), x1, y1, width, height, graph, 1, 0);
}

void draw_item_from(int graph, int item) {
  if (!present(item)) return;
  const ConfigItem& rect = item_at(item);
  draw_sheet_rect(graph, rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1);
}

void draw_config_item(int item) { draw_item_from(g_config_screen.on_graph, item); }

// The arrow rectangles of a slider item, part 1 left, part 2 right.
ConfigItem arrow_rect(int item, int part) {
  const ConfigItem& rect = item_at(item);
  const int x = rect.x1 + (part == 1 ? g_config.slider_left_x : g_config.slider_right_x);
  const int y = rect.y1 + (part == 1 ? g_config.slider_left_y : g_config.slider_right_y);
  return {x, y, x + g_config.slider_arrow_width, y + g_config.slider_arrow_height, 0};
}

void draw_config_item_hover() {
  const ConfigScreen& screen = g_config_screen;
  // hovered_item is stored as item + 1, so 0 means nothing is hovered.
  if (screen.hovered_item == 0) return;
  int graph = screen.hover_graph;
  // With no hover graph, the on sheet is drawn at half alpha (128) instead.
  if (graph == -1) {
    graph = screen.on_graph;
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 128);
  }
  const int item = screen.hovered_item - 1;
  draw_item_from(graph, item);
  // Arrow highlights apply only to items made type 2 at open.
  if (item_at(item).type == 2 && screen.hovered_part != 0) {
    const ConfigItem arrow = arrow_rect(item, screen.hovered_part);
    draw_sheet_rect(graph, arrow.x1, arrow.y1, arrow.x2 - arrow.x1, arrow.y2 - arrow.y1);
  }
  // Restores full alpha whether or not the half-alpha path ran.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
}

void draw_config_slider_knob(int item, int value) {
  if (!present(item)) return;
  // The knob sits at the item's top edge; its x comes from the clamped value.
  kit::DrawGraph(config_slider_knob_x(item, clamped(value)) + offset_x(), item_at(item).y1 + offset_y(),
                 g_config_screen.knob_graph, 1);
}

bool is_tint_group(const ItemAction& action) { return action.effect == Effect::WINDOW_PICTURE; }

// The "on" looks and knobs of the table's items, of the tint group or of
// the rest.
void draw_item_looks(bool tint_group) {
  for (const ItemAction& action : kItemActions) {
    if (is_tint_group(action) != tint_group || action.kind == Kind::SLIDER) continue;
    for (int item = action.first; item <= action.last; ++item) {
      const int value = usable_setting(action, item);
      if (action.kind == Kind::CHOICE && item == action.first) draw_config_item(action.first + value);
      if (action.kind == Kind::SWITCH_ZERO && value == 0) draw_config_item(item);
      if (action.kind == Kind::SWITCH_SET && value != 0) draw_config_item(item);
    }
  }
}

void draw_knobs(bool tint_group) {
  // The tint knobs are drawn only when the tint switch item is on the sheet.
  if (tint_group && !present(TINT_SWITCH_ITEM)) return;
  for (const ItemAction& action : kItemActions) {
    if (is_tint_group(action) != tint_group || action.kind != Kind::SLIDER) continue;
    for (int item = action.first; item <= action.last; ++item)
      draw_config_slider_knob(item, usable_setting(action, item));
  }
}

void draw_config_sample_window() {
  const ConfigItem& numbers = item_at(SAMPLE_ITEM);
  const int x = numbers.x1 + offset_x(), y = numbers.y1 + offset_y();
  // Per SAMPLE_ITEM, these are a width and height, not a corner.
  const int width = numbers.x2, height = numbers.y2;
  const auto& state = GameState();
  if (g_config_screen.sample_graph != -1) {
    kit::DrawGraph(x, y, g_config_screen.sample_graph, 0);
  } else {
    kit::DrawRectGraph(x, y, state[WINDOW_X], state[WINDOW_Y], width, height, g_background.graph, 0, 0);
  }
  // The window picture is drawn at the current WINDOW_ALPHA setting, so moving that slider
  // previews at once.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, setting_within(WINDOW_ALPHA, SETTING_LEVEL_MAX));
  kit::DrawRectGraph(x, y, 0, 0, width, height, g_message_window.window_graph, 1, 0);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  const int text_x = state[TEXT_AREA_X], text_y = state[TEXT_AREA_Y];
  // The text picture is shifted by the text-area offset and cut to what still fits the sample.
  kit::DrawRectGraph(x + text_x, y + text_y, 0, 0, width - text_x, height - text_y, g_window_pictures.text.graph, 1, 0);
}

void draw_base() {
  ConfigScreen& screen = g_config_screen;
  // If DrawGraph returns -1, the graph is remade from its image and drawn once more.
  if (kit::DrawGraph(offset_x(), offset_y(), screen.base_graph, 0) != -1) return;
  remake_screen_graph(screen.base_image, screen.base_graph);
  kit::DrawGraph(offset_x(), offset_y(), screen.base_graph, 0);
}

// --- Input ---

bool inside(const ConfigItem& rect, int x, int y) { return x >= rect.x1 && x < rect.x2 && y >= rect.y1 && y < rect.y2; }

void hover_item_under_mouse() {
  ConfigScreen& screen = g_config_screen;
  // Both fields are cleared first, so a pointer over nothing leaves no hover.
  screen.hovered_item = screen.hovered_part = 0;
  const int x = g_system.mouse_x, y = g_system.mouse_y;
  // Items are tried in number order and the first hit wins. An arrow counts only when the pointer
  // is outside the item's own rectangle.
  for (int item = 0; item < CONFIG_ITEM_COUNT; ++item) {
    if (!present(item) || item == SAMPLE_ITEM) continue;
    if (inside(item_at(item), x, y)) {
      screen.hovered_item = item + 1;
    } else if (item_at(item).type == 2 && inside(arrow_rect(item, 1), x, y)) {
      screen.hovered_item = item + 1;
      screen.hovered_part = 1;
    } else if (item_at(item).type == 2 && inside(arrow_rect(item, 2), x, y)) {
      screen.hovered_item = item + 1;
      screen.hovered_part = 2;
    }
    if (screen.hovered_item != 0) return;
  }
}

// Ignores items that are not sliders. config_hit_test calls this each time while the left button
// is held, which makes the knob follow a drag.
void set_slider(int item) {
  const ItemAction* action = action_of(item);
  if (!action || action->kind != Kind::SLIDER) return;
  setting_of(*action, item) = config_slider_value_at_mouse(item, usable_setting(*action, item));
  apply_effect(action->effect);
}

void click_setting(int item) {
  const ItemAction* action = action_of(item);
  if (!action) return;
  if (action->kind == Kind::SLIDER) {
    set_slider(item);
    return;
  }
  // A toggle flips 0 and 1; a choice stores the clicked item's index in its run.
  setting_of(*action, item) = toggles(*action) ? 1 - usable_setting(*action, item) : item - action->first;
  apply_effect(action->effect);
}

void play_looped_effect_test() {
  auto& settings = SettingsBlock();
  // The loop test plays at the loop volume by briefly swapping it into SE_VOLUME and then
  // restoring it.
  const int32_t se_volume = settings[SE_VOLUME];
  settings[SE_VOLUME] = settings[LOOP_SE_VOLUME];
  play_se("LPSE_TEST");
  settings[SE_VOLUME] = se_volume;
}

void click_item(int item) {
  // Items 28, 64, 65 and those from 87 on make their own sound (a voice test, the close sounds, or
  // effect tests), so they get no click.
  if (item < 87 && item != 28 && item != 64 && item != 65) play_system_se(SOUND_CLICK);
  switch (item) {
    case 0:
    case 1:
    case 2:
      RUN_OPERATION(set_screen_mode, item);
      // Input is then ignored for CONFIG_MODE_COOLDOWN frames, which tick_config_cooldown counts
      // down.
      g_config_screen.cooldown = CONFIG_MODE_COOLDOWN;
      return;
    case 28: play_voice("CV_TEST"); return;
    case 30: open_font_panel(); return;
    case 64:
    case 69:
    // Items 64, 69 and 70 close keeping the changes, and 65 closes with cancel.
    case 70: close_config_screen(0); return;
    case 65: close_config_screen(1); return;
    case 66: reset_config_defaults(); return;
    case 67:
      // The screen is closed with its changes kept before the confirm panel opens, so the panel
      // never sits over the config screen.
      close_config_screen(0);
      open_confirm_panel(g_strings.confirm_texts[CONFIRM_TITLE], CONFIRM_KIND_TITLE);
      return;
    case 68:
      close_config_screen(0);
      open_confirm_panel(g_strings.confirm_texts[CONFIRM_EXIT], CONFIRM_KIND_QUIT);
      return;
    case 87: play_se("SE_TEST"); return;
    case 88: play_looped_effect_test(); return;
    default: click_setting(item); return;
  }
}

}  // namespace

void open_config_screen() {
  if (g_words.OverlayMode == OVERLAY_WINDOW_HIDDEN) RUN_OPERATION(show_hidden_window, 0);
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_SCREEN_OPEN);
  show_page_at_once();
  start_transition(1);
  play_system_se(SOUND_OPEN);
  // Any earlier pictures are freed before loading, so opening twice does not keep old handles.
  delete_pictures();
  load_pictures();
  rebuild_config_graphs();
  read_option_variables();
  // The snapshot follows read_option_variables, so a cancel puts the option settings back as read
  // from their variables.
  take_snapshot();
  // With a nonzero arrow width, items 23 to 27 become arrowed sliders even when unplaced; items
  // 29, 71 and 81 become arrowed only when placed.
  if (g_config.slider_arrow_width != 0) {
    for (int item = 23; item <= 27; ++item) g_config_items[item].type = 2;
    for (int item : {29, 71, 81}) {
      if (present(item)) g_config_items[item].type = 2;
    }
  }
  g_config_screen.hovered_item = g_config_screen.hovered_part = 0;
  g_config_screen.cooldown = 0;
  // Entering config overlay mode comes last, after every picture and the snapshot are ready.
  g_words.OverlayMode = OVERLAY_CONFIG;
}

void draw_config_screen() {
  const ConfigScreen& screen = g_config_screen;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  // While the font panel is open only the base sheet and the panel are drawn, and the items are
  // hidden.
  if (g_font_panel.open) {
    kit::DrawGraph(offset_x(), offset_y(), screen.base_graph, 0);
    kit::DrawGraph(offset_x() + g_font_panel.x, offset_y() + g_font_panel.y, g_font_panel.graph, 1);
    return;
  }
  draw_base();
  // The current screen mode's item, 0 to 2, shows as "on".
  if (g_words.ScreenMode >= 0 && g_words.ScreenMode <= 2) draw_config_item(g_words.ScreenMode);
  draw_item_looks(false);
  // The hover is drawn after the non-tint looks and before the knobs, so knobs stay above it; the
  // tint group is drawn after the hover.
  draw_config_item_hover();
  draw_knobs(false);
  draw_item_looks(true);
  draw_knobs(true);
  if (present(SAMPLE_ITEM)) draw_config_sample_window();
}

void config_hit_test() {
  if (g_config_screen.cooldown > 0) return;
  if (g_font_panel.open) {
    font_panel_hit_test();
    return;
  }
  hover_item_under_mouse();
  // Holding the left button over a hovered slider sets it every hit test, which is how dragging
  // works.
  if (g_config_screen.hovered_item != 0 && (g_system.mouse_buttons & 1)) set_slider(g_config_screen.hovered_item - 1);
}

void config_input(int buttons) {
  if (g_config_screen.cooldown > 0) return;
  if (g_font_panel.open) {
    font_panel_input(buttons);
    return;
  }
  // Bit 1, the right button, cancels the whole screen.
  if (buttons & 2) {
    close_config_screen(1);
    return;
  }
  if ((buttons & 1) && g_config_screen.hovered_item != 0) click_item(g_config_screen.hovered_item - 1);
}

void tick_config_cooldown() {
  if (g_config_screen.cooldown > 0) --g_config_screen.cooldown;
}

void close_config_screen(int cancel) {
  // Pictures are freed and the overlay mode cleared before any settings are restored or stored.
  delete_pictures();
  g_words.OverlayMode = OVERLAY_NONE;
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
  if (cancel != 0) {
    play_system_se(SOUND_CANCEL);
    restore_snapshot();
  } else {
    play_system_se(SOUND_ACCEPT);
    // The screen mode is stored only on accept; a cancel has just reverted it.
    platform::write_store_integer(player_values_key(), g_strings.registry_section, "CFG_SCR", g_words.ScreenMode);
  }
  // Written after the snapshot is back, so a cancelled change never reaches
  // the store.
  store_player_values();
  write_option_variables();
  set_typing_speed();
  // When the configuration links the two, the loop volume follows the effect volume.
  if (g_config.link_loop_se_volume != 0) SettingsBlock()[LOOP_SE_VOLUME] = SettingsBlock()[SE_VOLUME];
  stop_voice();
  stop_se();
  // A system data file that cannot be written has said so on stderr; the
  // settings still hold for this run.
  (void)write_save(0);
}

void rebuild_config_graphs() {
  // Each graph is remade from its soft image; the font panel is closed too, since its graph is not
  // rebuilt here.
  for_each_screen_picture([](int& image, int& graph) { remake_screen_graph(image, graph); });
  close_font_panel();
}

void reset_config_defaults() {
  auto& g = SettingsBlock();
  const GameConfig& config = g_config;
  // The font atlas is rebuilt only when some font part differs from its default, since a rebuild
  // is costly compared with a compare.
  if (g_strings.font_name != g_strings.default_font_name || g[BOLD_GLYPHS] != 0 || g[GLYPH_SIZE_CHOICE] != GLYPH_SIZE_NORMAL ||
      g_config.text_font_size != clamp_text_font_size(config.font_size)) {
    g_strings.font_name = g_strings.default_font_name;
    g[BOLD_GLYPHS] = 0;
    g[GLYPH_SIZE_CHOICE] = GLYPH_SIZE_NORMAL;
    g_config.text_font_size = clamp_text_font_size(config.font_size);
    build_font_atlas();
  }
  g[RIGHT_BUTTON_ACTION] = config.default_right_button;
  g[KEEP_VOICE] = config.default_keep_voice;
  g[READ_COLOUR_ON] = config.default_read_colour;
  g[SKIP_AFTER_CHOICE] = config.default_skip_after_choice;
  g[WHEEL_UP_ACTION] = config.default_wheel_up;
  g[KEEP_SOUND_INACTIVE] = config.default_sound_global;
  g[TINT_RED] = config.default_tint_red;
  g[TINT_GREEN] = config.default_tint_green;
  g[TINT_BLUE] = config.default_tint_blue;
  g[AUTO_SPEED] = config.default_auto_speed;
  g[TYPING_SPEED] = config.default_typing_speed;
  g[SKIP_MODE] = config.default_skip_mode;
  // The default volumes fill consecutive words from MASTER_VOLUME onwards.
  std::copy(config.default_volumes.begin(), config.default_volumes.end(), g.begin() + MASTER_VOLUME);
  g[WINDOW_ALPHA] = config.default_window_alpha;
  for (int word : {TYPING_AT_ONCE, SKIP_EFFECTS, LOW_MEMORY, SPARE_TOGGLE}) g[word] = 0;
  // This zeroes BGM_OFF through LOOP_SE_OFF inclusive, then VOICE_SWITCHES up to, but not
  // including, MASTER_VOLUME. The screen mode, game options and TINT_ON are left as they are.
  std::fill(g.begin() + BGM_OFF, g.begin() + LOOP_SE_OFF + 1, 0);
  std::fill(g.begin() + VOICE_SWITCHES, g.begin() + MASTER_VOLUME, 0);
  update_sound_volumes();
}

int config_slider_value_at_mouse(int item, int value) {
  if (!present(item)) return 0;
  const ConfigScreen& screen = g_config_screen;
  // An arrow step applies only when this very item is hovered on an arrow; otherwise the value
  // comes from the pointer's x.
  if (item_at(item).type == 2 && screen.hovered_item == item + 1) {
    if (screen.hovered_part == 1) return std::max(clamped(value) - ARROW_STEP, 0);
    if (screen.hovered_part == 2) return std::min(clamped(value) + ARROW_STEP, SLIDER_MAX);
  }
  const ConfigItem& rect = item_at(item);
  const int half_knob = screen.knob_width / 2;
  const int track = rect.x2 - rect.x1 - screen.knob_width;
  if (g_system.mouse_x < rect.x1 + half_knob) return 0;
  // A track no longer than the knob has only its two ends.
  if (track <= 0 || g_system.mouse_x >= rect.x2 - half_knob) return SLIDER_MAX;
  // The 64-bit product avoids overflow. For a rect from 100 to 400 with a 20-wide knob, half_knob
  // is 10 and track is 280; a pointer at 250 gives 140 × 255 / 280 = 127.
  return clamped(static_cast<int>(int64_t(g_system.mouse_x - rect.x1 - half_knob) * SLIDER_MAX / track));
}

int config_slider_knob_x(int item, int value) {
  const ConfigItem& rect = item_at(item);
  // The value spans the track less the knob. For a 300-wide rect and a 20-wide knob, 255 gives 255
  // × 280 / 256 = 278, so the knob ends at x1 + 298, inside the item.
  return rect.x1 + static_cast<int>(int64_t(clamped(value)) * (rect.x2 - rect.x1 - g_config_screen.knob_width) / 256);
}

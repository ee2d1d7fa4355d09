#include "screens/screen_mode.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "base/report.h"
#include "kit/frame.h"
#include "kit/display_modes.h"
#include "platform/text_store.h"
#include "present/graph_restore.h"
#include "script/banks.h"
#include "screens/system_menus.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

constexpr int ASSUMED_REFRESH_RATE = 60;
// Room below a window of the game's height for its frame and title bar.
constexpr int WINDOW_FRAME_ALLOWANCE = 64;
constexpr int STYLE_CAPTIONED = 0;
constexpr int STYLE_BORDERLESS = 4;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

Size game_size() { return {g_system.game_width, g_system.game_height}; }
Size screen_size() { return {g_system.screen_width, g_system.screen_height}; }
Size desktop_size() { return {g_system.desktop_width, g_system.desktop_height}; }

void set_screen_size(Size size) {
  g_system.screen_width = size.width;
  g_system.screen_height = size.height;
}

void clear_draw_offsets() { g_system.draw_offset_x = g_system.draw_offset_y = 0; }

// The graph mode in 32 bits, else in 16.
bool set_graph_mode(Size size) {
  return kit::SetGraphMode(size.width, size.height, 32, 60) == 0 ||
         kit::SetGraphMode(size.width, size.height, 16, 60) == 0;
}

void store_screen_mode() {
  platform::write_store_integer(player_values_key(), g_strings.registry_section, "CFG_SCR", g_words.ScreenMode);
}

// The taskbar belongs to a desktop this engine does not manage.
void show_taskbar(bool /*show*/) {}

// Window mode has the window menu and never the covering modes' menu bar:
// a bar the pointer left open at the top edge closes.
void show_window_menus() {
  if (g_system_menu.kind == MENU_BAR) close_system_menu();
  build_window_menu(1);
}

// What every successful change ends with.
void finish_switch() {
  if (g_words.ScreenMode == 0) {
    show_window_menus();
  } else {
    build_window_menu(0);
    kit::SetMouseDispFlag(1);
  }
  restore_graphics(1);
  query_refresh_rate();
  store_screen_mode();
}

// The game picture widened (desktop wider than the game) or heightened to
// the desktop's aspect, when the two aspects differ by 5 hundredths or more.
struct Letterboxed {
  Size size;
  bool heightened = false;
};

Letterboxed letterboxed_game_size() {
  const Size game = game_size();
  Letterboxed result{game, false};
  if (g_system.desktop_width <= 0 || g_system.desktop_height <= 0) return result;
  const double desktop_aspect = double(g_system.desktop_width) / g_system.desktop_height;
  const double game_aspect = double(game.width) / game.height;
  if (abs_int(static_cast<int>((desktop_aspect - game_aspect) * 100)) < 5) return result;
  if (desktop_aspect > game_aspect) {
    result.size.width = static_cast<int>(game.width * desktop_aspect / game_aspect + 0.5);
  } else {
    result.size.height = static_cast<int>(game.height * game_aspect / desktop_aspect + 0.5);
    result.heightened = true;
  }
  return result;
}

void leave_exclusive_full_screen() {
  if (kit::ChangeWindowMode(1) != 0) {
    set_graph_mode(desktop_size());
    kit::ChangeWindowMode(1);
    set_graph_mode(game_size());
  }
  if (screen_size() != game_size()) {
    set_screen_size(game_size());
    clear_draw_offsets();
    set_graph_mode(game_size());
  }
}

void leave_stretched_mode(int new_mode) {
  show_taskbar(true);
  if (screen_size() != game_size()) {
    set_graph_mode(game_size());
    set_screen_size(game_size());
  }
  clear_draw_offsets();
  g_words.WindowScaleRate = 1.0;
  const int work_area_height = kit::GetWorkAreaHeight();
  const int needed = g_system.game_height + WINDOW_FRAME_ALLOWANCE;
  if (new_mode == 0 && work_area_height < needed) g_words.WindowScaleRate = double(work_area_height) / needed;
  kit::SetWindowSizeExtendRate(g_words.WindowScaleRate, -1.0);
}

bool enter_window_mode() {
  g_words.ScreenMode = 0;
  finish_switch();
  return true;
}

bool enter_stretched_mode() {
  clear_draw_offsets();
  const Letterboxed letterboxed = letterboxed_game_size();
  set_screen_size(letterboxed.size);
  g_system.draw_offset_x = (letterboxed.size.width - g_system.game_width) / 2;
  g_system.draw_offset_y = (letterboxed.size.height - g_system.game_height) / 2;
  if (!set_graph_mode(letterboxed.size)) {
    print_report("the screen cannot take a %dx%d picture; the screen mode stays", letterboxed.size.width,
                 letterboxed.size.height);
    set_screen_size(game_size());
    clear_draw_offsets();
    return false;
  }
  build_window_menu(0);
  kit::SetMouseDispFlag(1);
  g_words.ScreenMode = 2;
  restore_graphics(1);
  g_words.WindowScaleRate = letterboxed.heightened ? double(g_system.desktop_height) / g_system.screen_height
                                                   : double(g_system.desktop_width) / g_system.screen_width;
  kit::SetWindowSizeExtendRate(g_words.WindowScaleRate, -1.0);
  // The frame goes first: a place given while the window still has it
  // would put the inside off the desktop by the frame's size.
  kit::SetWindowStyleMode(STYLE_BORDERLESS);
  kit::SetWindowPosition(0, 0);
  query_refresh_rate();
  show_taskbar(false);
  store_screen_mode();
  return true;
}

// The display mode to pick for a needed size: exactly that size in 32 bits,
// else in 16, else the smallest mode that holds it and is less than twice
// its size (each candidate narrows the limits to its own size).
bool choose_display_mode(Size needed, Size* chosen) {
  std::vector<kit::DisplayMode> modes;
  kit::DisplayMode mode;
  while (static_cast<int>(modes.size()) < kit::MAX_DISPLAY_MODES &&
         kit::EnumDisplaySettingsA(nullptr, static_cast<int>(modes.size()), &mode)) {
    modes.push_back(mode);
  }
  for (int bits : {32, 16}) {
    for (const kit::DisplayMode& m : modes) {
      if (m.width == needed.width && m.height == needed.height && m.bits_per_pixel == bits) {
        *chosen = needed;
        return true;
      }
    }
  }
  Size limit{needed.width * 2, needed.height * 2};
  bool found = false;
  for (const kit::DisplayMode& m : modes) {
    if (m.width >= needed.width && m.height >= needed.height && m.width < limit.width && m.height < limit.height) {
      limit = {m.width, m.height};
      *chosen = limit;
      found = true;
    }
  }
  return found;
}

bool wanted_display_size(Size* wanted) {
  if (g_config.fixed_fullscreen_width != 0) {
    *wanted = {g_config.fixed_fullscreen_width, g_config.fixed_fullscreen_height};
    return true;
  }
  if (game_size() == Size{800, 600}) {
    *wanted = game_size();
    return true;
  }
  return choose_display_mode(letterboxed_game_size().size, wanted);
}

bool fall_back_to_window(Size wanted) {
  print_report("the display cannot show %dx%d in full screen; playing in a window", wanted.width, wanted.height);
  set_graph_mode(game_size());
  kit::ChangeWindowMode(1);
  set_screen_size(game_size());
  clear_draw_offsets();
  g_words.ScreenMode = 0;
  restore_graphics(1);
  show_window_menus();
  query_refresh_rate();
  store_screen_mode();
  return false;
}

// Leaves the window for full screen at the wanted size; false when the
// display refuses (the engine then stands in a window again).
bool change_to_full_screen(Size wanted) {
  if (kit::ChangeWindowMode(0) == 0) {
    if (set_graph_mode(wanted)) return true;
    set_graph_mode(game_size());
    kit::ChangeWindowMode(1);
    return false;
  }
  kit::ChangeWindowMode(1);
  if (desktop_size() != wanted && !set_graph_mode(wanted)) return false;
  return kit::ChangeWindowMode(0) == 0;
}

bool enter_full_screen(int mode, Size wanted) {
  if (!change_to_full_screen(wanted)) return fall_back_to_window(wanted);
  set_screen_size(wanted);
  build_window_menu(0);
  kit::SetMouseDispFlag(1);
  g_words.ScreenMode = mode;
  restore_graphics(1);
  g_system.draw_offset_x = wanted.width > g_system.game_width ? (wanted.width - g_system.game_width) / 2 : 0;
  g_system.draw_offset_y = wanted.height > g_system.game_height ? (wanted.height - g_system.game_height) / 2 : 0;
  query_refresh_rate();
  store_screen_mode();
  return true;
}

}  // namespace

bool set_screen_mode(int mode) {
  if (mode < 0 || mode > 3) return false;
  if (mode == g_words.ScreenMode) return true;
  if ((mode == 1 || mode == 2) && desktop_size() == game_size()) mode = 3;
  const int current = g_words.ScreenMode;
  // The display mode is found before anything changes: when none suits,
  // the current mode (the stretched one too) stays exactly as it is.
  Size wanted;
  const bool full_screen = mode == 1 || mode == 3;
  if (full_screen && !wanted_display_size(&wanted)) {
    print_report("no display mode suits full screen; the screen mode stays");
    return false;
  }
  if (mode == 0) kit::SetWindowStyleMode(STYLE_CAPTIONED);
  if ((current == 1 || current == 3) && (mode == 0 || mode == 2)) leave_exclusive_full_screen();
  if (current == 2) leave_stretched_mode(mode);
  switch (mode) {
    case 0: return enter_window_mode();
    case 2: return enter_stretched_mode();
    default: return enter_full_screen(mode, wanted);
  }
}

// The one value without a positive counterpart gives the largest int.
int abs_int(int value) { return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value); }

void query_refresh_rate() { GameState()[REFRESH_RATE] = kit::GetRefreshRate(); }

int game_refresh_rate() {
  const int refresh = GameState()[REFRESH_RATE];
  return refresh > 0 ? refresh : ASSUMED_REFRESH_RATE;
}

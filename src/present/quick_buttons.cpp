/*
 * Loads, hit-tests, draws and runs the quick buttons of the message window, and shows the panic
 * picture that one of them opens. Each button id from 1 to QUICK_BUTTON_COUNT loads up to three
 * pictures, lettered A to C, without the cache, so the buttons own their images and can make
 * graphs from them again. update_quick_button_hover works out every button's state again from the
 * skip and auto words and the mouse, and set_skip_flag and set_auto_speed call it whenever those
 * words change. click_quick_button acts on the button the last hover update found, so that update
 * has to run before a click is handled.
 */
#include "present/quick_buttons.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/frame.h"
#include "kit/picture.h"
#include "present/compositor.h"
#include "present/layer_common.h"
#include "present/message_window.h"
#include "present/picture_cache.h"
#include "present/sound.h"
#include "present/text_area_words.h"
#include "present/text_engine.h"
#include "screens/confirm_panel.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "screens/backlog.h"
#include "screens/dictionary.h"
#include "screens/config_screen.h"
#include "screens/save_screen.h"
#include "screens/system_menus.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

QuickButtons g_quick_buttons;
PanicPicture g_panic_picture;

namespace {

constexpr int HOVER_GROWTH = 10;
constexpr int HOVER_SHRINK = 5;
constexpr const char* PICTURE_LETTERS = "ABC";
constexpr const char* PANIC_PICTURE_FILE = "PANIC.BMP";

enum QuickButtonId : int {
  BUTTON_SKIP = 1,
  BUTTON_HIDE_WINDOW = 2,
  BUTTON_BACKLOG = 3,
  BUTTON_AUTO = 4,
  BUTTON_QUICK_SAVE = 5,
  BUTTON_QUICK_LOAD = 6,
  BUTTON_SAVE = 7,
  BUTTON_LOAD = 8,
  BUTTON_CONFIG = 9,
  BUTTON_VOICE_REPLAY = 10,
  BUTTON_DICTIONARY = 11,
  BUTTON_DICTIONARY_TOO = 12,
  BUTTON_QUIT = 13,
  BUTTON_QUIT_LAST = 15,
  BUTTON_PANIC = 16,
};

// Ids count from 1, so id 1 is element 0, and callers pass ids from 1 to QUICK_BUTTON_COUNT.
QuickButton& button(int id) { return g_quick_buttons.buttons[static_cast<size_t>(id - 1)]; }

bool exists(const QuickButton& b) { return b.state != QUICK_BUTTON_ABSENT; }

// The top-left of a button on the game screen, without the drawing offset.
int64_t button_x(int id) {
  // Unless quick_buttons_absolute is set, the configured place is an offset from the window's
  // place in WINDOW_X and WINDOW_Y. For example, config x 20 with the window at x 100 gives 120.
  const int64_t x = g_config.quick_button_x[static_cast<size_t>(id - 1)];
  return g_config.quick_buttons_absolute != 0 ? x : x + GameState()[WINDOW_X];
}

int64_t button_y(int id) {
  const int64_t y = g_config.quick_button_y[static_cast<size_t>(id - 1)];
  return g_config.quick_buttons_absolute != 0 ? y : y + GameState()[WINDOW_Y];
}

void free_button(QuickButton& b) {
  for (size_t i = 0; i < b.images.size(); ++i) {
    if (b.images[i] != -1) kit::DeleteSoftImage(b.images[i]);
    release_graph(b.graphs[i]);
  }
  b = QuickButton{};
}

void make_button_graphs(QuickButton& b) {
  for (size_t i = 0; i < b.images.size(); ++i) {
    b.graphs[i] = b.images[i] == -1 ? -1 : kit::CreateGraphFromSoftImage(b.images[i]);
  }
}

// Freeing first means that reloading a button deletes its old images.
void load_button(int id) {
  QuickButton& b = button(id);
  free_button(b);
  char name[16];
  for (size_t i = 0; i < b.images.size(); ++i) {
    // Button 5, for example, asks for SYS_QB05A, SYS_QB05B and SYS_QB05C.
    std::snprintf(name, sizeof name, "SYS_QB%02d%c", id, PICTURE_LETTERS[i]);
    b.images[i] = load_picture_uncached(name);
  }
  // Without its A picture a button stays absent: it is never hit or drawn, and any B or C image it
  // loaded waits, without a graph, for the next free_button.
  if (b.images[0] == -1) return;
  // The hit rectangle takes the size of the A picture.
  kit::GetSoftImageSize(b.images[0], &b.width, &b.height);
  b.state = QUICK_BUTTON_NORMAL;
  make_button_graphs(b);
}

bool in_button_modes() { return g_words.GameMode == GAME_PLAY || g_words.GameMode == GAME_TEXT_CHOICE; }

// Buttons are tested in id order and the first whose rectangle holds the mouse wins, so where
// buttons overlap the lower id takes the hover. The right and bottom edges lie outside.
int hit_button() {
  if (!in_button_modes() || g_words.BlockingEffect != 0) return 0;
  const int64_t mouse_x = g_system.mouse_x;
  const int64_t mouse_y = g_system.mouse_y;
  for (int id = 1; id <= QUICK_BUTTON_COUNT; ++id) {
    const QuickButton& b = button(id);
    if (!exists(b)) continue;
    const int64_t x = button_x(id);
    const int64_t y = button_y(id);
    if (mouse_x >= x && mouse_x < x + b.width && mouse_y >= y && mouse_y < y + b.height) return id;
  }
  return 0;
}

// Whether the save lock, the read state and a forced auto speed let the
// button be pointed at. Saving is refused from lock 1 on, loading from 2.
bool hover_allowed(int id) {
  // A forced auto speed lets no button be pointed at.
  if (GameState()[FORCED_AUTO_SPEED] != 0) return false;
  switch (id) {
    // In read-text skip mode, the skip button can be pointed at only on a line already read.
    case BUTTON_SKIP: return SettingsBlock()[SKIP_MODE] != SKIP_READ_TEXT || GameState()[LINE_READ] != 0;
    case BUTTON_QUICK_SAVE:
    case BUTTON_SAVE: return quick_save_allowed();
    case BUTTON_QUICK_LOAD:
    case BUTTON_LOAD: return quick_load_allowed();
    default: return true;
  }
}

void set_active_unless_absent(int id, bool active) {
  // Only a true value changes the state; false leaves it as update_quick_button_hover reset it.
  if (active && exists(button(id))) button(id).state = QUICK_BUTTON_ACTIVE;
}

// The graph a button shows now; a missing B or C picture shows A.
int state_graph(const QuickButton& b) {
  // The state's value is the index of its graph, so a state whose picture is missing falls back to
  // graph 0.
  const int graph = b.graphs[static_cast<size_t>(b.state)];
  return graph != -1 ? graph : b.graphs[0];
}

void step_hover(QuickButton& b, bool hovered) {
  const int max = g_config.quick_button_hover_max;
  if (max == 0) return;
  // Hover is an extra size in percent. It grows by 10 for each frame the button is hovered and
  // shrinks by 5 otherwise, kept between 0 and the configured maximum. A maximum of 0 freezes it.
  b.hover = hovered ? std::min(b.hover + HOVER_GROWTH, max) : std::max(b.hover - HOVER_SHRINK, 0);
}

void draw_button(int id) {
  QuickButton& b = button(id);
  const int64_t x = int64_t{g_system.draw_offset_x} + button_x(id);
  const int64_t y = int64_t{g_system.draw_offset_y} + button_y(id);
  const int graph = state_graph(b);
  if (b.hover == 0) {
    kit::DrawGraph(clamp_position(x), clamp_position(y), graph, 1);
    return;
  }
  const int64_t centre_x = x + b.width / 2;
  const int64_t centre_y = y + b.height / 2;
  // For example, a width of 80 at hover 20 gives a half width of 48, so the button is drawn 96
  // wide around its centre.
  const int64_t half_width = int64_t{b.width} * (b.hover + 100) / 200;
  const int64_t half_height = int64_t{b.height} * (b.hover + 100) / 200;
  kit::DrawExtendGraph(clamp_position(centre_x - half_width), clamp_position(centre_y - half_height),
                       clamp_position(centre_x + half_width), clamp_position(centre_y + half_height), graph, 1);
}

// --- Actions ------------------------------------------------------------------

bool line_read() { return GameState()[LINE_READ] != 0; }

void toggle_skip() {
  // Skip and auto exclude each other, so auto is stopped first.
  set_auto_speed(0);
  RUN_OPERATION(play_system_se, 1);
  int skip = g_words.SkipFlag;
  int& armed = g_words.SkipArmed;
  switch (SettingsBlock()[SKIP_MODE]) {
    case SKIP_READ_TEXT:
      // Read-text mode toggles skip only on a read line and turns it off on an unread one.
      // Resuming mode toggles the armed word instead on an unread line. All-text mode always
      // toggles skip.
      skip = line_read() ? !skip : 0;
      armed = 0;
      break;
    case SKIP_RESUMING:
      if (line_read()) {
        skip = !skip;
        armed = skip;
      } else {
        armed = !armed;
        skip = 0;
      }
      break;
    case SKIP_ALL_TEXT:
      skip = !skip;
      armed = 0;
      break;
    default:
      break;
  }
  // set_skip_flag updates the buttons only when the word changes, and turning skip on also stops
  // the voice.
  set_skip_flag(skip);
  if (skip != 0) RUN_OPERATION(stop_voice);
}

void hide_window() {
  // Only a window whose WINDOW_SHOWN word is 1 can be hidden.
  if (GameState()[WINDOW_SHOWN] != 1) return;
  RUN_OPERATION(start_window_hide, 1000);
  g_words.OverlayMode = OVERLAY_WINDOW_HIDDEN;
  refresh_window_menu_enable();
}

void toggle_auto() {
  RUN_OPERATION(play_system_se, 1);
  g_words.SkipArmed = 0;
  set_skip_flag(0);
  if (g_words.AutoSpeed == 0) {
    // With the AUTO_SPEED setting at the top level the speed is 1, and at level 0 it is
    // SETTING_LEVEL_MAX / 16 + 1, so a higher setting gives a smaller number.
    set_auto_speed((SETTING_LEVEL_MAX - setting_within(AUTO_SPEED, SETTING_LEVEL_MAX)) / 16 + 1);
    if (g_words.TextState != 0) RUN_OPERATION(auto_wait_frames, 10);
    return;
  }
  // Turning auto off clears its counter as well as the speed.
  g_words.AutoCounter = 0;
  set_auto_speed(0);
  if (g_text.TypingState == 1) g_text.TypingState = 2;
}

void quick_save_with_notice() {
  if (!quick_save_allowed()) return;
  RUN_OPERATION(show_page_at_once);
  // The notice opens only when quick_save returns 1.
  if (RUN_OPERATION(quick_save) == 1) {
    RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_SAVED], CONFIRM_KIND_SAVED_NOTICE);
  }
}

void quick_load_unless_locked() {
  if (!quick_load_allowed()) return;
  RUN_OPERATION(show_page_at_once);
  RUN_OPERATION(quick_load);
}

void open_load_screen() {
  RUN_OPERATION(show_page_at_once);
  // The load screen opens up to the lock level that forbids only saving. The save button, which
  // passes 1, needs SAVE_LOCK_NONE.
  if (GameState()[SAVE_LOCK] <= SAVE_LOCK_NO_SAVING) RUN_OPERATION(open_save_load_screen, 0);
}

void ask_to_quit() {
  if (GameState()[PLAY_STATE] == PLAY_RECOLLECTION) {
    RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_KAISO], CONFIRM_KIND_END_RECOLLECTION);
  } else {
    RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_EXIT], CONFIRM_KIND_QUIT);
  }
}

// "PANIC.BMP" of the game folder over everything, sound muted, until a
// click. Without the file the button does nothing.
void show_panic_picture() {
  RUN_OPERATION(show_page_at_once);
  // The kit resolves the name in the game folder, letter case ignored.
  const int graph = kit::LoadGraph(PANIC_PICTURE_FILE);
  // A missing file leaves the overlay mode and any current panic graph as they were.
  if (graph == -1) return;
  // An earlier panic graph is released before the new one is kept.
  release_graph(g_panic_picture.graph);
  g_panic_picture.graph = graph;
  g_words.OverlayMode = OVERLAY_PANIC;
  RUN_OPERATION(update_sound_volumes);
  refresh_window_menu_enable();
}

void run_action(int id) {
  switch (id) {
    case BUTTON_SKIP: toggle_skip(); break;
    case BUTTON_HIDE_WINDOW: hide_window(); break;
    case BUTTON_BACKLOG:
      RUN_OPERATION(show_page_at_once);
      RUN_OPERATION(open_backlog);
      break;
    case BUTTON_AUTO: toggle_auto(); break;
    case BUTTON_QUICK_SAVE: quick_save_with_notice(); break;
    case BUTTON_QUICK_LOAD: quick_load_unless_locked(); break;
    case BUTTON_SAVE:
      if (GameState()[SAVE_LOCK] == SAVE_LOCK_NONE) RUN_OPERATION(open_save_load_screen, 1);
      break;
    case BUTTON_LOAD: open_load_screen(); break;
    case BUTTON_CONFIG:
      if (GameState()[SAVE_LOCK] <= SAVE_LOCK_NO_SAVING_OR_LOADING) RUN_OPERATION(open_config_screen);
      break;
    case BUTTON_VOICE_REPLAY: RUN_OPERATION(play_voice, g_strings.last_voice_name); break;
    case BUTTON_DICTIONARY:
    // Both dictionary ids open the same screen.
    case BUTTON_DICTIONARY_TOO: RUN_OPERATION(open_dictionary); break;
    case BUTTON_PANIC: show_panic_picture(); break;
    default:
      // Ids 13 to 15 all ask to quit, and that question depends on whether a recollection is
      // playing.
      if (id >= BUTTON_QUIT && id <= BUTTON_QUIT_LAST) ask_to_quit();
      break;
  }
}

// Runs as a registered state reset: every button's images and graphs and the panic graph are freed
// before the structures go back to their defaults.
void reset_quick_buttons() {
  for (QuickButton& b : g_quick_buttons.buttons) free_button(b);
  release_graph(g_panic_picture.graph);
  g_quick_buttons = QuickButtons{};
  g_panic_picture = PanicPicture{};
}

const bool quick_buttons_registered = register_state_reset(reset_quick_buttons);

}  // namespace

void load_quick_buttons() {
  for (int id = 1; id <= QUICK_BUTTON_COUNT; ++id) load_button(id);
}

// The images are kept, so only the graphs are made again, and a missing image gives a graph of -1.
void rebuild_quick_button_graphs() {
  for (QuickButton& b : g_quick_buttons.buttons) make_button_graphs(b);
}

void update_quick_button_hover() {
  // From OVERLAY_HISTORY_REPLAY on, the button states are left untouched.
  if (g_words.OverlayMode >= OVERLAY_HISTORY_REPLAY) return;
  for (QuickButton& b : g_quick_buttons.buttons) {
    // Only the hovered and active states are reset, so an absent button stays absent.
    if (b.state == QUICK_BUTTON_HOVERED || b.state == QUICK_BUTTON_ACTIVE) b.state = QUICK_BUTTON_NORMAL;
  }
  set_active_unless_absent(BUTTON_SKIP, g_words.SkipFlag != 0 || g_words.SkipArmed != 0);
  set_active_unless_absent(BUTTON_AUTO, g_words.AutoSpeed != 0);
  int hovered = hit_button();
  // A button that hover_allowed refuses counts as no hover, so clicking it does nothing.
  if (hovered != 0 && !hover_allowed(hovered)) hovered = 0;
  g_quick_buttons.hovered = hovered;
  // The button under the mouse shows hovered even when it is also active.
  if (hovered != 0) button(hovered).state = QUICK_BUTTON_HOVERED;
}

void set_skip_flag(int flag) {
  if (g_words.SkipFlag == flag) return;
  g_words.SkipFlag = flag;
  update_quick_button_hover();
}

void set_auto_speed(int speed) {
  if (g_words.AutoSpeed == speed) return;
  g_words.AutoSpeed = speed;
  update_quick_button_hover();
}

// set_auto_speed updates only on a change, so the closing call covers the case where only the
// armed word changed.
void end_auto_and_armed_skip() {
  g_words.SkipArmed = 0;
  set_auto_speed(0);
  update_quick_button_hover();
}

void draw_quick_buttons() {
  for (int id = 1; id <= QUICK_BUTTON_COUNT; ++id) {
    QuickButton& b = button(id);
    if (!exists(b)) continue;
    // Hover steps once for each drawn frame, so the zoom grows at the frame rate.
    step_hover(b, g_quick_buttons.hovered == id);
    draw_button(id);
  }
}

bool click_quick_button(int buttons) {
  if ((buttons & kit::MOUSE_INPUT_LEFT) == 0) return false;
  // Only in play or text choice, with the window shown and no blocking effect of 1, does a click
  // reach a button.
  if (!in_button_modes() || g_words.BlockingEffect == 1 || GameState()[WINDOW_SHOWN] != 1) return false;
  const int id = g_quick_buttons.hovered;
  if (id == 0) return false;
  QuickButton& b = button(id);
  // The active picture, if the button has one, shows at the click until the state is worked out
  // again after the action.
  if (b.images[QUICK_BUTTON_ACTIVE] != -1) b.state = QUICK_BUTTON_ACTIVE;
  run_quick_button_action(id);
  return true;
}

void run_quick_button_action(int id) {
  // Nothing acts behind an open screen or a playing movie: a notice or a
  // screen opened under the movie would take the clicks that skip it.
  if (g_words.OverlayMode != OVERLAY_NONE || g_compositor.movie_graph != -1) return;
  // This range is wider than the one click_quick_button allows, for callers that run an action
  // directly.
  if (g_words.GameMode < GAME_PLAY || g_words.GameMode > GAME_CS_SCREEN) return;
  run_action(id);
  // The hover is cleared so that the update finds it afresh from the mouse.
  g_quick_buttons.hovered = 0;
  update_quick_button_hover();
}

void show_hidden_window(int ms) {
  RUN_OPERATION(start_window_show, ms);
  // The mode is cleared at once while the window shows itself over ms.
  g_words.OverlayMode = OVERLAY_NONE;
  refresh_window_menu_enable();
}

void rebuild_panic_picture_graph() {
  // Only a panic picture on screen has a graph to remake, and a file that has gone leaves it at
  // -1.
  if (g_words.OverlayMode != OVERLAY_PANIC) return;
  // The graph died with every other; the picture is read again from its file.
  g_panic_picture.graph = kit::LoadGraph(PANIC_PICTURE_FILE);
}

void close_panic_picture() {
  g_words.OverlayMode = OVERLAY_NONE;
  // Clearing the mode before update_sound_volumes keeps the order of the opening, which set the
  // mode first.
  RUN_OPERATION(update_sound_volumes);
  kit::DeleteGraph(g_panic_picture.graph);
  g_panic_picture.graph = -1;  // freed: the next panic picture makes its own
  refresh_window_menu_enable();
}

/*
 * Polls the platform kit once a frame and turns what changed into calls to the handlers declared
 * in the header, stopping at the first handler that consumes an event. poll_input checks, in
 * order, a dropped file, the window focus, the window menu, the window scale, the pointer, the
 * buttons, the wheel and the keys. The pointer, buttons and wheel are stored in g_system before
 * the handlers read them. Key changes are found by comparing two tables in g_input_routing that
 * swap at each poll. Each handler routes by precedence: confirmation panel, blocking effect,
 * overlay screen, then game mode. Escape and Enter reach the mouse-down handler as right and left
 * clicks.
 */
#include "present/choices.h"
#include "present/message_window.h"
#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "screens/gallery.h"
#include "script/state_words.h"
#include "shell/game_frame.h"
#include "shell/input_routing.h"

#include <chrono>
#include <string>
#include <thread>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/movie.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/compositor.h"
#include "present/transitions.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/backlog.h"
#include "screens/credit_roll.h"
#include "screens/history_replay.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/config.h"
#include "shell/media_files.h"
#include "present/sound.h"
#include "screens/screen_mode.h"
#include "shell/return_to_play.h"
#include "shell/state.h"
#include "screens/save_screen.h"
#include "screens/system_menus.h"

// Both key tables start all zero, so a key already held at the first poll differs from the table
// and is handled as going down.
InputRoutingWords g_input_routing;

namespace {

void reset_input_routing() { g_input_routing = InputRoutingWords{}; }

// The initialiser hands reset_input_routing to register_state_reset during static initialisation;
// the bool itself is not read.
const bool input_routing_registered = register_state_reset(reset_input_routing);

constexpr int BUTTON_LEFT = kit::MOUSE_INPUT_LEFT;
constexpr int BUTTON_RIGHT = kit::MOUSE_INPUT_RIGHT;
constexpr int DROPPED_PATH_BUFFER = 1024;

int play_state() { return GameState()[PLAY_STATE]; }

std::string cp932(std::string_view utf8) { return platform::utf8_to_cp932(utf8); }

// --- Poll steps -------------------------------------------------------------

// The file's name without folder and extension.
// Dropped paths are file-system paths, whose only separator is '/'; a '\'
// byte there may be the second byte of a Shift-JIS character.
std::string script_name_of_path(const std::string& path) {
  // Only the last '/' separates folders, and only the last '.' starts the extension:
  // "scenario/ep1.txt" gives "ep1", "a.b.txt" gives "a.b", and "ep1" stays "ep1".
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// A script file dropped on the window: the game jumps to that script.
void take_dropped_file() {
  char path[DROPPED_PATH_BUFFER] = {};
  // The drop info is cleared below whether or not a path was read, so a failed read does not leave
  // the drop pending.
  if (kit::GetDragFilePath(path) != -1) {
    // The current scene and any credit roll are released, and the call stack and block depth are
    // set to zero, so the jump below starts the named script at top level in play mode.
    note_scene_replaced();
    release_credit_roll();
    RUN_OPERATION(return_to_script_mode);
    g_words.GameMode = GAME_PLAY;
    g_script.call_stack.depth = 0;
    g_interpreter.BlockDepth = 0;
    RUN_OPERATION(jump_to_script_label, script_name_of_path(path), 0);
  }
  kit::DragFileInfoClear();
}

// The window menu's captions in CP932, converted once rather than every frame.
struct MenuCaptions {
  // The kit finds menu items by their caption bytes, so the captions are held in the same CP932
  // encoding the items were added with.
  std::string save = cp932("セーブ");
  std::string load = cp932("ロード");
  std::string settings = cp932("設定");
  std::string quit = cp932("終了");
  std::string quit_game = cp932("ゲーム終了");
  std::string end_recollection = cp932("回想終了");
  std::string to_title = cp932("タイトルへ戻る");
  std::string standard_size = cp932("標準サイズ");
  std::string maximise = cp932("最大化");
};

const MenuCaptions& menu_captions() {
  // Built once on the first call; later calls return the same object.
  static const MenuCaptions captions;
  return captions;
}

// An item chosen acts only when its rule allows it now: its greying may be
// a frame behind a script that changed S0 or S1.
bool menu_chosen(const std::string& caption) {
  // Both tests must pass: a selection reported by the kit is ignored while window_menu_allows
  // refuses the caption.
  return kit::CheckMenuItemSelect_Name(caption.c_str()) == 1 && window_menu_allows(caption);
}

void add_standard_size_item() {
  // The flag keeps a second "standard size" item from being added; it is cleared again when that
  // item is chosen and deleted.
  if (g_input_routing.StandardSizeItemAdded != 0) return;
  kit::AddMenuItem_Name(nullptr, menu_captions().standard_size.c_str());
  g_input_routing.StandardSizeItemAdded = 1;
}

// Returns true when a window-menu item consumed the frame.
bool poll_window_menu() {
  const MenuCaptions& menu = menu_captions();
  // The items are checked in this order and the first chosen one consumes the frame.
  if (menu_chosen(menu.save)) {
    RUN_OPERATION(open_save_load_screen, 1);
    return true;
  }
  if (menu_chosen(menu.load)) {
    RUN_OPERATION(open_save_load_screen, 0);
    // With no buttons recorded, the next poll compares against none held, so a button still held
    // then counts as going down.
    g_system.mouse_buttons = 0;
    return true;
  }
  if (menu_chosen(menu.settings)) {
    RUN_OPERATION(open_config_screen);
    return true;
  }
  if (menu_chosen(menu.quit) || menu_chosen(menu.quit_game)) {
    RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_EXIT], CONFIRM_KIND_QUIT);
    return true;
  }
  if (menu_chosen(menu.end_recollection)) {
    RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_KAISO], CONFIRM_KIND_END_RECOLLECTION);
    return true;
  }
  if (menu_chosen(menu.to_title)) {
    RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_TITLE], CONFIRM_KIND_TITLE);
    return true;
  }
  // This item does not return true: after the window returns to scale 1.0 the rest of the frame's
  // input is still polled.
  if (menu_chosen(menu.standard_size)) {
    kit::DeleteMenuItem_Name(menu.standard_size.c_str());
    g_words.WindowScaleRate = 1.0;
    g_input_routing.StandardSizeItemAdded = 0;
    kit::SetWindowSizeExtendRate(1.0, -1.0);
  }
  if (menu_chosen(menu.maximise)) {
    RUN_OPERATION(set_screen_mode, 2);
    return true;
  }
  return false;
}

void poll_window_scale() {
  double rate = 1.0;
  double unused = 1.0;
  kit::GetWindowSizeExtendRate(&rate, &unused);
  // Nothing happens while the kit's rate still equals the one last accepted.
  if (rate == g_words.WindowScaleRate) return;
  const auto force_back = [] { kit::SetWindowSizeExtendRate(g_words.WindowScaleRate, -1.0); };
  const auto accept = [rate] {
    if (rate != 1.0) add_standard_size_item();
    g_words.WindowScaleRate = rate;
  };
  // Mode 0 accepts any size, mode 1 always restores the accepted rate, mode 2 accepts only growth;
  // rate 0.5 in mode 2 is forced back, 1.5 is accepted and adds the standard-size item. Any other
  // mode leaves the mismatch, which is seen again on every poll.
  switch (g_config.window_resize_mode) {
    case 0:
      accept();
      break;
    case 1:
      force_back();
      break;
    case 2:
      if (rate < 1.0) {
        force_back();
      } else {
        accept();
      }
      break;
    default:
      break;
  }
}

void poll_mouse_position() {
  int raw_x = 0;
  int raw_y = 0;
  kit::GetMousePoint(&raw_x, &raw_y);
  g_system.raw_mouse_x = raw_x;
  g_system.raw_mouse_y = raw_y;
  // The kit's pointer is on the back buffer; subtracting the draw offsets gives game coordinates,
  // e.g. raw x 420 with offset 100 is game x 320. In the bars left of or above the picture the
  // result is negative.
  const int x = raw_x - g_system.draw_offset_x;
  const int y = raw_y - g_system.draw_offset_y;
  // Hover is worked out again only when the game coordinates change.
  if (x == g_system.mouse_x && y == g_system.mouse_y) return;
  g_system.mouse_x = x;
  g_system.mouse_y = y;
  on_mouse_move();
}

bool poll_buttons() {
  const int buttons = kit::GetMouseInput();
  // The raw button bits go into the game state on every poll, also when nothing changed.
  GameState()[MOUSE_BUTTONS] = buttons;
  const int previous = g_system.mouse_buttons;
  g_system.mouse_buttons = buttons;
  if (buttons == previous) return false;
  // Edges from the bits: previous 0b01 and now 0b10 give went_down 0b10 and went_up 0b01. Presses
  // are handled first; when one is consumed, a release in the same poll is not passed on, though
  // the new bits are already stored.
  const int went_down = buttons & ~previous;
  if (went_down != 0 && on_mouse_down(went_down)) return true;
  const int went_up = previous & ~buttons;
  return went_up != 0 && on_mouse_up(went_up);
}

bool poll_keys() {
  InputRoutingWords& words = g_input_routing;
  // Flipping the index makes the table filled two polls ago the one to overwrite, while the last
  // poll's table becomes "before".
  words.KeyBufferIndex = 1 - words.KeyBufferIndex;
  auto& now = words.KeyStateBuffers[words.KeyBufferIndex];
  const auto& before = words.KeyStateBuffers[1 - words.KeyBufferIndex];
  kit::GetHitKeyStateAll(reinterpret_cast<char*>(now.data()));
  g_system.shift_down = now[kit::KEY_LSHIFT] || now[kit::KEY_RSHIFT] ? 1 : 0;
  g_system.ctrl_down = now[kit::KEY_LCONTROL] || now[kit::KEY_RCONTROL] ? 1 : 0;
  // Keys are scanned by ascending code and the first consumed change ends the scan; later changes
  // in this poll are already stored, so they are not handled unless they change again.
  for (int key = 0; key < KEY_TABLE_SIZE; ++key) {
    if (now[key] == before[key]) continue;
    const bool consumed = now[key] ? on_key_down(key) : on_key_up(key);
    if (consumed) return true;
  }
  return false;
}

// Ctrl skips while it is held, and a window without the focus sees no key
// go up: Ctrl counts as let go when the focus goes, so skipping does not run
// on in the background, and a Ctrl still held when the focus comes back
// starts it again.
void let_go_of_ctrl() {
  // Clearing both Ctrl entries in the latest table makes the next poll, which compares against
  // this table, see a Ctrl still held as going down again.
  if (g_system.ctrl_down == 0) return;
  auto& last = g_input_routing.KeyStateBuffers[g_input_routing.KeyBufferIndex];
  last[kit::KEY_LCONTROL] = 0;
  last[kit::KEY_RCONTROL] = 0;
  g_system.ctrl_down = 0;
  // on_key_up treats either Ctrl key alike, so one call stops skipping.
  on_key_up(kit::KEY_LCONTROL);
}

// --- Key handler ------------------------------------------------------------

bool hotkey_disabled(int byte) { return g_config.hotkey_disable[byte] != 0; }

// Indexes into g_config.hotkey_disable.
enum HotkeyByte : int {
  HOTKEY_WINDOW = 0,
  HOTKEY_SAVE_LOAD = 1,
  HOTKEY_AUTO = 2,
  HOTKEY_VOICE = 3,
  HOTKEY_WHEEL = 4,
  HOTKEY_PAGE = 5,
};

// The action codes run_quick_button_action takes.
enum QuickButtonAction : int {
  ACTION_HIDE_WINDOW = 2,
  ACTION_BACKLOG = 3,
  ACTION_AUTO = 4,
  ACTION_QUICK_SAVE = 5,
  ACTION_QUICK_LOAD = 6,
  ACTION_VOICE_REPLAY = 10,
};

// ±2 is the same step page_up and page_down use; the event always counts as consumed.
bool wheel_by_key(int delta) {
  g_system.wheel_delta = delta;
  on_mouse_wheel();
  return true;
}

bool quick_action_in_game(int action) {
  if (play_state() == PLAY_NONE) return false;
  RUN_OPERATION(run_quick_button_action, action);
  return true;
}

bool start_skipping() {
  // Skipping starts only on a line already read or with the skip-all setting, yet Ctrl counts as
  // consumed either way.
  if (GameState()[LINE_READ] != 0 || SettingsBlock()[SKIP_MODE] == SKIP_ALL_TEXT) {
    RUN_OPERATION(stop_voice);
    set_skip_flag(1);
  }
  return true;
}

bool toggle_window_hidden_by_space() {
  if (play_state() == PLAY_NONE) return false;
  // Space shows a hidden window again, or hides a shown one; with neither it still consumes the
  // key.
  if (g_words.OverlayMode == OVERLAY_WINDOW_HIDDEN) {
    RUN_OPERATION(show_hidden_window, 500);
  } else if (GameState()[WINDOW_SHOWN] != 0) {
    RUN_OPERATION(run_quick_button_action, ACTION_HIDE_WINDOW);
  }
  return true;
}

// History replay and the backlog replace the live page, so they start only
// from the story itself: an overlay screen, a panel or a menu in front would
// be dropped without its closing.
bool nothing_in_front_of_the_story() {
  return g_words.OverlayMode == OVERLAY_NONE && g_words.ConfirmKind == 0 && !system_menu_open();
}

// At the title (no game in play) Page Up does nothing, as the wheel does:
// the history there is the last play's, over the title's scene.
bool page_up() {
  if (play_state() == PLAY_NONE) return false;
  if (g_words.OverlayMode == OVERLAY_HISTORY_REPLAY) {
    // A positive delta steps back into the history, as in on_mouse_wheel.
    g_system.wheel_delta = 2;
    RUN_OPERATION(history_replay_wheel);
  } else if (g_words.GameMode >= GAME_PLAY && g_words.GameMode <= GAME_MAP_CHOICE && nothing_in_front_of_the_story()) {
    RUN_OPERATION(enter_history_replay);
  }
  return true;
}

bool page_down() {
  // Unlike Page Up, there is no test for a game in play: outside history replay the key does
  // nothing but is still consumed.
  if (g_words.OverlayMode == OVERLAY_HISTORY_REPLAY) {
    g_system.wheel_delta = -2;
    RUN_OPERATION(history_replay_wheel);
  }
  return true;
}

// --- Mouse handler ----------------------------------------------------------

void sleep_briefly(int ms) {
  // Headless runs skip the pause, so frames are not slowed.
  if (!kit::is_headless()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void stop_movie() {
  int& movie = g_compositor.movie_graph;
  // movie_graph -1 means no movie, so a second call is a no-op.
  if (movie == -1) return;
  kit::PauseMovieToGraph(movie);
  sleep_briefly(100);
  kit::DeleteGraph(movie);
  movie = -1;
  // Clearing BlockingEffect ends the blocking wait the movie held.
  g_words.BlockingEffect = 0;
  RUN_OPERATION(delete_temp_media_files);
}

// A click ends the transition fully, as its last frame would, and says so
// in S19.
void end_transition_by_click() {
  RUN_OPERATION(end_transition);
  GameState()[TRANSITION_CLICKED] = 1;
}

// The overlay screen takes the click; false when none is open.
bool click_overlay(int buttons) {
  // The overlay takes the click whatever the button; a hidden window reappears on any click.
  switch (g_words.OverlayMode) {
    case OVERLAY_WINDOW_HIDDEN:
      RUN_OPERATION(show_hidden_window, 500);
      return true;
    case OVERLAY_BACKLOG:
      RUN_OPERATION(backlog_input, buttons);
      return true;
    case OVERLAY_HISTORY_REPLAY:
      RUN_OPERATION(history_replay_input, buttons);
      return true;
    case OVERLAY_CONFIG:
      RUN_OPERATION(config_input, buttons);
      return true;
    case OVERLAY_SAVE_LOAD:
      RUN_OPERATION(save_load_input, buttons);
      return true;
    case OVERLAY_DICTIONARY:
      RUN_OPERATION(click_dictionary, buttons);
      return true;
    case OVERLAY_PANIC:
      RUN_OPERATION(close_panic_picture);
      return true;
    default:
      return false;
  }
}

bool outside_game_picture() {
  // For example, with game_width 800 a pointer at x 800 is in the bar right of the picture.
  return g_system.mouse_x >= g_system.game_width || g_system.mouse_y >= g_system.game_height;
}

bool text_click(int buttons) {
  // Only the left button moves the text on. State 0 shows the rest of the page at once, state 1
  // ends the page, state 2 only returns to 0.
  if ((buttons & BUTTON_LEFT) == 0) return false;
  switch (g_words.TextState) {
    case 0:
      RUN_OPERATION(show_page_at_once);
      return true;
    case 1:
      RUN_OPERATION(end_text_page);
      g_words.TextState = 0;
      return true;
    case 2:
      g_words.TextState = 0;
      return true;
    default:
      return false;  // waiting for a voice or an effect
  }
}

bool click_in_play(int buttons) {
  if (outside_game_picture()) return false;
  // A click first stops skipping, else auto mode, else a quick button, and only then reaches the
  // text.
  if (g_words.SkipFlag) {
    g_words.SkipArmed = 0;
    set_skip_flag(0);
    return true;
  }
  if (g_words.AutoSpeed != 0) {
    set_auto_speed(0);
    return true;
  }
  if (RUN_OPERATION(click_quick_button, buttons)) return true;
  return text_click(buttons);
}

bool click_game_mode(int buttons) {
  switch (g_words.GameMode) {
    case GAME_PLAY:
      return click_in_play(buttons);
    case GAME_TEXT_CHOICE:
      // A quick button takes the click before the choice does; the click is consumed either way.
      if (!RUN_OPERATION(click_quick_button, buttons)) RUN_OPERATION(click_choice, buttons);
      return true;
    case GAME_MAP_CHOICE:
      RUN_OPERATION(click_choice, buttons);
      return true;
    case GAME_CS_SCREEN:
      RUN_OPERATION(click_cs_screen, buttons);
      return true;
    case GAME_GALLERY:
      RUN_OPERATION(gallery_input, buttons);
      return true;
    case GAME_CREDIT_ROLL:
      RUN_OPERATION(credit_roll_input, buttons);
      return true;
    case GAME_STOPPED:
      return text_click(buttons);
    default:
      return false;
  }
}

// Wheel towards the player: the text goes on.
bool wheel_forward() {
  // The voice stops unless the settings keep it playing through a click.
  if (SettingsBlock()[KEEP_VOICE] == 0) RUN_OPERATION(stop_voice);
  switch (g_words.TextState) {
    case 0:
      // A page still typing (state 1) is moved to state 2.
      if (g_text.TypingState == 1) g_text.TypingState = 2;
      break;
    case 1:
      RUN_OPERATION(end_text_page);
      g_words.TextState = 0;
      break;
    case 2:
      g_words.TextState = 0;
      break;
    default:
      break;
  }
  return true;
}

// Wheel away from the player: back into the history.
bool wheel_back() {
  // Refused while a page is typing or anything is in front; the page is shown whole before the
  // history opens over it.
  if (g_text.TypingState != 0 || !nothing_in_front_of_the_story()) return false;
  RUN_OPERATION(show_page_at_once);
  if (SettingsBlock()[WHEEL_UP_ACTION] == WHEEL_UP_REPLAY) {
    RUN_OPERATION(enter_history_replay);
  } else {
    RUN_OPERATION(open_backlog);
  }
  return true;
}

enum class PointerNews { moved, in_front_closed };

// A moved pointer sounds as it comes onto another item; a resting one does not.
void hover_choice(PointerNews news) {
  if (news == PointerNews::moved) {
    RUN_OPERATION(update_choice_hover);
  } else {
    RUN_OPERATION(hover_choice_under_resting_pointer);
  }
}

// The hover test of whatever is in front, for a pointer that moved or for
// one that rests where it was when something in front of it closed.
void route_pointer(PointerNews news) {
  // A confirmation panel takes the hover before any overlay or game mode.
  if (g_words.ConfirmKind != 0) {
    RUN_OPERATION(confirm_panel_hit_test);
    return;
  }
  switch (g_words.OverlayMode) {
    case OVERLAY_BACKLOG:
      RUN_OPERATION(backlog_hit_test);
      return;
    case OVERLAY_CONFIG:
      RUN_OPERATION(config_hit_test);
      return;
    case OVERLAY_SAVE_LOAD:
      RUN_OPERATION(save_load_hit_test);
      return;
    case OVERLAY_DICTIONARY:
      RUN_OPERATION(hover_dictionary);
      return;
    default:
      break;
  }
  const int mode = g_words.GameMode;
  // These two modes have no hover; in every other mode the system menu's hover is updated before
  // the mode's own.
  if (mode == GAME_STOPPED || mode == GAME_CREDIT_ROLL) return;
  RUN_OPERATION(update_system_menu_hover);
  switch (mode) {
    case GAME_PLAY:
      RUN_OPERATION(update_quick_button_hover);
      break;
    case GAME_TEXT_CHOICE:
      RUN_OPERATION(update_quick_button_hover);
      hover_choice(news);
      break;
    case GAME_MAP_CHOICE:
      hover_choice(news);
      break;
    case GAME_CS_SCREEN:
      RUN_OPERATION(hover_cs_screen);
      break;
    case GAME_GALLERY:
      RUN_OPERATION(gallery_hit_test);
      break;
    default:
      break;
  }
}

}  // namespace

// A dropped file takes the whole frame.
bool poll_input() {
  if (kit::GetDragFileNum() != 0) {
    take_dropped_file();
    return true;
  }
  // Without focus no other input is polled, and the frame counts as not consumed.
  if (kit::GetActiveFlag() == 0) {
    let_go_of_ctrl();
    return false;
  }
  // The window menu is polled only in windowed mode (ScreenMode 0).
  if (g_words.ScreenMode == 0 && poll_window_menu()) return true;
  poll_window_scale();
  poll_mouse_position();
  if (poll_buttons()) return true;
  // Stored before on_mouse_wheel runs, since the handlers read the delta from g_system.
  g_system.wheel_delta = kit::GetMouseWheelRotVol();
  if (g_system.wheel_delta != 0 && on_mouse_wheel()) return true;
  return poll_keys();
}

bool on_key_down(int key) {
  // The name-entry panel swallows every key here.
  if (g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY) return true;
  // Under an open panel only Escape and Enter act: Escape answers no as a
  // right click does, Enter clicks where the pointer is.
  const bool panel_answer = key == kit::KEY_ESCAPE || key == kit::KEY_RETURN || key == kit::KEY_NUMPADENTER;
  // Other keys under a panel are swallowed too, so they reach no screen behind it.
  if (g_words.ConfirmKind != 0 && !panel_answer) return true;
  switch (key) {
    case kit::KEY_ESCAPE:
      // Escape is consumed whatever the right click did.
      on_mouse_down(BUTTON_RIGHT);
      return true;
    case kit::KEY_BACK:
      return quick_action_in_game(ACTION_BACKLOG);
    case kit::KEY_W:
      if (hotkey_disabled(HOTKEY_WINDOW)) return false;
      // W switches between screen modes 0 and 2.
      RUN_OPERATION(set_screen_mode, g_words.ScreenMode == 2 ? 0 : 2);
      return true;
    case kit::KEY_R:
      return !hotkey_disabled(HOTKEY_VOICE) && quick_action_in_game(ACTION_VOICE_REPLAY);
    case kit::KEY_RETURN:
    case kit::KEY_NUMPADENTER:
      on_mouse_down(BUTTON_LEFT);
      return true;
    case kit::KEY_LCONTROL:
    case kit::KEY_RCONTROL:
      return start_skipping();
    case kit::KEY_A:
      return !hotkey_disabled(HOTKEY_AUTO) && quick_action_in_game(ACTION_AUTO);
    case kit::KEY_S:
      // Quick save needs PLAY_GAME; quick load below is allowed in any play state.
      if (hotkey_disabled(HOTKEY_SAVE_LOAD) || play_state() != PLAY_GAME) return false;
      RUN_OPERATION(run_quick_button_action, ACTION_QUICK_SAVE);
      return true;
    case kit::KEY_L:
      if (hotkey_disabled(HOTKEY_SAVE_LOAD)) return false;
      RUN_OPERATION(run_quick_button_action, ACTION_QUICK_LOAD);
      return true;
    case kit::KEY_SPACE:
      return toggle_window_hidden_by_space();
    case kit::KEY_UP:
    case kit::KEY_DOWN:
      if (hotkey_disabled(HOTKEY_WHEEL) || play_state() == PLAY_NONE) return false;
      // Up gives +2 (back into the history), Down gives -2 (the text goes on), as the wheel would.
      return wheel_by_key(key == kit::KEY_UP ? 2 : -2);
    case kit::KEY_PGUP:
      return !hotkey_disabled(HOTKEY_PAGE) && page_up();
    case kit::KEY_PGDN:
      return !hotkey_disabled(HOTKEY_PAGE) && page_down();
    default:
      return false;
  }
}

bool on_key_up(int key) {
  // Only Ctrl keys act on release: letting go stops skipping.
  if (key != kit::KEY_LCONTROL && key != kit::KEY_RCONTROL) return false;
  set_skip_flag(0);
  return true;
}

bool on_mouse_down(int buttons) {
  const int mode = g_words.GameMode;
  // The system menu sees the press first in the modes from GAME_PLAY to GAME_GALLERY, unless a
  // choice has a cancel target.
  const bool system_menu_sees_it = mode >= GAME_PLAY && mode <= GAME_GALLERY && g_choices.ChoiceCancelTarget == 0;
  if (system_menu_sees_it && RUN_OPERATION(system_menu_input, buttons)) return true;
  // A negative y is in the bar above the game picture; the press goes no further.
  if (g_system.mouse_y < 0) return false;
  if (g_words.ConfirmKind != 0) {
    RUN_OPERATION(confirm_panel_input, buttons);
    return true;
  }
  // A press during blocking effect 1 stops a movie if one plays; a transition ignores it, and the
  // press is not consumed.
  if (g_words.BlockingEffect == 1) {
    // A transition a click cannot cut ignores the click; a movie stops.
    stop_movie();
    return false;
  }
  if (g_words.BlockingEffect == 2) {
    end_transition_by_click();
    return true;
  }
  // Any press that gets here ends a timed wait.
  g_words.TimedWaitMs = 0;
  if (SettingsBlock()[KEEP_VOICE] == 0) RUN_OPERATION(stop_voice);
  if (click_overlay(buttons)) return true;
  // With a forced auto speed the game mode gets no clicks.
  if (GameState()[FORCED_AUTO_SPEED] != 0) return false;
  return click_game_mode(buttons);
}

// A release ends a drag: an overlay's drag consumes it, while the game-mode releases still return
// false.
bool on_mouse_up(int) {
  switch (g_words.OverlayMode) {
    case OVERLAY_BACKLOG:
      RUN_OPERATION(end_backlog_drag);
      return true;
    case OVERLAY_DICTIONARY:
      RUN_OPERATION(end_dictionary_drag);
      return true;
    default:
      break;
  }
  switch (g_words.GameMode) {
    case GAME_PLAY:
      RUN_OPERATION(release_message_window_button);
      break;
    case GAME_CS_SCREEN:
      RUN_OPERATION(release_cs_screen_button);
      break;
    case GAME_GALLERY:
      RUN_OPERATION(end_gallery_drag);
      break;
    default:
      break;
  }
  return false;
}

void on_mouse_move() { route_pointer(PointerNews::moved); }

void rework_hover_from_pointer() { route_pointer(PointerNews::in_front_closed); }

// A confirmation panel swallows the wheel, and the gallery takes it even with no game in play.
bool on_mouse_wheel() {
  if (g_words.ConfirmKind != 0) return true;
  if (g_words.GameMode == GAME_GALLERY) {
    RUN_OPERATION(gallery_wheel);
    return true;
  }
  if (play_state() == PLAY_NONE) return false;
  switch (g_words.OverlayMode) {
    case OVERLAY_WINDOW_HIDDEN:
    // These overlays leave the wheel unconsumed, so the keys are still polled in this frame.
    case OVERLAY_CONFIG:
    case OVERLAY_SAVE_LOAD:
      return false;
    case OVERLAY_BACKLOG:
      RUN_OPERATION(backlog_wheel);
      return true;
    case OVERLAY_HISTORY_REPLAY:
      RUN_OPERATION(history_replay_wheel);
      return true;
    case OVERLAY_DICTIONARY:
      RUN_OPERATION(wheel_dictionary);
      return true;
    default:
      break;
  }
  const int mode = g_words.GameMode;
  if (mode == GAME_CS_SCREEN) {
    RUN_OPERATION(wheel_cs_screen);
    return true;
  }
  // Only play and the two choice modes turn the wheel into text steps, and only over the picture.
  if (mode < GAME_PLAY || mode > GAME_MAP_CHOICE) return false;
  if (outside_game_picture()) return false;
  // A negative delta is towards the player: Down's -2 runs wheel_forward, Up's +2 runs wheel_back.
  return g_system.wheel_delta < 0 ? wheel_forward() : wheel_back();
}

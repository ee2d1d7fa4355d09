#include "screens/system_menus.h"

#include <algorithm>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/compositor.h"
#include "present/small_text.h"
#include "present/soft_image_helpers.h"
#include "screens/confirm_panel.h"
#include "screens/save_screen.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "screens/config_screen.h"
#include "present/quick_buttons.h"
#include "screens/screen_mode.h"
#include "screens/screen_pictures.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

SystemMenu g_system_menu;

namespace {

void free_menu_picture() { free_screen_picture(g_system_menu.image, g_system_menu.graph); }

void reset_system_menu() {
  free_menu_picture();
  g_system_menu = SystemMenu{};
}
const bool system_menu_registered = register_state_reset(reset_system_menu);

std::string cp932(std::string_view utf8) { return platform::utf8_to_cp932(utf8); }

// Every caption of the three menus in CP932, converted once.
struct Captions {
  std::array<std::string, SYSTEM_MENU_ITEMS> popup = {cp932("窓消"),   cp932("スキップ"), cp932("オート"),
                                                      cp932("ログ"),   cp932("Ｑセーブ"), cp932("Ｑロード")};
  std::array<std::string, SYSTEM_MENU_ITEMS> bar = {cp932("ゲーム終了"), cp932("タイトルヘ"), cp932("セーブ"),
                                                    cp932("ロード"),     cp932("設定"),       cp932("ウィンドウ")};
  std::string end_viewing = cp932("鑑賞終了");
  std::string quit = cp932("終了");
  std::string save = cp932("セーブ");
  std::string load = cp932("ロード");
  std::string settings = cp932("設定");
  std::string to_title = cp932("タイトルへ戻る");
  std::string quit_game = cp932("ゲーム終了");
  std::string end_recollection = cp932("回想終了");
  std::string standard_size = cp932("標準サイズ");
  std::string maximise = cp932("最大化");
};

const Captions& captions() {
  static const Captions all;
  return all;
}

constexpr int POPUP_WIDTH = 80;
constexpr int ROW_HEIGHT = 20;
constexpr int BAR_HEIGHT = 24;
constexpr int BAR_STEP = 120;
constexpr int BAR_FIRST_X = 16;
constexpr int BAR_LAST_X = 736;
constexpr int BAR_GAP_X = 720;
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t GREY = 0xFF808080u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t POPUP_HIGHLIGHT = 0xFF3030FFu;
constexpr uint32_t BAR_HIGHLIGHT = 0xFF3030C0u;

enum QuickAction : int {
  ACTION_SKIP = 1,
  ACTION_HIDE_WINDOW = 2,
  ACTION_BACKLOG = 3,
  ACTION_AUTO = 4,
  ACTION_CONFIG = 9,
  ACTION_PANIC = 16,
};

// Items by number from 1.
enum PopupItem : int { POPUP_HIDE = 1, POPUP_SKIP, POPUP_AUTO, POPUP_LOG, POPUP_QUICK_SAVE, POPUP_QUICK_LOAD };
enum BarItem : int { BAR_QUIT = 1, BAR_TITLE, BAR_SAVE, BAR_LOAD, BAR_CONFIG, BAR_WINDOW };

int save_lock() { return GameState()[SAVE_LOCK]; }
int play_state() { return GameState()[PLAY_STATE]; }

using MenuFlags = std::array<int, SYSTEM_MENU_ITEMS>;

// The items of the popup or the bar that their rules allow now: the save
// lock greys saving and loading (saving also needs a game in play) and the
// bar's settings; the popup's skip needs a read line or skipping of all
// text. The menu greys them as it opens and as the state changes, and
// checks them again when an item is chosen.
MenuFlags items_allowed_now(int kind) {
  MenuFlags allowed;
  allowed.fill(1);
  const auto disable = [&allowed](int item) { allowed[static_cast<size_t>(item - 1)] = 0; };
  const bool popup = kind == MENU_POPUP;
  const int save = popup ? int{POPUP_QUICK_SAVE} : int{BAR_SAVE};
  const int load = popup ? int{POPUP_QUICK_LOAD} : int{BAR_LOAD};
  if (save_lock() != SAVE_LOCK_NONE || play_state() != PLAY_GAME) disable(save);
  if (save_lock() >= SAVE_LOCK_NO_SAVING_OR_LOADING) disable(load);
  if (save_lock() == SAVE_LOCK_NO_CONFIGURATION && !popup) disable(BAR_CONFIG);
  if (popup && GameState()[LINE_READ] == 0 && SettingsBlock()[SKIP_MODE] < SKIP_ALL_TEXT) disable(POPUP_SKIP);
  return allowed;
}

// The second item reads "鑑賞終了" while a scene recollection plays.
std::array<std::string, SYSTEM_MENU_ITEMS> bar_captions_now() {
  std::array<std::string, SYSTEM_MENU_ITEMS> bar = captions().bar;
  if (play_state() == PLAY_RECOLLECTION) bar[BAR_TITLE - 1] = captions().end_viewing;
  return bar;
}

const std::string& caption(int index) {
  const SystemMenu& menu = g_system_menu;
  return menu.kind == MENU_POPUP ? captions().popup[static_cast<size_t>(index)]
                                 : menu.bar_captions[static_cast<size_t>(index)];
}

// The menu's picture with the hovered item (0 none) on its coloured box.
void paint_menu(int hovered) {
  SystemMenu& menu = g_system_menu;
  const bool popup = menu.kind == MENU_POPUP;
  if (menu.image == -1) {
    menu.image = popup ? kit::MakeARGB8ColorSoftImage(POPUP_WIDTH, ROW_HEIGHT * menu.rows + 2)
                       : kit::MakeARGB8ColorSoftImage(std::max(1, g_system.game_width), BAR_HEIGHT);
  }
  kit::FillSoftImage(menu.image, 192, 192, 192, 192);
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(menu.image, &width, &height);
  if (popup) draw_soft_image_frame(menu.image, 0, 0, width, height, BLACK);
  const int count = popup ? menu.rows : SYSTEM_MENU_ITEMS;
  for (int i = 0; i < count; ++i) {
    const bool pointed = i + 1 == hovered;
    if (pointed && popup) fill_soft_image_rect(menu.image, 1, ROW_HEIGHT * i + 1, 79, ROW_HEIGHT * i + 21, POPUP_HIGHLIGHT);
    if (pointed && !popup) fill_soft_image_rect(menu.image, BAR_STEP * i, 0, BAR_STEP * i + BAR_STEP, BAR_HEIGHT, BAR_HIGHLIGHT);
    const uint32_t colour = pointed ? WHITE : menu.enabled[static_cast<size_t>(i)] ? BLACK : GREY;
    if (popup) {
      draw_small_text(caption(i), 8, ROW_HEIGHT * i + 4, 118, colour, menu.image);
    } else {
      draw_small_text(caption(i), BAR_STEP * i + BAR_FIRST_X, 4, 90, colour, menu.image);
    }
  }
  remake_screen_graph(menu.image, menu.graph);
  menu.hovered = hovered;
}

void place_popup() {
  SystemMenu& menu = g_system_menu;
  menu.x = std::min(g_system.mouse_x, g_system.game_width - POPUP_WIDTH);
  menu.y = std::min(g_system.mouse_y, g_system.game_height + 2 - ROW_HEIGHT * menu.rows);
}

int allowed_or_none(int item, const MenuFlags& allowed) {
  return item >= 1 && item <= SYSTEM_MENU_ITEMS && allowed[static_cast<size_t>(item - 1)] ? item : 0;
}

int enabled_or_none(int item) { return allowed_or_none(item, g_system_menu.enabled); }

int popup_item_under_pointer() {
  const SystemMenu& menu = g_system_menu;
  const int x = g_system.mouse_x;
  const int y = g_system.mouse_y;
  if (x < menu.x || x >= menu.x + POPUP_WIDTH || y < menu.y || y >= menu.y + ROW_HEIGHT * menu.rows) return 0;
  return enabled_or_none((y - menu.y) / ROW_HEIGHT + 1);
}

// The bar's item under the pointer; the hover stays as it was left of the
// first item and right of the last.
int bar_item_under_pointer() {
  const int x = g_system.raw_mouse_x - g_system.draw_offset_x;
  if (x < BAR_FIRST_X || x >= BAR_LAST_X) return enabled_or_none(g_system_menu.hovered);
  if (x >= BAR_GAP_X) return 0;
  return enabled_or_none(x / BAR_STEP + 1);
}

int item_under_pointer() {
  return g_system_menu.kind == MENU_POPUP ? popup_item_under_pointer() : bar_item_under_pointer();
}

// The open popup or bar greyed and captioned as the state stands now, and
// the item under the resting pointer worked out again, when that changed.
void follow_state_in_open_menu() {
  SystemMenu& menu = g_system_menu;
  if (menu.kind == MENU_NONE) return;
  const MenuFlags enabled = items_allowed_now(menu.kind);
  const std::array<std::string, SYSTEM_MENU_ITEMS> bar = bar_captions_now();
  if (enabled == menu.enabled && bar == menu.bar_captions) return;
  menu.enabled = enabled;
  menu.bar_captions = bar;
  paint_menu(item_under_pointer());
}

// The pointed item, when its rule still allows it as it is chosen; else 0.
int chosen_item() { return allowed_or_none(g_system_menu.hovered, items_allowed_now(g_system_menu.kind)); }

void quick_action(int action) { RUN_OPERATION(run_quick_button_action, action); }

bool right_button_in_play() {
  switch (SettingsBlock()[RIGHT_BUTTON_ACTION]) {
    case RIGHT_BUTTON_POPUP: open_system_menu(MENU_POPUP); return true;
    case RIGHT_BUTTON_HIDE_WINDOW: quick_action(ACTION_HIDE_WINDOW); return true;
    case RIGHT_BUTTON_SKIP: quick_action(ACTION_SKIP); return true;
    case RIGHT_BUTTON_CONFIGURATION: quick_action(ACTION_CONFIG); return true;
    case RIGHT_BUTTON_PANIC: quick_action(ACTION_PANIC); return true;
    default: return false;
  }
}

bool popup_input(int buttons) {
  const int item = chosen_item();
  close_system_menu();
  if (buttons & kit::MOUSE_INPUT_RIGHT) return true;
  switch (item) {
    case POPUP_HIDE: quick_action(ACTION_HIDE_WINDOW); return true;
    case POPUP_SKIP: quick_action(ACTION_SKIP); return true;
    case POPUP_AUTO: quick_action(ACTION_AUTO); return true;
    case POPUP_LOG: quick_action(ACTION_BACKLOG); return true;
    case POPUP_QUICK_SAVE:
      if (RUN_OPERATION(quick_save) == 1)
        RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_SAVED], CONFIRM_KIND_SAVED_NOTICE);
      return true;
    case POPUP_QUICK_LOAD: RUN_OPERATION(quick_load); return true;
    default: return false;
  }
}

void ask(int text, int kind) { RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[text], kind); }

bool bar_input(int buttons) {
  const int item = chosen_item();
  if ((buttons & kit::MOUSE_INPUT_RIGHT) || item == 0) return false;
  close_system_menu();
  switch (item) {
    case BAR_QUIT: ask(CONFIRM_EXIT, CONFIRM_KIND_QUIT); break;
    case BAR_TITLE:
      if (play_state() == PLAY_RECOLLECTION) {
        ask(CONFIRM_KAISO, CONFIRM_KIND_END_RECOLLECTION);
      } else {
        ask(CONFIRM_TITLE, CONFIRM_KIND_TITLE);
      }
      break;
    case BAR_SAVE: RUN_OPERATION(open_save_load_screen, 1); break;
    case BAR_LOAD: RUN_OPERATION(open_save_load_screen, 0); break;
    case BAR_CONFIG: RUN_OPERATION(open_config_screen); break;
    case BAR_WINDOW: RUN_OPERATION(set_screen_mode, 0); break;
    default: break;
  }
  return true;
}

void set_item_enabled(const std::string& item, bool enabled) {
  kit::SetMenuItemEnable_Name(item.c_str(), enabled ? 1 : 0);
}

bool movie_playing() { return g_compositor.movie_graph != -1; }

// What is in front of the story decides which window-menu items can open
// anything. An open screen, a panel or the panic picture (drawn over
// everything until a click) lets none open, nor a playing movie, which is
// drawn alone: a panel or screen under it would take the clicks that skip it.
bool menu_opens_panels() {
  const int overlay = g_words.OverlayMode;
  return (overlay == OVERLAY_NONE || overlay == OVERLAY_WINDOW_HIDDEN) && g_words.ConfirmKind == 0 &&
         !movie_playing();
}

// The credit roll draws no overlay screen over itself; its panels show.
bool menu_opens_settings() { return menu_opens_panels() && g_words.GameMode != GAME_CREDIT_ROLL; }

// The configuration screen shows the hidden window as it opens; the save and
// load screens do not open over it.
bool menu_opens_save_and_load() {
  return menu_opens_settings() && g_words.OverlayMode != OVERLAY_WINDOW_HIDDEN;
}

bool request_is(int request, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), request) != values.end();
}

// What the window menu's items may do now, by the save lock, the play state
// (saving and loading only in a game in play), the last request and what is
// in front.
struct WindowMenuRules {
  bool save = false;
  bool load = false;
  bool settings = false;
  bool panels = false;  // "終了" with what is under it, and "タイトルへ戻る"
};

WindowMenuRules window_menu_rules() {
  const int request = g_system_menu.window_menu_request;
  const int lock = save_lock();
  const bool slots = menu_opens_save_and_load() && play_state() == PLAY_GAME;
  const bool loading_refused = request_is(request, {MENU_REQUEST_GALLERY_ENDED, MENU_REQUEST_SCREEN_OPEN});
  const bool saving_refused = loading_refused || request == MENU_REQUEST_NO_SAVING;
  const bool general = lock != SAVE_LOCK_NO_CONFIGURATION && request != MENU_REQUEST_SCREEN_OPEN;
  return {.save = slots && lock == SAVE_LOCK_NONE && !saving_refused,
          .load = slots && (lock == SAVE_LOCK_NONE || lock == SAVE_LOCK_NO_SAVING) && !loading_refused,
          .settings = general && menu_opens_settings(),
          .panels = general && menu_opens_panels()};
}

// Greys and enables the window menu's items by their rules, and notes the
// save lock, play state and movie they were worked out for.
void apply_window_menu_rules() {
  const Captions& c = captions();
  const WindowMenuRules rules = window_menu_rules();
  set_item_enabled(c.save, rules.save);
  set_item_enabled(c.load, rules.load);
  set_item_enabled(c.settings, rules.settings);
  for (const std::string* item : {&c.quit, &c.to_title}) set_item_enabled(*item, rules.panels);
  g_system_menu.window_menu_save_lock = save_lock();
  g_system_menu.window_menu_play_state = play_state();
  g_system_menu.window_menu_movie = movie_playing();
}

// Whether the window menu holds "回想終了" where the play state wants it
// otherwise: under "終了" while a recollection plays.
bool recollection_item_out_of_place() {
  return g_words.ScreenMode == 0 &&
         (play_state() == PLAY_RECOLLECTION) != kit::has_menu_item(captions().end_recollection);
}

// The window menu as S0 and S1 stand: built again when a recollection
// starts or ends (for "回想終了"), its greying worked out again when the save
// lock or the play state changed, or a movie started or ended.
void follow_state_in_window_menu() {
  const SystemMenu& menu = g_system_menu;
  const bool play_changed = play_state() != menu.window_menu_play_state;
  if (play_changed && recollection_item_out_of_place()) {
    build_window_menu(1);
  } else if (play_changed || save_lock() != menu.window_menu_save_lock || movie_playing() != menu.window_menu_movie) {
    apply_window_menu_rules();
  }
}

}  // namespace

void open_system_menu(int kind) {
  SystemMenu& menu = g_system_menu;
  free_menu_picture();
  menu.kind = kind;
  menu.enabled = items_allowed_now(kind);
  menu.bar_captions = bar_captions_now();
  if (kind == MENU_POPUP) {
    menu.rows = g_config.quick_save_page != 0 ? SYSTEM_MENU_ITEMS : 4;
    place_popup();
  }
  paint_menu(0);
}

int menu_bar_item_named(const std::string& cp932_caption) {
  const std::array<std::string, SYSTEM_MENU_ITEMS> bar = bar_captions_now();
  const auto found = std::find(bar.begin(), bar.end(), cp932_caption);
  return found == bar.end() ? 0 : static_cast<int>(found - bar.begin()) + 1;
}

int menu_bar_item_middle_x(int item) { return g_system.draw_offset_x + BAR_STEP * (item - 1) + BAR_STEP / 2; }

int menu_bar_middle_y() { return BAR_HEIGHT / 2; }

void update_system_menu_hover() {
  SystemMenu& menu = g_system_menu;
  switch (menu.kind) {
    case MENU_NONE:
      if (g_system.raw_mouse_y < BAR_HEIGHT && g_words.ScreenMode != 0) open_system_menu(MENU_BAR);
      return;
    case MENU_BAR:
      if (g_system.raw_mouse_y >= BAR_HEIGHT) return close_system_menu();
      break;
    default:
      break;
  }
  const int item = item_under_pointer();
  if (item != menu.hovered) paint_menu(item);
}

void draw_system_menu() {
  const SystemMenu& menu = g_system_menu;
  if (menu.kind == MENU_POPUP) {
    kit::DrawGraph(g_system.draw_offset_x + menu.x, g_system.draw_offset_y + menu.y, menu.graph, 0);
  } else if (menu.kind == MENU_BAR) {
    kit::DrawGraph(g_system.draw_offset_x, 0, menu.graph, 0);
  }
}

bool system_menu_input(int buttons) {
  if (movie_playing() || g_words.ConfirmKind != 0) return false;
  switch (g_system_menu.kind) {
    case MENU_NONE:
      if ((buttons & kit::MOUSE_INPUT_RIGHT) == 0 || play_state() == PLAY_NONE || g_words.OverlayMode != OVERLAY_NONE)
        return false;
      return right_button_in_play();
    case MENU_POPUP: return popup_input(buttons);
    default: return bar_input(buttons);
  }
}

void close_system_menu() {
  free_menu_picture();
  g_system_menu.kind = MENU_NONE;
  g_system_menu.hovered = 0;
}

bool system_menu_open() { return g_system_menu.kind != MENU_NONE; }

void build_window_menu(int with_items) {
  const Captions& c = captions();
  kit::DeleteMenuItemAll();
  if (g_words.ScreenMode != 0) return;
  if (with_items != 0) {
    for (const std::string* item : {&c.quit, &c.save, &c.load, &c.settings})
      kit::AddMenuItem_Name(nullptr, item->c_str());
    kit::AddMenuItem_Name(c.quit.c_str(), c.to_title.c_str());
    kit::AddMenuItem_Name(c.quit.c_str(), c.quit_game.c_str());
    if (play_state() == PLAY_RECOLLECTION) kit::AddMenuItem_Name(c.quit.c_str(), c.end_recollection.c_str());
    if (g_words.WindowScaleRate != 1.0) kit::AddMenuItem_Name(nullptr, c.standard_size.c_str());
    kit::AddMenuItem_Name(nullptr, c.maximise.c_str());
  }
  // A menu rebuilt with something in front (a screen-mode switch from the
  // configuration screen) or under a save lock keeps greyed what the last
  // request and the lock greyed.
  apply_window_menu_rules();
}

void update_window_menu_enable(int request) {
  g_system_menu.window_menu_request = request;
  apply_window_menu_rules();
}

void refresh_window_menu_enable() { apply_window_menu_rules(); }

bool window_menu_allows(const std::string& cp932_caption) {
  const Captions& c = captions();
  const WindowMenuRules rules = window_menu_rules();
  if (cp932_caption == c.save) return rules.save;
  if (cp932_caption == c.load) return rules.load;
  if (cp932_caption == c.settings) return rules.settings;
  for (const std::string* item : {&c.quit, &c.quit_game, &c.end_recollection, &c.to_title})
    if (cp932_caption == *item) return rules.panels;
  return true;
}

void follow_game_state_in_menus() {
  follow_state_in_open_menu();
  follow_state_in_window_menu();
}

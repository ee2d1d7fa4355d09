// The system menus around the story: the right-click popup, the menu bar
// across the top of the screen in the full-screen modes, and the window's
// own menu in window mode, with its items enabled by the save lock.
#pragma once

#include <array>
#include <string>

enum SystemMenuKindValue : int { MENU_NONE = 0, MENU_POPUP = 1, MENU_BAR = 2 };

constexpr int SYSTEM_MENU_ITEMS = 6;

struct SystemMenu {
  int kind = MENU_NONE;
  int image = -1;
  int graph = -1;
  int hovered = 0;  // 1 to 6, 0 none
  std::array<int, SYSTEM_MENU_ITEMS> enabled{};
  int x = 0;  // the popup's place in game pixels
  int y = 0;
  int rows = 0;
  std::array<std::string, SYSTEM_MENU_ITEMS> bar_captions;  // CP932
  // The window menu's last enabling request, and the save lock, play state
  // and movie its greying was worked out for.
  int window_menu_request = 0;
  int window_menu_save_lock = 0;
  int window_menu_play_state = 0;
  bool window_menu_movie = false;
};
extern SystemMenu g_system_menu;

void open_system_menu(int kind);
void update_system_menu_hover();
void draw_system_menu();
// Bit 0 left, bit 1 right; true when the menu took the click.
bool system_menu_input(int buttons);
void close_system_menu();
void build_window_menu(int with_items);
bool system_menu_open();
// The menu bar's item (1 to 6) whose caption, as the bar shows it now, is
// cp932_caption; 0 none. Where a pointer on the presented screen chooses
// item: its middle.
int menu_bar_item_named(const std::string& cp932_caption);
int menu_bar_item_middle_x(int item);
int menu_bar_middle_y();

// The requests of update_window_menu_enable.
enum WindowMenuRequest : int {
  MENU_REQUEST_NONE = 0,
  MENU_REQUEST_NO_SAVING = 1,
  MENU_REQUEST_GALLERY_ENDED = 2,  // no saving or loading
  MENU_REQUEST_SCREEN_OPEN = 3,
};
// Enables and greys the window menu's items by the save lock, the play state
// (saving and loading only while S1 is 1), the request and what is in front:
// an open screen, a panel, the panic picture or a playing movie greys every
// item, the credit roll the items that open screens, the hidden window the
// save and load items.
void update_window_menu_enable(int request);
// Applies the last request again: for a change of what is in front that
// made no request of its own (the credit roll starting or ending, the
// window hidden or shown, the panic picture shown or closed).
void refresh_window_menu_enable();
// Whether the window menu's item of that caption may act now, by the same
// rules that grey it: the input poll checks an item as it is chosen.
bool window_menu_allows(const std::string& cp932_caption);
// The menus as S0 and S1 stand, called every frame: the window menu greyed
// again (built again for a new play state), an open popup or bar greyed,
// captioned and pointed at again, when what they were worked out for changed.
void follow_game_state_in_menus();

// The kit's window menu, by item caption (CP932): items on a strip of their
// own above the game picture, each top item with an optional list of items
// under it. A click on a top item opens its list (or chooses it when it has
// none), a click on a list item chooses it; greyed items are never chosen.
// The same layout exists without pixels in headless mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// 1 when the item was chosen since the last check (reported once), else 0.
int CheckMenuItemSelect_Name(const char* item_name);
// Adds an item under the parent item (nullptr: on the strip itself); a
// parent that is not in the menu adds nothing and gives -1.
int AddMenuItem_Name(const char* parent_name, const char* item_name);
// Deletes the item with the items under it.
int DeleteMenuItem_Name(const char* item_name);
int DeleteMenuItemAll();
// 1 enables the item, 0 greys it.
int SetMenuItemEnable_Name(const char* item_name, int enable);

// Whether an item of that caption is in the menu, and whether it is greyed.
bool has_menu_item(const std::string& item_name);
bool menu_item_enabled(const std::string& item_name);
// Marks an item as chosen, as a click on it would (the test driver's way
// in). False, choosing nothing, for a greyed or missing item.
bool inject_menu_selection(const std::string& item_name);
// Chooses the item that a path of captions leads to, from the strip down,
// through inject_menu_selection. False, choosing nothing, when the path
// leads to no item or to a greyed one.
bool choose_menu_item(const std::vector<std::string>& caption_path);

// The strip's layout, in strip coordinates: the strip from y 0 to
// MENU_STRIP_HEIGHT, an open list hanging below it over the game picture.
constexpr int MENU_STRIP_HEIGHT = 24;
constexpr int MENU_ROW_HEIGHT = 24;
struct MenuBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// The strip's height; 0 while the menu has no item (no strip is shown).
int menu_strip_height();
// The box of a top item, and of the open list; an empty box when absent.
MenuBox menu_item_box(const std::string& top_item_name);
MenuBox open_menu_list_box();
bool menu_list_open();

// A press at (x, y) in strip coordinates, through the real hit test: opens
// or closes a list, or chooses an item. True when the press belonged to the
// menu (on the strip, in or around an open list) and must not reach the game.
bool inject_menu_click(int x, int y);
// The pointer at (x, y): lights the item under it. True when the point lies
// on the strip or an open list.
bool menu_pointer_moved(int x, int y);
// Closes the open list (Escape); true when one was open.
bool close_menu_list();

// The strip and the open list drawn as 0xAARRGGBB pixels, rows top-down,
// the strip's width wide and tall enough for the open list.
struct MenuPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
MenuPicture render_menu_picture(int width);

}  // namespace kit

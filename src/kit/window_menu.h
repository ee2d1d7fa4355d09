// The kit's window menu, by item caption (CP932). The menu strip itself is
// drawn by the window; until it is, items are only kept as a list and no
// item is ever chosen by the player.
#pragma once

#include <string>
#include <vector>

namespace kit {

// 1 when the item was chosen since the last check (reported once), else 0.
int CheckMenuItemSelect_Name(const char* item_name);
// Adds an item under the parent item (nullptr: on the menu bar itself).
int AddMenuItem_Name(const char* parent_name, const char* item_name);
int DeleteMenuItem_Name(const char* item_name);

// Whether an item of that caption is in the menu.
bool has_menu_item(const std::string& item_name);
// Marks an item as chosen, as a click on it would (the test driver's way in).
void inject_menu_selection(const std::string& item_name);
// Chooses the item that a path of captions leads to, from the menu bar
// down, through inject_menu_selection. False, choosing nothing, when the
// path leads to no item.
bool choose_menu_item(const std::vector<std::string>& caption_path);

}  // namespace kit

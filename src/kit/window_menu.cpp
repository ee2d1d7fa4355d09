#include "kit/window_menu.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/state_reset.h"

namespace kit {

namespace {

struct MenuItem {
  std::string parent;  // empty on the menu bar itself
  std::string name;
};

struct WindowMenu {
  std::vector<MenuItem> items;
  std::set<std::string> chosen;
};

WindowMenu g_menu;

void reset_window_menu() { g_menu = WindowMenu{}; }

const bool window_menu_registered = register_state_reset(reset_window_menu);

// The first item of that caption, under any parent.
std::vector<MenuItem>::iterator find_item(const std::string& name) {
  return std::find_if(g_menu.items.begin(), g_menu.items.end(),
                      [&](const MenuItem& item) { return item.name == name; });
}

bool has_item_under(const std::string& parent, const std::string& name) {
  return std::any_of(g_menu.items.begin(), g_menu.items.end(),
                     [&](const MenuItem& item) { return item.parent == parent && item.name == name; });
}

}  // namespace

int CheckMenuItemSelect_Name(const char* item_name) {
  if (item_name == nullptr) return -1;
  return g_menu.chosen.erase(item_name) != 0 ? 1 : 0;
}

int AddMenuItem_Name(const char* parent_name, const char* item_name) {
  if (item_name == nullptr) return -1;
  g_menu.items.push_back({parent_name != nullptr ? parent_name : "", item_name});
  return 0;
}

int DeleteMenuItem_Name(const char* item_name) {
  if (item_name == nullptr) return -1;
  const auto found = find_item(item_name);
  if (found == g_menu.items.end()) return -1;
  g_menu.items.erase(found);
  g_menu.chosen.erase(item_name);
  return 0;
}

bool has_menu_item(const std::string& item_name) { return find_item(item_name) != g_menu.items.end(); }

void inject_menu_selection(const std::string& item_name) { g_menu.chosen.insert(item_name); }

bool choose_menu_item(const std::vector<std::string>& caption_path) {
  std::string parent;
  for (const std::string& caption : caption_path) {
    if (!has_item_under(parent, caption)) return false;
    parent = caption;
  }
  if (caption_path.empty()) return false;
  inject_menu_selection(caption_path.back());
  return true;
}

}  // namespace kit

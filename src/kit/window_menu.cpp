#include "kit/window_menu.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/state_reset.h"

namespace kit {

namespace {

struct WindowMenu {
  std::vector<std::string> items;
  std::set<std::string> chosen;
};

WindowMenu g_menu;

void reset_window_menu() { g_menu = WindowMenu{}; }

const bool window_menu_registered = register_state_reset(reset_window_menu);

}  // namespace

int CheckMenuItemSelect_Name(const char* item_name) {
  if (item_name == nullptr) return -1;
  return g_menu.chosen.erase(item_name) != 0 ? 1 : 0;
}

int AddMenuItem_Name(const char*, const char* item_name) {
  if (item_name == nullptr) return -1;
  g_menu.items.emplace_back(item_name);
  return 0;
}

int DeleteMenuItem_Name(const char* item_name) {
  if (item_name == nullptr) return -1;
  const auto found = std::find(g_menu.items.begin(), g_menu.items.end(), item_name);
  if (found == g_menu.items.end()) return -1;
  g_menu.items.erase(found);
  g_menu.chosen.erase(item_name);
  return 0;
}

bool has_menu_item(const std::string& item_name) {
  return std::find(g_menu.items.begin(), g_menu.items.end(), item_name) != g_menu.items.end();
}

void inject_menu_selection(const std::string& item_name) { g_menu.chosen.insert(item_name); }

}  // namespace kit

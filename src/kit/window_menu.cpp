/*
 * A menu strip of named items kept as one flat list, each item naming its parent (empty for the
 * strip), hit-tested by injected clicks and pointer moves and drawn into a picture by
 * render_menu_picture. A click on a top item with children opens its list, and a click on an
 * enabled leaf adds its name to a chosen set that CheckMenuItemSelect_Name reports once and
 * clears. Boxes for the strip items and the open list are worked out again from the item list on
 * every call, so hit tests and drawing follow the current items. All of this state goes back to
 * empty with the kit's state reset.
 */
#include "kit/window_menu.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/state_reset.h"
#include "kit/coverage_blend.h"
#include "platform/glyph_renderer.h"
#include "platform/sjis.h"

namespace kit {

namespace {

struct MenuItem {
  // AddMenuItem_Name allows duplicate names; lookups by name find the first.
  std::string parent;  // empty on the strip itself
  std::string name;
  bool enabled = true;
};

struct WindowMenu {
  std::vector<MenuItem> items;
  // Names chosen and not yet read; a set, so choosing twice before a read counts once.
  std::set<std::string> chosen;
  std::string open_item;  // the top item whose list is open; empty for none
  // The last pointer position; -1 lies outside the strip and any list.
  int pointer_x = -1;
  int pointer_y = -1;
};

WindowMenu g_menu;

void reset_window_menu() { g_menu = WindowMenu{}; }

const bool window_menu_registered = register_state_reset(reset_window_menu);

constexpr int TEXT_PIXELS = 16;
constexpr int TEXT_TOP = 4;
constexpr int PADDING = 8;
// Width comes from byte count, not drawn glyphs: a 4-byte caption gives 4 * 8 + 2 * 8 = 48.
constexpr int HALF_WIDTH_PIXELS = 8;  // a CP932 byte's share of the caption's width
constexpr int LIST_MIN_WIDTH = 120;
constexpr uint32_t STRIP_COLOUR = 0xFFE8E8E8u;
constexpr uint32_t LINE_COLOUR = 0xFFA0A0A0u;
constexpr uint32_t LIST_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t LIT_COLOUR = 0xFF3868C8u;
constexpr uint32_t TEXT_COLOUR = 0xFF000000u;
constexpr uint32_t LIT_TEXT_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t GREY_TEXT_COLOUR = 0xFF909090u;

std::vector<MenuItem>::iterator find_item(const std::string& name) {
  return std::find_if(g_menu.items.begin(), g_menu.items.end(),
                      [&](const MenuItem& item) { return item.name == name; });
}

const MenuItem* item_named(const std::string& name) {
  const auto found = find_item(name);
  return found == g_menu.items.end() ? nullptr : &*found;
}

// Items in the order they were added, which is the order on the strip and in lists.
std::vector<const MenuItem*> items_under(const std::string& parent) {
  std::vector<const MenuItem*> under;
  for (const MenuItem& item : g_menu.items)
    if (item.parent == parent) under.push_back(&item);
  return under;
}

int caption_width(const std::string& name) {
  return static_cast<int>(name.size()) * HALF_WIDTH_PIXELS + 2 * PADDING;
}

bool inside(const MenuBox& box, int x, int y) {
  return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// The list item under (x, y) in the open list, or nullptr.
const MenuItem* list_item_at(int x, int y) {
  const MenuBox list = open_menu_list_box();
  if (!inside(list, x, y)) return nullptr;
  const std::vector<const MenuItem*> under = items_under(g_menu.open_item);
  // The row is (y - list.y) / MENU_ROW_HEIGHT, counted in the open item's children.
  const size_t row = static_cast<size_t>((y - list.y) / MENU_ROW_HEIGHT);
  return row < under.size() ? under[row] : nullptr;
}

// The top item under (x, y) on the strip, or nullptr.
const MenuItem* top_item_at(int x, int y) {
  // With no top items the strip height is 0, so nothing is hit.
  if (y < 0 || y >= menu_strip_height()) return nullptr;
  for (const MenuItem* item : items_under(""))
    if (inside(menu_item_box(item->name), x, y)) return item;
  return nullptr;
}

void choose(const MenuItem& item) {
  if (item.enabled) g_menu.chosen.insert(item.name);
}

// Clicking the open item closes its list; a disabled item only closes any open list; an enabled
// top item with no children is chosen at once.
void click_top_item(const MenuItem& item) {
  if (g_menu.open_item == item.name) {
    g_menu.open_item.clear();
    return;
  }
  g_menu.open_item.clear();
  if (!item.enabled) return;
  if (items_under(item.name).empty()) {
    choose(item);
  } else {
    g_menu.open_item = item.name;
  }
}

// --- Pixels -------------------------------------------------------------------------

struct Canvas {
  MenuPicture& picture;

  void fill(const MenuBox& box, uint32_t colour) {
    // Clipped to the picture, so boxes partly outside draw only their inside part.
    for (int y = std::max(0, box.y); y < std::min(picture.height, box.y + box.height); ++y)
      for (int x = std::max(0, box.x); x < std::min(picture.width, box.x + box.width); ++x)
        picture.pixels[static_cast<size_t>(y) * picture.width + x] = colour;
  }

  void frame(const MenuBox& box, uint32_t colour) {
    fill({box.x, box.y, box.width, 1}, colour);
    fill({box.x, box.y + box.height - 1, box.width, 1}, colour);
    fill({box.x, box.y, 1, box.height}, colour);
    fill({box.x + box.width - 1, box.y, 1, box.height}, colour);
  }

  // The caption's coverage laid over the pixels in the colour.
  void text(const platform::GlyphBox& line, int left, int top, uint32_t colour) {
    // The pitch equals the width: the caption's coverage rows are packed.
    const CoverageBitmap coverage{line.coverage.data(), line.width, line.height, line.width};
    blend_coverage(picture.pixels.data(), picture.width, picture.height, coverage, left, top, colour);
  }
};

// Captions are rendered once each: the menu changes rarely and is drawn
// every frame.
const platform::GlyphBox& caption_pixels(const std::string& name) {
  // Keyed by name and never emptied, so captions stay cached across the state reset.
  static std::map<std::string, platform::GlyphBox> rendered;
  auto found = rendered.find(name);
  if (found == rendered.end())
    found = rendered.emplace(name, platform::render_text_line(platform::cp932_to_utf32(name), TEXT_PIXELS)).first;
  return found->second;
}

void draw_caption(Canvas& canvas, const MenuItem& item, const MenuBox& box, bool lit) {
  if (lit) canvas.fill(box, LIT_COLOUR);
  // Grey for a disabled item overrides the lit colours.
  const uint32_t colour = !item.enabled ? GREY_TEXT_COLOUR : lit ? LIT_TEXT_COLOUR : TEXT_COLOUR;
  canvas.text(caption_pixels(item.name), box.x + PADDING, box.y + TEXT_TOP, colour);
}

void draw_open_list(Canvas& canvas) {
  const MenuBox list = open_menu_list_box();
  canvas.fill(list, LIST_COLOUR);
  canvas.frame(list, LINE_COLOUR);
  const MenuItem* pointed = list_item_at(g_menu.pointer_x, g_menu.pointer_y);
  int y = list.y;
  for (const MenuItem* item : items_under(g_menu.open_item)) {
    const MenuBox row{list.x + 1, y, list.width - 2, MENU_ROW_HEIGHT};
    // Only enabled rows light up under the pointer.
    draw_caption(canvas, *item, row, item == pointed && item->enabled);
    y += MENU_ROW_HEIGHT;
  }
}

}  // namespace

int CheckMenuItemSelect_Name(const char* item_name) {
  if (item_name == nullptr) return -1;
  // Clears the name as it reports it, so each choice is reported once.
  return g_menu.chosen.erase(item_name) != 0 ? 1 : 0;
}

int AddMenuItem_Name(const char* parent_name, const char* item_name) {
  if (item_name == nullptr) return -1;
  const std::string parent = parent_name != nullptr ? parent_name : "";
  // The parent must exist. A parent may be a list item; such children are never drawn, since only
  // the open top item's children are listed, but choose_menu_item can still reach them.
  if (!parent.empty() && item_named(parent) == nullptr) return -1;
  g_menu.items.push_back({parent, item_name, true});
  return 0;
}

int DeleteMenuItem_Name(const char* item_name) {
  if (item_name == nullptr || item_named(item_name) == nullptr) return -1;
  const std::string name = item_name;
  // Names first: each deletion moves the items after it, under the pointers.
  std::vector<std::string> children;
  for (const MenuItem* child : items_under(name)) children.push_back(child->name);
  // Depth first: the whole subtree is removed before the item itself.
  for (const std::string& child : children) DeleteMenuItem_Name(child.c_str());
  g_menu.items.erase(find_item(name));
  g_menu.chosen.erase(name);
  if (g_menu.open_item == name) g_menu.open_item.clear();
  return 0;
}

int DeleteMenuItemAll() {
  g_menu.items.clear();
  g_menu.chosen.clear();
  g_menu.open_item.clear();
  return 0;
}

int SetMenuItemEnable_Name(const char* item_name, int enable) {
  if (item_name == nullptr) return -1;
  const auto found = find_item(item_name);
  if (found == g_menu.items.end()) return -1;
  found->enabled = enable != 0;
  // Disabling the open item closes its list.
  if (!found->enabled && g_menu.open_item == found->name) g_menu.open_item.clear();
  return 0;
}

bool has_menu_item(const std::string& item_name) { return item_named(item_name) != nullptr; }

bool menu_item_enabled(const std::string& item_name) {
  const MenuItem* item = item_named(item_name);
  return item != nullptr && item->enabled;
}

bool inject_menu_selection(const std::string& item_name) {
  if (!menu_item_enabled(item_name)) return false;
  // Any enabled name is chosen, whatever its parents.
  g_menu.chosen.insert(item_name);
  return true;
}

// Walks the captions from the strip down, each one an enabled child of the one before; an empty
// path chooses nothing.
bool choose_menu_item(const std::vector<std::string>& caption_path) {
  std::string parent;
  for (const std::string& caption : caption_path) {
    const auto under = items_under(parent);
    const bool found = std::any_of(under.begin(), under.end(), [&](const MenuItem* item) {
      return item->name == caption && item->enabled;
    });
    if (!found) return false;
    parent = caption;
  }
  return !caption_path.empty() && inject_menu_selection(caption_path.back());
}

int menu_strip_height() { return items_under("").empty() ? 0 : MENU_STRIP_HEIGHT; }

MenuBox menu_item_box(const std::string& top_item_name) {
  int x = 0;
  for (const MenuItem* item : items_under("")) {
    const int width = caption_width(item->name);
    if (item->name == top_item_name) return {x, 0, width, MENU_STRIP_HEIGHT};
    x += width;
  }
  // An unknown name gives an empty box, which inside never matches.
  return {};
}

MenuBox open_menu_list_box() {
  if (g_menu.open_item.empty()) return {};
  const std::vector<const MenuItem*> under = items_under(g_menu.open_item);
  int width = LIST_MIN_WIDTH;
  for (const MenuItem* item : under) width = std::max(width, caption_width(item->name));
  const MenuBox top = menu_item_box(g_menu.open_item);
  // The list hangs under its top item, at least LIST_MIN_WIDTH wide and one row per child: 3
  // children give 3 * MENU_ROW_HEIGHT.
  return {top.x, MENU_STRIP_HEIGHT, width, static_cast<int>(under.size()) * MENU_ROW_HEIGHT};
}

bool menu_list_open() { return !g_menu.open_item.empty(); }

// Tried in order: a strip item, the bare strip, then the open list. true means the menu took the
// click; a click on a disabled list row is taken and leaves the list open.
bool inject_menu_click(int x, int y) {
  if (const MenuItem* item = top_item_at(x, y)) {
    click_top_item(*item);
    return true;
  }
  if (y >= 0 && y < menu_strip_height()) {
    g_menu.open_item.clear();
    return true;
  }
  if (!menu_list_open()) return false;
  const MenuItem* item = list_item_at(x, y);
  if (item == nullptr) {
    g_menu.open_item.clear();  // a click elsewhere closes the list and is spent on that
  } else if (item->enabled) {
    choose(*item);
    g_menu.open_item.clear();
  }
  return true;
}

bool menu_pointer_moved(int x, int y) {
  g_menu.pointer_x = x;
  g_menu.pointer_y = y;
  // Reports whether the pointer is over the strip or the open list.
  return (y >= 0 && y < menu_strip_height()) || inside(open_menu_list_box(), x, y);
}

bool close_menu_list() {
  const bool was_open = menu_list_open();
  g_menu.open_item.clear();
  return was_open;
}

MenuPicture render_menu_picture(int width) {
  MenuPicture picture;
  const MenuBox list = open_menu_list_box();
  // The picture grows past width where the open list sticks out; pixels outside the strip and list
  // stay 0.
  picture.width = std::max(width, list.x + list.width);
  picture.height = std::max(menu_strip_height(), list.y + list.height);
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  // With no top items the picture is empty.
  if (picture.height == 0) return picture;
  Canvas canvas{picture};
  canvas.fill({0, 0, width, MENU_STRIP_HEIGHT}, STRIP_COLOUR);
  canvas.fill({0, MENU_STRIP_HEIGHT - 1, width, 1}, LINE_COLOUR);
  const MenuItem* pointed = top_item_at(g_menu.pointer_x, g_menu.pointer_y);
  for (const MenuItem* item : items_under("")) {
    // The open item stays lit wherever the pointer is.
    const bool lit = item->name == g_menu.open_item || (item == pointed && item->enabled);
    draw_caption(canvas, *item, menu_item_box(item->name), lit);
  }
  if (menu_list_open()) draw_open_list(canvas);
  return picture;
}

}  // namespace kit

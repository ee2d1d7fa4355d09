/*
 * Shows a scrollable dictionary overlay whose pages come from the "mon_dic" script.
 * open_dictionary reads the lines and page count, composes the base picture, picks a page and
 * builds that page's text strip and picture, then sets the overlay mode. A page counts as unlocked
 * when global flag DICTIONARY_FLAG_BASE plus its number is set, which open_dictionary_at does. The
 * click, hover, wheel and held-arrow handlers change only the hovered part, the page and the
 * scroll, which draw_dictionary reads each frame. close_dictionary frees the pictures and lines
 * but keeps the current page for the next opening.
 */
#include "screens/dictionary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/glyph_atlas.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "screens/screen_pictures.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/operation_log.h"
#include "formats/params.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/state.h"

Dictionary g_dictionary;

namespace {

void reset_dictionary() { g_dictionary = Dictionary{}; }
// Registering lets the shared state reset clear the viewer's fields.
const bool dictionary_registered = register_state_reset(reset_dictionary);

struct Rect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;  // exclusive
  int y2 = 0;  // exclusive
  bool holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

struct PartLayout {
  Rect rect;
  const char* normal_picture;
  const char* hover_picture;
};
// In the order of DictionaryPart, from the bar.
constexpr std::array<PartLayout, DICTIONARY_PARTS> kParts = {{
    {{1086, 68, 1098, 578}, "SYS_MP_BAR", "SYS_MP_CUR"},
    {{101, 328, 140, 392}, "SYS_MP_BACK1", "SYS_MP_BACK2"},
    {{1141, 328, 1180, 392}, "SYS_MP_NEXT1", "SYS_MP_NEXT2"},
    {{1167, 643, 1244, 703}, "SYS_MP_EXIT1", "SYS_MP_EXIT2"},
    {{1079, 607, 1105, 633}, "SYS_MP_UP1", "SYS_MP_UP2"},
    {{1079, 639, 1105, 665}, "SYS_MP_DOWN1", "SYS_MP_DOWN2"},
}};

constexpr int kStripWidth = 380;
constexpr int kTextSize = 18;
constexpr uint32_t kTextColour = 0xFFFFFFu;
constexpr int kPictureX = 176;
constexpr int kPictureY = 40;
constexpr int kStripX = 680;
constexpr int kStripY = 77;
constexpr int kThumbX = 1079;
constexpr int kThumbTop = 60;
// The bar's top and length match the bar's rectangle, 68 to 578.
constexpr int kBarTop = 68;
constexpr int kBarLength = 510;
// The wheel moves 30 pixels a notch; a held arrow moves 8 pixels each call.
constexpr int kWheelStep = 30;
constexpr int kHeldArrowStep = 8;
// "MAX" is looked for in this many lines from the top.
constexpr int kCountLines = 10;

// Part numbers start at 1, with the bar as number 1.
const PartLayout& part(int number) { return kParts[static_cast<size_t>(number - 1)]; }

// Calls fn with each soft image and graph pair of the open viewer.
template <typename Fn>
void for_each_viewer_picture(Fn&& fn) {
  // Each pair is passed by reference, so fn may free the pair or make its graph again.
  Dictionary& dictionary = g_dictionary;
  fn(dictionary.base_image, dictionary.base_graph);
  fn(dictionary.page_image, dictionary.page_graph);
  fn(dictionary.strip_image, dictionary.strip_graph);
  for (int i = 0; i < DICTIONARY_PARTS; ++i) fn(dictionary.hover_images[i], dictionary.hover_graphs[i]);
}

void free_viewer_pictures() { for_each_viewer_picture(free_screen_picture); }

bool page_unlocked(int page) { return test_global_flag(DICTIONARY_FLAG_BASE + page); }

// The lines of "mon_dic" and the page count its "MAX" line gives; no lines
// when it cannot be loaded.
void read_pages() {
  Dictionary& dictionary = g_dictionary;
  dictionary.lines.clear();
  dictionary.page_count = 0;
  // When the script is missing, the page count stays 0, so no page can be chosen or stepped to.
  if (!load_optional_script("mon_dic", 1)) return;
  dictionary.lines = g_script.slots[1].strings;
  // Only the first ten lines are searched and the first "MAX" wins. A count above
  // DICTIONARY_MAX_PAGE is cut to it, and a negative one becomes 0.
  const size_t searched = std::min(dictionary.lines.size(), static_cast<size_t>(kCountLines));
  for (size_t i = 0; i < searched; ++i) {
    if (get_param(dictionary.lines[i], 0) != "MAX") continue;
    dictionary.page_count = std::clamp(parse_integer(get_param(dictionary.lines[i], 1)), 0, DICTIONARY_MAX_PAGE);
    return;
  }
}

void compose_base() {
  Dictionary& dictionary = g_dictionary;
  dictionary.base_image = load_picture_uncached("sys_mp_base");
  for (int i = 0; i < DICTIONARY_PARTS; ++i) {
    // The normal picture is blended into the base and deleted. The hover picture is kept to draw
    // over it while the part is pointed at.
    const int normal = load_picture_uncached(kParts[i].normal_picture);
    blend_soft_image_clipped(dictionary.base_image, kParts[i].rect.x1, kParts[i].rect.y1, normal);
    if (normal != -1) kit::DeleteSoftImage(normal);
    dictionary.hover_images[i] = load_picture_uncached(kParts[i].hover_picture);
  }
}

void choose_first_unlocked_page() {
  Dictionary& dictionary = g_dictionary;
  // A page already chosen, for example by open_dictionary_at, is kept. Otherwise the lowest
  // unlocked page is chosen, and the page stays 0 when none is unlocked.
  if (dictionary.current_page != 0) return;
  for (int page = 1; page <= dictionary.page_count; ++page) {
    if (!page_unlocked(page)) continue;
    dictionary.current_page = page;
    return;
  }
}

// The text lines of the current page: from the line after ":NNN" up to the
// next line that begins with ':'. False when the page has no section.
bool find_page_lines(std::vector<std::string>& page_lines) {
  const Dictionary& dictionary = g_dictionary;
  if (dictionary.current_page < 1) return false;
  char header[16];
  // For example, page 7 gives ":007". The whole line must match, in either case.
  std::snprintf(header, sizeof header, ":%03d", dictionary.current_page);
  const auto section = std::find_if(dictionary.lines.begin(), dictionary.lines.end(),
                                    [&](const std::string& line) { return platform::sjis_equal_nocase(line, header); });
  if (section == dictionary.lines.end()) return false;
  const auto end = std::find_if(section + 1, dictionary.lines.end(),
                                [](const std::string& line) { return !line.empty() && line[0] == ':'; });
  page_lines.assign(section + 1, end);
  // A longer page is reported and cut to the first DICTIONARY_MAX_LINES lines.
  if (page_lines.size() > static_cast<size_t>(DICTIONARY_MAX_LINES)) {
    report_script_problem("辞書のページの行が多すぎる: ", header);
    page_lines.resize(DICTIONARY_MAX_LINES);
  }
  return true;
}

void draw_text_strip(const std::vector<std::string>& page_lines) {
  Dictionary& dictionary = g_dictionary;
  const int count = static_cast<int>(page_lines.size());
  dictionary.strip_height = DICTIONARY_LINE_HEIGHT * count;
  dictionary.scroll = 0;
  // A page without lines gets no strip image; empty lines just leave gaps.
  dictionary.strip_image = count == 0 ? -1 : kit::MakeARGB8ColorSoftImage(kStripWidth, dictionary.strip_height);
  for (int i = 0; i < count; ++i) {
    if (page_lines[i].empty()) continue;
    RUN_OPERATION(draw_text_sized, page_lines[i], 0, DICTIONARY_LINE_HEIGHT * i, dictionary.strip_image, kTextColour,
                  kTextSize, kTextSize);
  }
}

// The previous (-1) or next (+1) unlocked page, wrapping; the page stays
// when no other is unlocked.
void step_page(int direction) {
  Dictionary& dictionary = g_dictionary;
  const int count = dictionary.page_count;
  if (count == 0) return;
  for (int k = 1; k <= count; ++k) {
    const int offset = direction < 0 ? -k - 1 : k - 1;
    // The result wraps in 1..count. With 5 pages, the next after 5 is (5 % 5 + 5) % 5 + 1 = 1, and
    // the previous before 1 is ((1 - 2) % 5 + 5) % 5 + 1 = 5. The last candidate is the current
    // page itself.
    const int candidate = ((dictionary.current_page + offset) % count + count) % count + 1;
    if (!page_unlocked(candidate)) continue;
    dictionary.current_page = candidate;
    break;
  }
  // The page is rebuilt with its graphs even when it did not change.
  load_dictionary_page(1);
}

int scroll_limit() { return std::max(g_dictionary.strip_height - DICTIONARY_VIEW_HEIGHT, 0); }
bool scrollable() { return g_dictionary.strip_height > DICTIONARY_VIEW_HEIGHT; }

void scroll_by(int64_t amount) {
  if (!scrollable()) return;
  // The sum is done in 64 bits and kept between 0 and the limit.
  g_dictionary.scroll = static_cast<int>(std::clamp<int64_t>(g_dictionary.scroll + amount, 0, scroll_limit()));
}

// Dragging the thumb: the mouse's place on the bar gives the scroll.
void scroll_to_mouse() {
  // With a limit of 400 and the mouse at y 323, the scroll is 400 * 255 / 510 = 200. A mouse above
  // the bar gives 0.
  const int64_t scroll = int64_t{scroll_limit()} * (g_system.mouse_y - kBarTop) / kBarLength;
  g_dictionary.scroll = static_cast<int>(std::clamp<int64_t>(scroll, 0, scroll_limit()));
}

void draw_at(int x, int y, int graph, int use_alpha) {
  kit::DrawGraph(x + g_system.draw_offset_x, y + g_system.draw_offset_y, graph, use_alpha);
}

}  // namespace

void open_dictionary_at(int n) {
  // Only 0 opens the viewer; other numbers just select a page and unlock it.
  if (n == 0) {
    open_dictionary();
    return;
  }
  if (n < 1 || n > DICTIONARY_MAX_PAGE) {
    report_script_problem("辞書のページ番号が範囲外: ", std::to_string(n));
    return;
  }
  g_dictionary.current_page = n;
  // The result is written before the flag is set: 1 means the page was already unlocked, 2 means
  // this call unlocks it.
  set_variable(varid::V + DICTIONARY_RESULT_VARIABLE, page_unlocked(n) ? 1 : 2);
  set_global_flag(DICTIONARY_FLAG_BASE + n);
}

void open_dictionary() {
  free_viewer_pictures();
  read_pages();
  compose_base();
  choose_first_unlocked_page();
  g_dictionary.hovered = DICT_PART_NONE;
  g_dictionary.scroll_mode = DICT_SCROLL_NONE;
  // No graphs are made here because restore_dictionary_graphics makes all of them next.
  load_dictionary_page(0);
  restore_dictionary_graphics();
  g_words.OverlayMode = OVERLAY_DICTIONARY;
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_SCREEN_OPEN);
}

void load_dictionary_page(int make_graphs) {
  std::vector<std::string> page_lines;
  // A page without a section keeps the previous strip and picture.
  if (!find_page_lines(page_lines)) return;
  Dictionary& dictionary = g_dictionary;
  free_screen_picture(dictionary.strip_image, dictionary.strip_graph);
  free_screen_picture(dictionary.page_image, dictionary.page_graph);
  draw_text_strip(page_lines);
  char name[16];
  // For example, page 12 loads "mondic012".
  std::snprintf(name, sizeof name, "mondic%03d", dictionary.current_page);
  dictionary.page_image = load_picture_uncached(name);
  if (make_graphs == 0) return;
  remake_screen_graph(dictionary.page_image, dictionary.page_graph);
  remake_screen_graph(dictionary.strip_image, dictionary.strip_graph);
}

void click_dictionary(int buttons) {
  Dictionary& dictionary = g_dictionary;
  // The right button closes the viewer wherever the mouse is.
  if (buttons & kit::MOUSE_INPUT_RIGHT) {
    close_dictionary();
    return;
  }
  switch (dictionary.hovered) {
    case DICT_PART_BAR:
      if (!scrollable()) break;
      dictionary.scroll_mode = DICT_SCROLL_DRAG;
      scroll_to_mouse();
      break;
    case DICT_PART_PREVIOUS: step_page(-1); break;
    case DICT_PART_NEXT: step_page(1); break;
    case DICT_PART_CLOSE: close_dictionary(); break;
    // The arrows only set a mode; hold_dictionary_scroll scrolls while it lasts, and
    // end_dictionary_drag clears it.
    case DICT_PART_UP: dictionary.scroll_mode = DICT_SCROLL_UP; break;
    case DICT_PART_DOWN: dictionary.scroll_mode = DICT_SCROLL_DOWN; break;
    default: break;
  }
}

void end_dictionary_drag() { g_dictionary.scroll_mode = DICT_SCROLL_NONE; }

void hover_dictionary() {
  Dictionary& dictionary = g_dictionary;
  // While the bar is dragged, the hovered part stays fixed and the mouse moves the scroll.
  if (dictionary.scroll_mode == DICT_SCROLL_DRAG) {
    scroll_to_mouse();
    return;
  }
  dictionary.hovered = DICT_PART_NONE;
  // The lowest-numbered part that holds the mouse is taken.
  for (int number = DICT_PART_BAR; number <= DICTIONARY_PARTS; ++number) {
    if (!part(number).rect.holds(g_system.mouse_x, g_system.mouse_y)) continue;
    dictionary.hovered = number;
    return;
  }
}

// A notch away from the player scrolls back towards the top.
void wheel_dictionary() { scroll_by(-int64_t{kWheelStep} * g_system.wheel_delta); }

void hold_dictionary_scroll() {
  switch (g_dictionary.scroll_mode) {
    case DICT_SCROLL_UP: scroll_by(-kHeldArrowStep); break;
    case DICT_SCROLL_DOWN: scroll_by(kHeldArrowStep); break;
    default: break;
  }
}

void draw_dictionary() {
  const Dictionary& dictionary = g_dictionary;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_at(0, 0, dictionary.base_graph, 0);
  draw_at(kPictureX, kPictureY, dictionary.page_graph, 1);
  // Only DICTIONARY_VIEW_HEIGHT rows of the strip are drawn, starting at the scroll.
  kit::DrawRectGraph(kStripX + g_system.draw_offset_x, kStripY + g_system.draw_offset_y, 0, dictionary.scroll,
                     kStripWidth, DICTIONARY_VIEW_HEIGHT, dictionary.strip_graph, 1, 0);
  if (scrollable())
    draw_at(kThumbX, kThumbTop + dictionary.scroll * kBarLength / scroll_limit(), dictionary.hover_graphs[0], 1);
  // The bar has no hover picture of its own, since its slot holds the thumb drawn above.
  if (dictionary.hovered >= DICT_PART_PREVIOUS) {
    const Rect& rect = part(dictionary.hovered).rect;
    draw_at(rect.x1, rect.y1, dictionary.hover_graphs[dictionary.hovered - 1], 1);
  }
}

void restore_dictionary_graphics() {
  for_each_viewer_picture([](int& image, int& graph) { remake_screen_graph(image, graph); });
}

void close_dictionary() {
  Dictionary& dictionary = g_dictionary;
  // The page count and current page are not cleared, so the next opening returns to the same page.
  free_viewer_pictures();
  dictionary.lines.clear();
  dictionary.strip_height = 0;
  dictionary.scroll = 0;
  dictionary.hovered = DICT_PART_NONE;
  dictionary.scroll_mode = DICT_SCROLL_NONE;
  g_words.OverlayMode = OVERLAY_NONE;
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
}

// The dictionary viewer (overlay 6): the title's glossary of numbered pages,
// each a picture and a column of text from the data script "mon_dic", which
// the story unlocks one by one in the persistent flags E501 and up. The
// viewer shows the current page, steps to the previous or next unlocked
// page, scrolls the text with a bar, arrows or the wheel, and closes. The
// geometry is fixed for a 1280 x 720 screen.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int DICTIONARY_PARTS = 6;
// Pages 1 to 498: flag E(500 + n) marks page n, and E999 is kept for the
// game cleared.
constexpr int DICTIONARY_MAX_PAGE = 498;
constexpr int DICTIONARY_FLAG_BASE = 500;
constexpr int DICTIONARY_LINE_HEIGHT = 30;
constexpr int DICTIONARY_VIEW_HEIGHT = 570;
constexpr int DICTIONARY_MAX_LINES = 1000;
// V100 receives the unlock result: 1 when the page was unlocked before, 2
// when it is new.
constexpr int DICTIONARY_RESULT_VARIABLE = 100;

// The parts of the viewer, by their number in the hover word.
enum DictionaryPart : int {
  DICT_PART_NONE = 0,
  DICT_PART_BAR = 1,
  DICT_PART_PREVIOUS = 2,
  DICT_PART_NEXT = 3,
  DICT_PART_CLOSE = 4,
  DICT_PART_UP = 5,
  DICT_PART_DOWN = 6,
};

enum DictionaryScrollMode : int {
  DICT_SCROLL_NONE = 0,
  DICT_SCROLL_UP = 1,
  DICT_SCROLL_DOWN = 2,
  DICT_SCROLL_DRAG = 3,
};

// The viewer's words; the pictures exist only while it is open (handles -1
// otherwise). The current page outlives the viewer.
struct Dictionary {
  int current_page = 0;  // 0 when none
  int page_count = 0;
  std::vector<std::string> lines;  // the string table of "mon_dic"
  int base_image = -1;             // "sys_mp_base" with the parts blended in
  int base_graph = -1;
  int page_image = -1;  // "mondic%03d" of the current page
  int page_graph = -1;
  int strip_image = -1;  // the page's text, 380 wide
  int strip_graph = -1;
  int strip_height = 0;
  int scroll = 0;
  int hovered = DICT_PART_NONE;
  int scroll_mode = DICT_SCROLL_NONE;
  // The thumb of the bar, then the hovered previous, next, close, up, down.
  std::array<int, DICTIONARY_PARTS> hover_images{-1, -1, -1, -1, -1, -1};
  std::array<int, DICTIONARY_PARTS> hover_graphs{-1, -1, -1, -1, -1, -1};
};
extern Dictionary g_dictionary;

// DICT n: 0 opens the viewer; 1 to 498 unlock page n, make it the current
// page and set V100. Any other n is a content error.
void open_dictionary_at(int n);
void open_dictionary();
// Lays out the current page's text strip and picture; graphs too with
// make_graphs 1. A page without a section changes nothing.
void load_dictionary_page(int make_graphs);
void click_dictionary(int buttons);
void end_dictionary_drag();
void hover_dictionary();
void wheel_dictionary();
// Every frame while the viewer is open: a held arrow scrolls.
void hold_dictionary_scroll();
void draw_dictionary();
void restore_dictionary_graphics();
void close_dictionary();

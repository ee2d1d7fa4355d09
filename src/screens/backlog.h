// The backlog screen: every page of the message history laid out as short
// lines on its own base picture, scrolled by a bar, arrows and the wheel,
// with marks beside the speakers' lines that play the recorded voices.
#pragma once

#include <array>
#include <string>
#include <vector>

// One line of the backlog: an empty page gap, a header (">" + speaker + ","
// + the page's voices) or a piece of page text. Headers are known by the
// flag, so a story line that starts with ">" stays text.
struct BacklogLine {
  std::string text;
  bool header = false;
};

enum BacklogPart : int {
  BACKLOG_BAR = 0,
  BACKLOG_THUMB,
  BACKLOG_UP,
  BACKLOG_UP_HOVERED,
  BACKLOG_DOWN,
  BACKLOG_DOWN_HOVERED,
  BACKLOG_VOICE_MARK,
  BACKLOG_VOICE_MARK_HOVERED,
  BACKLOG_PART_COUNT,
};

enum BacklogHover : int {
  BACKLOG_HOVER_NONE = 0,
  BACKLOG_HOVER_UP = 1,
  BACKLOG_HOVER_DOWN = 2,
  BACKLOG_HOVER_BAR = 3,
  BACKLOG_HOVER_VOICE_ROW = 10,  // + the visible row
};

constexpr int BACKLOG_MAX_ROWS = 20;

struct BacklogScreen {
  int base_image = -1;
  int base_graph = -1;
  int text_image = -1;  // the visible lines
  int text_graph = -1;
  std::array<int, BACKLOG_PART_COUNT> part_images{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<int, BACKLOG_PART_COUNT> part_graphs{-1, -1, -1, -1, -1, -1, -1, -1};
  int up_height = 0;
  int bar_width = 0;
  int thumb_height = 0;
  std::vector<BacklogLine> lines;  // oldest first
  int line_bytes = 2;              // the widest line in bytes
  int rows = 0;                    // visible rows
  std::array<std::string, BACKLOG_MAX_ROWS> row_voices;  // the voice marked on each row, or empty
  int hovered = BACKLOG_HOVER_NONE;
  int thumb_offset = 0;  // pixels below the top of the thumb track
  int dragging = 0;
};
extern BacklogScreen g_backlog;

// Cuts a page text into backlog lines of at most width bytes (at least 2),
// never inside a character, and at every line break.
std::vector<std::string> cut_backlog_text(const std::string& text, int width);
// The widest line in bytes for the current window style's pitch, and the
// visible rows; each reports a configuration that cannot divide.
int backlog_line_width();
int backlog_visible_rows();
// Lays the visible lines out at the current HistoryOffset.
void lay_out_backlog_lines();

void open_backlog();
void draw_backlog();
void backlog_hit_test();
void backlog_input(int buttons);
void backlog_wheel();
void backlog_hold_repeat();
void end_backlog_drag();
void rebuild_backlog_graphs();
void close_backlog();

// A small drawing toolkit of its own: a fixed-pitch 16-pixel font rendered
// once at start-up, texts drawn with it into 32-bit soft images (menus,
// the font panel and save plates use it), a vertical scroll bar, and five
// debug panes. The panes are inert: nothing gives them a size or shows them;
// with debug output on (`emaki --debug`) the error sink fills them, and at
// exit the error pane's lines are written to "ERR_LOG.TXT".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int SMALL_CELL = 16;

// The 16 x 16 cells, one intensity byte a pixel, numbered as the glyph
// atlas's cells.
extern std::vector<uint8_t> g_small_font_atlas;

void build_small_font_atlas();
void render_small_glyph(int code);
// Draws at most width / 8 - 2 bytes of the text, its first cell's top-left
// at (x, y); colour masks each glyph pixel (v x 0x01010101).
void draw_small_text(const std::string& text, int x, int y, int width, uint32_t colour, int image);
void draw_small_glyph(int code, uint32_t colour, int x, int y, int image);

// The scroll bar's results.
struct ScrollBarThumb {
  int shown = 0;
  int position = 0;
  int length = 0;
};
// Draws a vertical scroll bar; an invalid image leaves thumb as it is.
void draw_scroll_bar(int x, int y, int width, int height, int first, int total, int visible, int flags, int image,
                     ScrollBarThumb& thumb);

struct DebugPane {
  int image = -1;
  int width = 0;
  int height = 0;
  int rows = 0;
  int first = 0;
  std::vector<std::string> lines;
  ScrollBarThumb thumb;
};
constexpr int DEBUG_PANE_COUNT = 5;
extern std::array<DebugPane, DEBUG_PANE_COUNT> g_debug_panes;

// Makes each pane's soft image anew at its size (the scene reset).
void create_debug_panes();
void debug_pane_add_line(int pane, const std::string& text);
void render_debug_pane(int pane);
// Pane 0 shows the source of slot 0's script, which the engine does not
// keep: the pane is emptied.
void debug_show_script();
// The row of pane 0 that shows a source line: the first whose source-line
// map entry is the line, else the line itself.
int map_script_line(int line);
// Writes pane 1's lines (the error messages) to "ERR_LOG.TXT" in the current
// folder, in UTF-8; nothing when the pane is empty, one line on stderr when
// the file cannot be written.
void save_error_log();

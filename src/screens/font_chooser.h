// The font chooser: a panel over the configuration screen listing the
// installed Japanese fonts in up to three columns of sixteen, with buttons
// for bold glyphs, three glyph sizes, applying and paging.
#pragma once

struct FontPanel {
  int open = 0;
  int image = -1;
  int graph = -1;
  int columns = 1;
  int rows = 0;
  int x = 0;  // game pixels
  int y = 0;
  int font_count = 0;
  int page = 0;
  int page_count = 1;
  int chosen_font = 0;  // 1 + index into the installed fonts, 0 none
  int hover = 0;        // 0 none, 1-48 a place of the page, 100-106 the buttons
  int saved_bold = 0;   // G52 and G53 as the panel opened
  int saved_size = 0;
};

extern FontPanel g_font_panel;

constexpr int FONTS_PER_PAGE = 48;

void open_font_panel();
void render_font_panel();
void font_panel_hit_test();
// buttons: bit 0 left, bit 1 right.
void font_panel_input(int buttons);
// Drops the panel's picture and marks it closed.
void close_font_panel();

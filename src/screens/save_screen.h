// The save and load screen (overlay mode 5): pages of slot plates with their
// date, time, comment and thumbnail over a frozen picture of the scene; a
// click saves or loads, and the delete, copy and move buttons act on the
// slot files. Also the window menu's enabling by the save lock.
#pragma once

#include <vector>

// One picture of the screen: a soft image and the graph made from it.
struct ScreenPicture {
  int image = -1;
  int graph = -1;
};

enum SaveScreenSubMode : int {
  SUB_ORDINARY = 0,
  SUB_DELETE = 1,
  SUB_COPY_SOURCE = 2,
  SUB_MOVE_SOURCE = 3,
  SUB_COPY_TARGET = 4,
  SUB_MOVE_TARGET = 5,
};

// Hover ids besides the page tabs (1 to 20) and the slots (100 + index).
enum SaveScreenButton : int {
  BUTTON_DELETE = 21,
  BUTTON_CLOSE = 22,
  BUTTON_PREVIOUS_PAGE = 23,
  BUTTON_NEXT_PAGE = 24,
  BUTTON_COPY = 25,
  BUTTON_MOVE = 26,
  BUTTON_TO_SAVE = 27,
  BUTTON_TO_LOAD = 28,
  HOVER_FIRST_SLOT = 100,
};

// A question of the screen: the panel's kind, the slot it is about, the
// source of a copy, and the number of the panel that asks it
// (ConfirmPanel::opened).
struct SaveQuestion {
  int kind = 0;
  int slot = 0;
  int source = 0;
  int panel = 0;
};

struct SaveScreen {
  int mode = 0;  // 1 save, 0 load
  int remembered_save_page = 0;
  int remembered_load_page = 0;
  int hover = 0;
  int sub_mode = SUB_ORDINARY;
  int source_slot = 0;
  // The question a click asked through a confirmation panel: the answer of
  // that panel acts on it, wherever the pointer then is.
  SaveQuestion question;
  int preview_slot = -1;  // the slot whose thumbnail the preview shows
  ScreenPicture base;
  ScreenPicture lit;
  ScreenPicture hover_picture;
  ScreenPicture slot_frame;
  ScreenPicture slot_frame_pointed;
  ScreenPicture preview;
  ScreenPicture marker;
  std::vector<ScreenPicture> plates;
};
extern SaveScreen g_save_screen;

// Pages the screen shows: save_pages, at most 20, and only pages whose first
// slot is 100 or below.
int save_screen_page_count();
// The screen's position of slot index i of a page.
void slot_position(int index, int& x, int& y);

void open_save_load_screen(int save);
void close_save_load_screen();
void save_load_hit_test();
void save_load_input(int buttons);
void draw_save_load_screen();
void rebuild_save_screen_graphs();
void refresh_slot_page(int page);
void render_slot_plate(int index);
int load_slot_thumbnail(int slot);
// The yes (or, for a notice, OK) of the panel numbered `panel`: acts on the
// screen's question only when that panel asked it, and returns to sub-mode 0.
void apply_save_confirm_result(int panel);

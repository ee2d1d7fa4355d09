// Confirmation panels: a small modal picture in the middle of the screen with
// a message and one or two buttons (ten kinds, name entry among them), the
// confirmation texts "_sys_mes" may replace, and the plain start-up notice.
#pragma once

#include <string>

// The confirmation texts by their place in g_strings.confirm_texts.
enum ConfirmTextIndex : int {
  CONFIRM_SAVED = 0,
  CONFIRM_EXIT = 1,
  CONFIRM_KAISO = 2,
  CONFIRM_TITLE = 3,
  CONFIRM_LOAD = 4,
  CONFIRM_DELETE = 5,
  CONFIRM_OVERCOPY = 6,
  CONFIRM_OVERSAVE = 7,
  CONFIRM_CHANGE_NAME = 8,
  CONFIRM_CANTSAVE = 9,
};

// The panel kinds (ConfirmKind).
enum ConfirmKindValue : int {
  CONFIRM_KIND_NAME_ENTRY = 1,
  CONFIRM_KIND_QUIT = 2,
  CONFIRM_KIND_TITLE = 3,
  CONFIRM_KIND_OVERWRITE_SAVE = 4,
  CONFIRM_KIND_DELETE = 5,
  CONFIRM_KIND_SAVED_NOTICE = 6,
  CONFIRM_KIND_LOAD = 7,
  CONFIRM_KIND_END_RECOLLECTION = 8,
  CONFIRM_KIND_OVERWRITE_COPY = 9,
  CONFIRM_KIND_CANNOT_SAVE = 10,
};

// The panel's pictures and layout; every handle -1 when absent.
struct ConfirmPanel {
  int backdrop_image = -1;
  int backdrop_graph = -1;
  int panel_image = -1;
  int panel_graph = -1;
  int button_images[6] = {-1, -1, -1, -1, -1, -1};  // OK, OK pointed, yes, yes pointed, no, no pointed
  int button_graphs[6] = {-1, -1, -1, -1, -1, -1};
  int text_image = -1;
  int text_graph = -1;
  int panel_width = 0;
  int panel_height = 0;
  int button_width = 0;
  int button_height = 0;
  int panel_x = 0;
  int panel_y = 0;
  int left_x = 0;  // the yes button
  int left_y = 0;
  int right_x = 0;  // the no or OK button
  int right_y = 0;
  int hover = 0;  // 0 none, 1 left, 2 right
  int notice_frames = 0;
  int name_input = -1;
  // Counts the panels opened, so the number names the open one: an answer
  // acts only on the question its own panel asked.
  int opened = 0;
};
extern ConfirmPanel g_confirm_panel;

// The ten defaults, then the lines of "_sys_mes" that name one of their keys.
void load_system_messages();
void open_confirm_panel(const std::string& text, int kind);
// Draws the open panel (every frame while a kind is set) and polls the name input.
void draw_confirm_panel();
void confirm_panel_hit_test();
// Bit 0 left, bit 1 right.
void confirm_panel_input(int buttons);
void close_confirm_panel();
void rebuild_confirm_panel_graphs();
// Writes name 0 to the registry value NAME1 and sets the name-changed marks.
void store_player_name();
// Draws a one-line notice, presents it and waits for a key.
void show_notice(const std::string& cp932_text);

// The 16 quick buttons on the message window (skip, auto, backlog, saves,
// configuration, quit and the like): their pictures, the zoom while the
// pointer rests on one, the rules that enable them and their actions, which
// the keyboard and the right-click menu run too.
#pragma once

#include <array>

constexpr int QUICK_BUTTON_COUNT = 16;

enum QuickButtonState : int {
  QUICK_BUTTON_ABSENT = -1,
  QUICK_BUTTON_NORMAL = 0,   // picture A
  QUICK_BUTTON_HOVERED = 1,  // picture B
  QUICK_BUTTON_ACTIVE = 2,   // picture C
};

struct QuickButton {
  int state = QUICK_BUTTON_ABSENT;
  int width = 0;  // of the "A" picture
  int height = 0;
  std::array<int, 3> images{-1, -1, -1};  // A, B, C soft images, owned
  std::array<int, 3> graphs{-1, -1, -1};
  int hover = 0;  // zoom, 0 up to quick_button_hover_max
};

struct QuickButtons {
  std::array<QuickButton, QUICK_BUTTON_COUNT> buttons;  // button n at index n - 1
  int hovered = 0;  // 0 none, else 1 to 16
};

// The panic picture shown while overlay 7 is open.
struct PanicPicture {
  int graph = -1;
};

extern QuickButtons g_quick_buttons;
extern PanicPicture g_panic_picture;

// Loads "SYS_QB01A" to "SYS_QB16C"; a button without its "A" picture does
// not exist.
void load_quick_buttons();
void rebuild_quick_button_graphs();
// Recomputes every button's state and the hovered button.
void update_quick_button_hover();
// Skip and auto mode change through these, so the skip and auto buttons
// always show the mode in force.
void set_skip_flag(int flag);
void set_auto_speed(int speed);
// Ends auto mode and a skip armed but not yet running, which a play thrown
// away (a new game, a return to play) must not hand on to the next one.
void end_auto_and_armed_skip();
void draw_quick_buttons();
// True when a quick button took the click.
bool click_quick_button(int buttons);
// Runs action 1 to 16.
void run_quick_button_action(int id);
// Shows the window hidden by the hide-window action again, fading in over ms.
void show_hidden_window(int ms);
// Makes the shown panic picture's graph again after every graph was lost
// (a screen-mode switch, a load).
void rebuild_panic_picture_graph();
// Closes the panic picture (a click): sound returns, the picture is freed.
void close_panic_picture();

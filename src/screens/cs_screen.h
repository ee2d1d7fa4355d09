// The title's own module: the hooks other parts call at fixed points, and the
// three-button route selection screen (game mode 4). Each button shows how
// often it was picked before as a row of marks; the third stays locked until
// each of the first two was picked five times. The pick goes to V204 and the
// script goes on in play. The geometry is fixed for a 1280 x 720 screen.
#pragma once

#include <array>
#include <string>

// Route counts and the lock in bank V: V200 is 1 once the third button is
// unlocked, V201 to V203 count the picks of buttons 1 to 3, V204 holds the
// last pick.
constexpr int CS_UNLOCKED_VARIABLE = 200;
constexpr int CS_PICK_VARIABLE = 204;
constexpr int CS_BUTTONS = 3;
constexpr int CS_PART_PICTURES = 7;

// The screen's pictures and words; every handle -1 when absent.
struct CsScreen {
  int base_image = -1;  // "sys_cs_base" with the buttons and marks blended in
  int base_graph = -1;
  // Hovered buttons 1 to 3, the marks, then the blinking next marks.
  std::array<int, CS_PART_PICTURES> part_images{-1, -1, -1, -1, -1, -1, -1};
  std::array<int, CS_PART_PICTURES> part_graphs{-1, -1, -1, -1, -1, -1, -1};
  int hovered = 0;  // 0 none, else the button
  int fade = 0;     // 0 while choosing; from 1 up, 8 a frame, after a pick
};
extern CsScreen g_cs_screen;

// Hooks of the title module. Picture names of the layers, upper-cased.
std::string normalise_picture_name(const std::string& name);
void init_title_module();
void draw_title_module_overlay();
void restore_title_module_state();

// The selection screen. The name is not used.
void start_cs_screen(const std::string& name);
void draw_cs_screen();
// The base picture into the scene image (save thumbnails in mode 4).
void compose_cs_screen_image(int image);
void hover_cs_screen();
void click_cs_screen(int buttons);
void release_cs_screen_button();
void wheel_cs_screen();
void tick_cs_screen();
// Frees the screen; after a pick, the picked button's count grows by one
// and play goes on.
void end_cs_screen();
void restore_cs_graphics();

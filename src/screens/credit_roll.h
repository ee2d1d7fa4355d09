// The credit roll: lines of text that rise from the bottom of the screen,
// fading in at first and out near the top, over two picture layers that
// cross-fade; the script adds a line each time the interval has passed, and
// the roll ends with a fade of the whole screen to black.
#pragma once

#include <array>
#include <string>
#include <vector>

struct CreditLine {
  int image = -1;  // -1: the slot is empty
  int graph = -1;
  int x = 0;
  int y = 0;
  int alpha = 0;
};

struct CreditRoll {
  int centre_x = 0;
  int interval = 0;  // 0.1 ms
  int line_height = 1;
  std::vector<CreditLine> slots;
  int current_slot = 0;  // the slot that took the last line
  int clock = 0;         // 0.1 ms since the last request
  std::array<int, 2> picture_images{-1, -1};  // the picture cache's
  std::array<int, 2> picture_graphs{-1, -1};
  std::array<int, 2> picture_alphas{};
  int current_layer = 0;
  int fast = 0;
  int ending = 0;  // 0 while running, else the end-fade counter
  int paused = 0;
};
extern CreditRoll g_credit_roll;

// Rises a line starts from and the y where alpha follows it down to 0.
constexpr int CREDIT_LINE_START_Y = 600;
constexpr int CREDIT_FADE_OUT_Y = 128;
constexpr int CREDIT_FAST_TICKS = 30;

void start_credit_roll(int x, int interval, int line_height);
void add_credit_line(const std::string& text);
void show_credit_picture(const std::string& name);
void end_credit_roll();
void pause_credit_roll();
void tick_credit_roll();
void draw_credit_roll();
void credit_roll_input(int buttons);
// The line and picture graphs made again from their soft images.
void rebuild_credit_roll_graphs();
// Frees the roll's lines and pictures and returns to play mode, S17 0: the
// title, a dropped script and a load leave a running roll this way.
void release_credit_roll();

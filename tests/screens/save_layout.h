// The game and thumbnail sizes and the pages of ten slots (2 x 5) that the
// save tests and the save benchmark play with.
#pragma once

#include "shell/config.h"
#include "shell/state.h"

namespace save_test {

inline void set_save_layout(int game_width, int game_height, int thumb_width, int thumb_height) {
  g_system.game_width = game_width;
  g_system.game_height = game_height;
  g_config.thumb_width = thumb_width;
  g_config.thumb_height = thumb_height;
  g_config.slot_columns = 2;
  g_config.slot_rows = 5;
}

// Where the plates of a page lie and their size.
inline void set_slot_grid(int x, int y, int step_x, int step_y, int width, int height) {
  g_config.slot_x = x;
  g_config.slot_y = y;
  g_config.slot_step_x = step_x;
  g_config.slot_step_y = step_y;
  g_config.slot_width = width;
  g_config.slot_height = height;
}

}  // namespace save_test

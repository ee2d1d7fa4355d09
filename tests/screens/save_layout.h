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

}  // namespace save_test

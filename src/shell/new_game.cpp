#include "shell/new_game.h"

#include <algorithm>

#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "screens/screen_mode.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

constexpr int PER_GAME_B_BYTES = 20000;  // B 10000 to 29999; the rest persists

void clear_per_game_banks() {
  VariableBank& banks = g_banks;
  banks.V.fill(0);
  std::fill_n(banks.B.begin(), PER_GAME_B_BYTES, 0);
  banks.F.fill(0);
  banks.S.fill(0);
  banks.R.fill(0);
  banks.D.fill(0);
  banks.L.fill(0);
}

// Offsets from the picture's centre of the places in the arrangements of one
// to five characters (S70 to S84), for 800-wide games and for other widths.
constexpr std::array<int32_t, 15> CHARACTER_OFFSETS_800 = {0,    -150, 150, -250, 0,   250, -250, -100,
                                                           100,  250,  -300, -150, 0, 150, 300};
constexpr std::array<int32_t, 15> CHARACTER_OFFSETS_OTHER = {0,    -200, 200, -320, 0,   320, -450, -150,
                                                             150,  450,  -500, -250, 0, 250, 500};

void set_character_positions() {
  auto& state = GameState();
  const bool explicit_x = g_config.character_x_explicit != 0;
  const auto& offsets = g_system.game_width == 800 ? CHARACTER_OFFSETS_800 : CHARACTER_OFFSETS_OTHER;
  for (int i = 0; i < 15; ++i)
    state[CHARACTER_CENTRE_X + i] = explicit_x ? g_config.character_x[i] : g_system.game_width / 2 + offsets[i];
}

void set_colours() {
  auto& state = GameState();
  for (int i = 0; i < 8; ++i) state[TEXT_COLOUR + i] = static_cast<int32_t>(static_cast<uint32_t>(g_config.game_colours[i]) | 0xFF000000u);
  // White, silver, then white and yellow in turn.
  constexpr std::array<uint32_t, 8> DEFAULT_COLOURS = {0xFFFFFFFF, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFF00,
                                                       0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00};
  if (static_cast<uint32_t>(state[TEXT_COLOUR]) == 0xFF000000u) {
    for (int i = 0; i < 8; ++i) state[TEXT_COLOUR + i] = static_cast<int32_t>(DEFAULT_COLOURS[i]);
  }
}

void set_window_layout() {
  const std::array<int32_t, 12> layout = {
      g_config.window_x,        g_config.window_y,    g_config.text_area_x,  g_config.text_area_y,
      g_config.text_area_width, g_config.text_area_height, g_config.text_columns, g_config.text_lines,
      g_config.text_pitch_x,    g_config.text_pitch_y, g_config.name_plate_x, g_config.name_plate_y};
  std::copy(layout.begin(), layout.end(), GameState().begin() + WINDOW_X);
}

}  // namespace

void reset_game_variables() {
  // The music plays on across the reset, so S808 keeps naming it: a save made
  // afterwards records it and a MUSIC of the same number continues it.
  const int32_t playing_bgm = GameState()[BGM_NUMBER];
  clear_per_game_banks();
  g_strings.names[9].clear();
  auto& state = GameState();
  state[BGM_NUMBER] = playing_bgm;
  state[NAME_CHANGED] = g_words.NameChangedFlag;
  for (int i = 0; i <= PATCH_ARCHIVE_COUNT; ++i) state[PATCH_PRESENT + i] = i == 0 ? 0 : g_archives.patch_present[i];
  set_colours();
  set_character_positions();
  set_window_layout();
  query_refresh_rate();
  // Every option is written, also one whose variable is 0 (V0).
  for (int i = 0; i < 4; ++i) set_variable(g_config.option_variable[i], SettingsBlock()[GAME_OPTIONS + i]);
  set_typing_speed();
  clear_history();
  // A skip armed in the last game would start on the new one's first read
  // line, and its auto mode would run the new one's pages.
  end_auto_and_armed_skip();
}

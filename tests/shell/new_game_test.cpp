// The new-game reset: what is cleared, what persists and the words seeded
// from the configuration.
#include <gtest/gtest.h>

#include "present/text_engine.h"
#include "script/banks.h"
#include "script/variables.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/new_game.h"
#include "shell/state.h"

namespace {

class NewGameTest : public ::testing::Test {
 protected:
  // Each test starts from a fully reset engine at width 800.
  void SetUp() override {
    reset_engine_state();
    g_system.game_width = 800;
  }
  void TearDown() override { reset_engine_state(); }
  int S(int n) { return GameState()[n]; }
};

// Values sit on both sides of each boundary: variables 5, 29999, 40003 and 54001 are cleared while
// 30000 and 50003 survive, the settings block and name 0 persist, name 9 is emptied, and S6 and
// S42 are seeded to 1.
TEST_F(NewGameTest, ClearsOnePlayThroughAndKeepsWhatPersists) {
  set_variable(5, 9);
  set_variable(10000 + 19999, 7);  // the last per-game byte
  set_variable(10000 + 20000, 8);  // the first persistent byte
  set_variable(40000 + 3, 1);
  set_variable(50000 + 3, 1);
  set_variable(54000 + 1, 4);
  SettingsBlock()[10] = 11;
  g_strings.names[9] = "title";
  g_strings.names[0] = "kept";
  g_words.NameChangedFlag = 1;
  g_archives.patch_present[2] = 1;
  g_words.SkipArmed = 1;

  reset_game_variables();

  EXPECT_EQ(get_variable(5), 0);
  EXPECT_EQ(get_variable(29999), 0);
  EXPECT_EQ(get_variable(30000), 8);
  EXPECT_EQ(get_variable(40003), 0);
  EXPECT_EQ(get_variable(50003), 1);
  EXPECT_EQ(get_variable(54001), 0);
  EXPECT_EQ(SettingsBlock()[10], 11);
  EXPECT_EQ(g_strings.names[9], "");
  EXPECT_EQ(g_strings.names[0], "kept");
  EXPECT_EQ(S(6), 1);
  EXPECT_EQ(S(40), 0);
  EXPECT_EQ(S(41), 0);
  EXPECT_EQ(S(42), 1);
  EXPECT_EQ(g_words.SkipArmed, 0) << "a skip armed in the last game";
}

struct PositionCase {
  int width;
  int explicit_x;
  std::array<int, 5> five;  // S80 to S84
};

class CharacterPositionTest : public NewGameTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(CharacterPositionTest, FiveCharacterPlaces) {
  const PositionCase& c = GetParam();
  g_system.game_width = c.width;
  g_config.character_x_explicit = c.explicit_x;
  // Entry i is 20 times i, so the explicit case's 200 to 280 shows that the five places come from
  // entries 10 to 14.
  for (int i = 0; i < 15; ++i) g_config.character_x[i] = 20 * i;
  reset_game_variables();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(S(80 + i), c.five[i]) << i;
}

// Derived places centre on half the width rounded down (801 gives 400) and step 150 apart at width
// 800 but 250 otherwise, so 801 starts at 400 - 500 = -100.
INSTANTIATE_TEST_SUITE_P(Widths, CharacterPositionTest,
                         ::testing::Values(PositionCase{800, 0, {100, 250, 400, 550, 700}},
                                           PositionCase{1024, 0, {12, 262, 512, 762, 1012}},
                                           PositionCase{801, 0, {-100, 150, 400, 650, 900}},
                                           PositionCase{1280, 1, {200, 220, 240, 260, 280}}));

// A black first colour swaps the whole set, even entry 1's 0x112233, for built-in colours;
// otherwise each value gains full alpha, 0x102030 becoming 0xFF102030.
TEST_F(NewGameTest, ColoursTakeTheDefaultSetWhenTheFirstIsBlack) {
  g_config.game_colours = {0x000000, 0x112233, 0, 0, 0, 0, 0, 0x445566};
  reset_game_variables();
  EXPECT_EQ(static_cast<uint32_t>(S(30)), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(S(31)), 0xFFC0C0C0u);
  EXPECT_EQ(static_cast<uint32_t>(S(37)), 0xFFFFFF00u);

  g_config.game_colours[0] = 0x102030;
  reset_game_variables();
  EXPECT_EQ(static_cast<uint32_t>(S(30)), 0xFF102030u);
  EXPECT_EQ(static_cast<uint32_t>(S(31)), 0xFF112233u);
}

TEST_F(NewGameTest, WindowLayoutOptionsAndTypingSpeed) {
  g_config.window_x = 11;
  g_config.name_plate_y = 22;
  // Option i copies SettingsBlock()[86 + i] into its variable: option 1 sets V7 to 6, and the
  // other three all target V0.
  g_config.option_variable = {0, 7, 0, 0};
  SettingsBlock()[86] = 5;
  SettingsBlock()[87] = 6;
  reset_game_variables();
  EXPECT_EQ(S(184), 11);
  EXPECT_EQ(S(195), 22);
  EXPECT_EQ(get_variable(7), 6);
  EXPECT_EQ(get_variable(0), 0);  // options 2 and 3 also write V0, last with G89 = 0
  EXPECT_EQ(g_text.TypeSpeed, 2);

  SettingsBlock()[61] = 1;
  reset_game_variables();
  EXPECT_EQ(g_text.TypeSpeed, 0);

  // Item 81 of type 3 makes G58 decide the speed even with G61 still 1 from above, since the reset
  // keeps the settings block.
  g_config_items[81].type = 3;
  SettingsBlock()[58] = 207;
  reset_game_variables();
  EXPECT_EQ(g_text.TypeSpeed, 4);
  SettingsBlock()[58] = 208;
  reset_game_variables();
  EXPECT_EQ(g_text.TypeSpeed, 0);
  // Settings out of their range count as the nearest end.
  SettingsBlock()[58] = 100000;
  reset_game_variables();
  EXPECT_EQ(g_text.TypeSpeed, 0);
  SettingsBlock()[58] = -60;
  reset_game_variables();
  EXPECT_EQ(g_text.TypeSpeed, 1);
}

}  // namespace

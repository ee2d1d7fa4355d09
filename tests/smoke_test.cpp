/*
 * Checks that reset_engine_state puts back a changed game mode and background name, and restores
 * WindowScaleRate to 1.0.
 */
#include <gtest/gtest.h>

#include "shell/state.h"

TEST(EngineState, ResetPutsWordsBack) {
  g_words.GameMode = 5;
  g_strings.background_name = "BG01";
  reset_engine_state();
  EXPECT_EQ(g_words.GameMode, 0);
  EXPECT_TRUE(g_strings.background_name.empty());
  EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, 1.0);
}

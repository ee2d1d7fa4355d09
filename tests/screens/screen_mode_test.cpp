#include "screens/screen_mode.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "script/banks.h"
#include "shell/new_game.h"
#include "shell/state.h"

namespace {

class ScreenModeTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

// Headless runs have no display to ask: S16 reads 60, also after the
// new-game reset, which measures it again.
TEST_F(ScreenModeTest, RefreshRateIsMeasuredInto16) {
  query_refresh_rate();
  EXPECT_EQ(GameState()[16], 60);
  GameState()[16] = 0;
  reset_game_variables();
  EXPECT_EQ(GameState()[16], 60);
}

TEST_F(ScreenModeTest, RefreshRateForTimingReadsNothingUsableAs60) {
  const struct {
    int word;
    int hz;
  } cases[] = {{0, 60}, {-144, 60}, {INT32_MIN, 60}, {1, 1}, {75, 75}, {144, 144}};
  for (const auto& c : cases) {
    GameState()[16] = c.word;
    EXPECT_EQ(game_refresh_rate(), c.hz) << c.word;
  }
}

}  // namespace

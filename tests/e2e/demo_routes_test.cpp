// The demo's route selection and dictionary, reached by jumping to the
// scripts the title menu calls: a route picked unlocks its page, and a
// golden frame pins the dictionary on its long second page.
#include <gtest/gtest.h>

#include "present/transitions.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/golden_frames.h"

namespace {

// A copy of the demo, since the unlocked pages are written to its system
// data file at the end.
class DemoRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
  }

  test_support::DemoGameCopy game_;
};

TEST_F(DemoRoutesTest, TheFirstRouteUnlocksTheMarketPage) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(jump_to_script_label("routes", 1));
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_CS_SCREEN && g_transition.kind == 0; }, 100));
  engine.click_at(engine.frames_run(), 400, 200);
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_PLAY; }, 60));
  EXPECT_EQ(g_banks.V[204], 1);
  EXPECT_EQ(g_banks.V[201], 1);
  // Click through the walk until the page is unlocked.
  for (int i = 0; i < 20 && !test_global_flag(501); ++i) {
    engine.click_at(engine.frames_run(), 640, 300);
    engine.run_frames(15);
  }
  EXPECT_TRUE(test_global_flag(501));
  EXPECT_EQ(g_banks.V[100], 2);
  EXPECT_EQ(g_dictionary.current_page, 1);
}

TEST_F(DemoRoutesTest, TheDictionaryOnItsLongPage) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  for (int page : {1, 2, 5}) set_global_flag(DICTIONARY_FLAG_BASE + page);
  g_dictionary.current_page = 2;
  ASSERT_TRUE(jump_to_script_label("glossary", 1));
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_DICTIONARY; }, 100));
  engine.wheel_at(engine.frames_run(), -2);
  engine.run_frames(4);
  EXPECT_EQ(g_dictionary.scroll, 60);
  test_support::expect_golden_frame(engine, "demo_dictionary.png");
  engine.click_at(engine.frames_run(), 1200, 670);
  engine.run_frames(2);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
}

}  // namespace

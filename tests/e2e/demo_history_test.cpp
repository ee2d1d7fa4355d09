// The demo's story and credits, played in the engine: the wheel replays an
// old page over its own background, the backlog scrolls and replays a
// voice, and the credit roll shows its lines, ends in play mode and, once
// the game was cleared, runs fast at a click.
#include <gtest/gtest.h>

#include "kit/frame.h"
#include "kit/headless.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "screens/backlog.h"
#include "screens/credit_roll.h"
#include "screens/history_replay.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

class DemoHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<EngineDriver>(game_.path());
    ASSERT_EQ(engine_->start_result(), EngineStart::RUNNING);
  }

  EngineDriver& engine() { return *engine_; }

  // Clicks through the page on screen once it waits.
  bool next_page() {
    if (!engine().run_until([] { return g_words.TextState == 1; }, 400)) return false;
    engine().click_at(engine().frames_run(), 640, 300);
    engine().run_frames(2);
    return true;
  }
  uint32_t pixel(int x, int y) {
    const kit::BackBuffer buffer = engine().back_buffer();
    return buffer.pixels[static_cast<size_t>(y) * buffer.width + x] & 0xFFFFFFu;
  }
  static bool blue_sky(uint32_t rgb) { return (rgb & 0xFF) > 150 && (rgb >> 16) < 120; }

  test_support::DemoGameCopy game_;
  std::unique_ptr<EngineDriver> engine_;
};

TEST_F(DemoHistoryTest, ReplayAndBacklogOfTheStory) {
  ASSERT_TRUE(jump_to_script_label("history", 0));
  for (int page = 0; page < 4; ++page) ASSERT_TRUE(next_page()) << page;
  ASSERT_EQ(g_history.text.size(), 4u);
  ASSERT_FALSE(blue_sky(pixel(640, 40)));  // the live page is in the night town

  // Two pages back stands the morning sky.
  ASSERT_TRUE(engine().run_until([] { return g_words.TextState == 1; }, 400));
  engine().wheel_at(engine().frames_run(), 1);
  engine().wheel_at(engine().frames_run() + 1, 1);
  engine().run_frames(3);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_HISTORY_REPLAY);
  EXPECT_EQ(g_history_view.HistoryOffset, 2);
  EXPECT_TRUE(blue_sky(pixel(640, 40)));
  engine().click_at(engine().frames_run(), 640, 300);
  engine().click_at(engine().frames_run() + 2, 640, 300);
  engine().run_frames(4);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_FALSE(blue_sky(pixel(640, 40)));

  // The backlog, by the wheel with the wheel-up setting on the backlog.
  ASSERT_TRUE(next_page());
  ASSERT_TRUE(engine().run_until([] { return g_words.TextState == 1; }, 400));
  SettingsBlock()[56] = 1;
  engine().wheel_at(engine().frames_run(), 1);
  engine().run_frames(2);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_BACKLOG);
  const BacklogScreen& backlog = g_backlog;
  ASSERT_GT(static_cast<int>(backlog.lines.size()), backlog.rows);
  const int up_x = g_config.backlog_bar_x + g_config.backlog_arrow_x + 4;
  const int up_y = g_config.backlog_bar_y + g_config.backlog_up_y + 4;
  engine().at_frame(engine().frames_run(), [&] {
    kit::inject_mouse_move(up_x, up_y);
    kit::inject_mouse_button(kit::MOUSE_INPUT_LEFT, true);
  });
  engine().at_frame(engine().frames_run() + 3, [] { kit::inject_mouse_button(kit::MOUSE_INPUT_LEFT, false); });
  engine().run_frames(5);
  EXPECT_GT(g_history_view.HistoryOffset, 1);

  // The voice mark of the page with two voices.
  int row = 0;
  while (row < backlog.rows && backlog.row_voices[row] != "V002") ++row;
  ASSERT_LT(row, backlog.rows);
  engine().click_at(engine().frames_run(), g_config.backlog_voice_x + 8,
                    g_config.backlog_text_y + g_config.backlog_line_pitch * row + 8);
  engine().run_frames(2);
  EXPECT_TRUE(is_voice_playing());
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_BACKLOG);

  engine().click_at(engine().frames_run(), 640, 300, kit::MOUSE_INPUT_RIGHT);
  engine().run_frames(2);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  const size_t pages = g_history.text.size();
  ASSERT_TRUE(next_page());
  EXPECT_EQ(g_history.text.size(), pages + 1);
}

// The story's lines are written in full-width characters only: a stray
// half-width space would show as a gap in the page and the backlog.
TEST_F(DemoHistoryTest, NoPageHoldsAHalfWidthSpace) {
  ASSERT_TRUE(jump_to_script_label("history", 0));
  for (int page = 0; page < 5; ++page) ASSERT_TRUE(next_page()) << page;
  ASSERT_EQ(g_history.text.size(), 5u);
  for (const std::string& text : g_history.text) EXPECT_EQ(text.find(' '), std::string::npos) << text;
}

TEST_F(DemoHistoryTest, CreditsShowLinesEndAndRunFastOnceCleared) {
  ASSERT_TRUE(jump_to_script_label("credits", 0));
  ASSERT_TRUE(engine().run_until([] { return g_words.GameMode == GAME_CREDIT_ROLL; }, 400));
  engine().run_frames(130);
  const CreditLine& first = g_credit_roll.slots[1];
  ASSERT_NE(first.graph, -1);
  int bright = 0;
  for (int y = first.y; y < first.y + 30; ++y) {
    for (int x = 0; x < 1280; ++x) bright += pixel(x, y) == 0xFFFFFFu ? 1 : 0;
  }
  EXPECT_GT(bright, 20);  // the title line's glyphs, white over the fading sky

  // Not cleared yet: a click changes nothing. The rest of the roll runs with
  // eight frames of lag a frame.
  EXPECT_FALSE(test_global_flag(999));
  engine().click_at(engine().frames_run(), 640, 300);
  engine().run_frames(1);  // the click takes its frame
  const int y = first.y;
  engine().run_frames(1);
  EXPECT_EQ(first.y, y - 1);
  for (int frame = 0; frame < 900 && g_words.GameMode == GAME_CREDIT_ROLL; ++frame) {
    g_system.lag_frames = 8;
    engine().run_frames(1);
  }
  ASSERT_EQ(g_words.GameMode, GAME_PLAY) << g_credit_roll.ending << " " << g_words.CreditLineRequest << " "
                                          << g_credit_roll.clock << " " << g_words.TimedWaitMs << " " << g_words.TextState;
  EXPECT_EQ(GameState()[17], 0);
  EXPECT_TRUE(engine().run_until([] { return test_global_flag(999); }, 400));  // GAMECLR ran after the roll

  ASSERT_TRUE(jump_to_script_label("credits", 0));
  ASSERT_TRUE(engine().run_until(
      [] { return g_words.GameMode == GAME_CREDIT_ROLL && g_credit_roll.slots[1].graph != -1; }, 400));
  engine().click_at(engine().frames_run(), 640, 300);
  engine().run_frames(2);
  const int fast_y = g_credit_roll.slots[1].y;
  engine().run_frames(1);
  EXPECT_EQ(g_credit_roll.slots[1].y, fast_y - CREDIT_FAST_TICKS);
}

}  // namespace

// The credit roll on the virtual clock: when lines are requested, how they
// rise and fade, the ring of slots, the fast roll, lag, the pause, the end
// fade and the graph rebuild.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit/frame.h"
#include "kit/picture.h"
#include "present/graph_restore.h"
#include "present/present_test_pictures.h"
#include "screens/credit_roll.h"
#include "script/banks.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/test_fonts.h"

namespace {

constexpr int LINE_HEIGHT = 30;

class CreditRollTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    test_pictures::start(640, 480);
    test_support::size_empty_glyph_atlas(24);
    g_config.text_pitch_x = 24;
    // ZeroRefreshRateAndLineHeightAreSafe sets this word to 0 and expects 60 Hz timing, so 60 here
    // is the rate each tick is counted at.
    GameState()[16] = 60;
  }

  static CreditRoll& roll() { return g_credit_roll; }
  static CreditLine& slot(int n) { return g_credit_roll.slots[n]; }
  // Frames until the roll asks for the next line.
  static int frames_to_request() {
    for (int frame = 1; frame < 1000; ++frame) {
      tick_credit_roll();
      if (g_words.CreditLineRequest != 0) return frame;
    }
    // -1 when no request comes within 999 ticks.
    return -1;
  }
  static void ticks(int count) {
    for (int i = 0; i < count; ++i) tick_credit_roll();
  }
};

TEST_F(CreditRollTest, StartsInModeSevenAndRequestsAtTheInterval) {
  start_credit_roll(320, 3000, LINE_HEIGHT);
  EXPECT_EQ(g_words.GameMode, GAME_CREDIT_ROLL);
  EXPECT_EQ(GameState()[17], 1);
  EXPECT_EQ(g_words.CreditLineRequest, 1);
  // 480 / 30 + 10 = 26 slots.
  EXPECT_EQ(roll().slots.size(), 480u / LINE_HEIGHT + 10);
  add_credit_line("first");
  EXPECT_EQ(g_words.CreditLineRequest, 0);
  // At 166 a tick, 180 ticks give 29880 and 181 give 30046, the first past 30000.
  EXPECT_EQ(frames_to_request(), 181);  // 166 a tick must exceed 30000
  add_credit_line("second");
  EXPECT_EQ(frames_to_request(), 181);
}

TEST_F(CreditRollTest, LinesRiseFadeInAndFadeOut) {
  start_credit_roll(320, 100000, LINE_HEIGHT);
  add_credit_line("abc");
  const CreditLine& line = slot(1);
  EXPECT_EQ(line.y, CREDIT_LINE_START_Y);
  // "abc" is 3 characters at a pitch of 24: 320 − (36 + 20) / 2 = 292.
  EXPECT_EQ(line.x, 320 - (3 * 24 / 2 + 20) / 2);
  // A new line rises 2 in alpha a tick: 1 + 2 × 126 = 253 after 126 ticks, then 255 on the next.
  EXPECT_EQ(line.alpha, 1);
  ticks(120);
  EXPECT_GE(line.y, 480);
  ticks(1);
  EXPECT_LT(line.y, 480);  // its top enters after 121 ticks
  ticks(5);
  EXPECT_EQ(line.alpha, 253);
  ticks(1);
  EXPECT_EQ(line.alpha, 255);
  // The line rises 1 a tick, so these ticks bring it to y 128, the last row at full alpha.
  ticks(CREDIT_LINE_START_Y - 127 - 128);
  EXPECT_EQ(line.y, 128);
  EXPECT_EQ(line.alpha, 255);
  ticks(1);
  // Below y 128 alpha is twice y: 254 at y 127, 2 at y 1.
  EXPECT_EQ(line.alpha, 2 * 127);
  ticks(126);
  EXPECT_EQ(line.y, 1);
  EXPECT_EQ(line.alpha, 2);
  EXPECT_NE(line.image, -1);
  ticks(1);
  EXPECT_EQ(line.image, -1);  // gone at y 0
  EXPECT_EQ(line.graph, -1);
}

TEST_F(CreditRollTest, LinesTakeTheSlotsInRingOrder) {
  start_credit_roll(320, 100000, LINE_HEIGHT);
  // The first line goes to slot 1, not slot 0.
  ASSERT_EQ(roll().slots.size(), 26u);
  add_credit_line("line 1");
  EXPECT_EQ(roll().current_slot, 1);
  const int first_image = slot(1).image;
  for (int n = 2; n <= 26; ++n) add_credit_line("line " + std::to_string(n));
  EXPECT_EQ(roll().current_slot, 0);
  // The 26 lines wrap current_slot to 0; the 27th, though empty, takes slot 1 again and frees the
  // first line's image.
  add_credit_line("");  // the 27th: a gap that frees the first line's slot
  EXPECT_EQ(roll().current_slot, 1);
  EXPECT_EQ(slot(1).image, -1);
  EXPECT_EQ(kit::GetSoftImageSize(first_image, nullptr, nullptr), -1);
}

TEST_F(CreditRollTest, AClickSpeedsTheRollOnlyAfterTheGameWasCleared) {
  start_credit_roll(320, 100000, LINE_HEIGHT);
  add_credit_line("x");
  // Before global flag 999 is set a click leaves the rise at 1 a tick; after it the next tick
  // moves the line CREDIT_FAST_TICKS.
  credit_roll_input(kit::MOUSE_INPUT_LEFT);
  ticks(1);
  EXPECT_EQ(slot(1).y, CREDIT_LINE_START_Y - 1);
  set_global_flag(999);
  credit_roll_input(kit::MOUSE_INPUT_LEFT);
  ticks(1);
  EXPECT_EQ(slot(1).y, CREDIT_LINE_START_Y - 1 - CREDIT_FAST_TICKS);
}

TEST_F(CreditRollTest, LagAddsTicksAndThePauseStopsOnlyTheRise) {
  start_credit_roll(320, 100000, LINE_HEIGHT);
  add_credit_line("x");
  // Two lag frames add two ticks of rise, 3 in all, and are used up.
  g_system.lag_frames = 2;
  ticks(1);
  EXPECT_EQ(slot(1).y, CREDIT_LINE_START_Y - 3);
  EXPECT_EQ(g_system.lag_frames, 0);
  // Paused, the line keeps its y but still fades in: 3 ticks before and 10 now give 1 + 2 × 13.
  pause_credit_roll();
  ticks(10);
  EXPECT_EQ(slot(1).y, CREDIT_LINE_START_Y - 3);
  EXPECT_EQ(slot(1).alpha, 1 + 2 * 13);
}

TEST_F(CreditRollTest, TheEndFadesOverTwoHundredFiftySixFrames) {
  start_credit_roll(320, 100000, LINE_HEIGHT);
  test_pictures::add("CREDIT_A", 640, 480, 0xFF204080u);
  show_credit_picture("CREDIT_A");
  add_credit_line("x");
  ticks(10);
  end_credit_roll();
  // For 255 frames the roll stays in credit roll mode with no line requests and no rise.
  const int y = slot(1).y;
  for (int frame = 1; frame < 256; ++frame) {
    tick_credit_roll();
    draw_credit_roll();
    ASSERT_EQ(g_words.GameMode, GAME_CREDIT_ROLL) << frame;
    ASSERT_EQ(g_words.CreditLineRequest, 0);
  }
  EXPECT_EQ(slot(1).y, y);  // lines stand still while the roll ends
  // The 256th frame returns to play and empties the slots.
  tick_credit_roll();
  draw_credit_roll();
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(GameState()[17], 0);
  EXPECT_TRUE(roll().slots.empty());
}

TEST_F(CreditRollTest, ZeroRefreshRateAndLineHeightAreSafe) {
  GameState()[16] = 0;
  start_credit_roll(320, 3000, 0);
  // One report is written, and line height 0 is held at 1, giving 480 / 1 + 10 = 490 slots.
  EXPECT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(roll().line_height, 1);
  EXPECT_EQ(roll().slots.size(), 490u);
  add_credit_line("x");
  EXPECT_EQ(frames_to_request(), 181);  // read as 60 Hz
}

TEST_F(CreditRollTest, AnIntervalPastTheWordRangeIsHeldAtTheLimit) {
  start_credit_roll(320, INT32_MAX, LINE_HEIGHT);
  // Both extremes are kept as given; with INT32_MIN the next line is requested after a single
  // tick.
  EXPECT_EQ(roll().interval, INT32_MAX);
  start_credit_roll(320, INT32_MIN, LINE_HEIGHT);
  EXPECT_EQ(roll().interval, INT32_MIN);
  add_credit_line("x");
  ticks(1);
  EXPECT_EQ(g_words.CreditLineRequest, 1);
}

TEST_F(CreditRollTest, PicturesCrossFadeAndSurviveAGraphRebuild) {
  test_pictures::add("CREDIT_A", 640, 480, 0xFF204080u);
  start_credit_roll(320, 100000, LINE_HEIGHT);
  show_credit_picture("CREDIT_A");
  // The picture goes to layer 1 and fades in 1 a tick, full after 255 ticks.
  EXPECT_EQ(roll().current_layer, 1);
  ticks(255);
  EXPECT_EQ(roll().picture_alphas[1], 255);
  add_credit_line("x");
  CreditLine& line = slot(1);
  line.alpha = 255;
  line.y = 200;
  // After the rebuild, the white pixel at the line's origin still shows the line's image, and its
  // neighbour shows the picture beneath.
  std::memset(kit::GetImageAddressSoftImage(line.image), 0xFF, 4);  // one white pixel
  restore_graphics(1);
  draw_credit_roll();
  EXPECT_EQ(test_pictures::screen_rgb(line.x, line.y), 0xFFFFFFu);
  EXPECT_EQ(test_pictures::screen_rgb(line.x + 1, line.y + 1), 0x204080u);
  // A missing picture still fades layer 1 out 1 a tick: 255 − 100 = 155.
  show_credit_picture("MISSING");
  ticks(100);
  EXPECT_EQ(roll().picture_alphas[1], 155);
  draw_credit_roll();
}

TEST_F(CreditRollTest, LeavingARunningRollFreesIt) {
  start_credit_roll(320, 100000, LINE_HEIGHT);
  add_credit_line("x");
  const int image = slot(1).image;
  // Releasing a running roll returns to play and frees the line's image.
  release_credit_roll();
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(GameState()[17], 0);
  EXPECT_EQ(kit::GetSoftImageSize(image, nullptr, nullptr), -1);
}

}  // namespace

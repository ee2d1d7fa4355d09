// The demo's configuration screen from its title menu: it opens over the
// title, shows the current settings, a slider follows a click, cancel puts
// the setting back, "W" toggles the borderless mode, and the voice and
// effect tests play the demo's own test sounds.
#include <gtest/gtest.h>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "present/sound.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

void open_config_from_title(EngineDriver& engine) {
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  ASSERT_TRUE(pick_choice_item(7));  // 設定
  engine.run_frames(40);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_CONFIG);
}

uint32_t screen_pixel(int x, int y) {
  const kit::BackBuffer back = kit::back_buffer();
  return back.pixels[(y + g_system.draw_offset_y) * back.width + x + g_system.draw_offset_x];
}

TEST(DemoConfigTest, OpensFromTheTitleAndCancelPutsTheVolumeBack) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_NO_FATAL_FAILURE(open_config_from_title(engine));
  EXPECT_EQ(screen_pixel(82, 62), 0xFFC8781Eu);  // screen mode 0 in its "on" look
  // Items 71 and 72 always exist: their knob and switch stand in the layout,
  // not at the top-left corner.
  EXPECT_EQ(screen_pixel(5, 10), 0xFF141830u);
  const int32_t second_voices = SettingsBlock()[59];
  engine.click_at(engine.frames_run(), 930, 140);  // item 72
  engine.run_frames(3);
  EXPECT_EQ(SettingsBlock()[59], 1 - second_voices);

  const int32_t music_volume = SettingsBlock()[91];
  engine.click_at(engine.frames_run(), 270, 375);  // the left end of the music volume
  engine.run_frames(3);
  EXPECT_EQ(SettingsBlock()[91], 0);
  engine.click_at(engine.frames_run(), 1100, 640);  // cancel
  engine.run_frames(3);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(SettingsBlock()[91], music_volume);

  engine.key_at(engine.frames_run(), kit::KEY_W);
  engine.run_frames(3);
  EXPECT_EQ(g_words.ScreenMode, 2);
  EXPECT_EQ(g_system.screen_width, 1280);  // 1920 x 1080 has the game's aspect
  engine.key_at(engine.frames_run(), kit::KEY_W);
  engine.run_frames(3);
  EXPECT_EQ(g_words.ScreenMode, 0);
  engine.end();
}

TEST(DemoConfigTest, TheVoiceAndEffectTestsPlayTheDemosTestSounds) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_NO_FATAL_FAILURE(open_config_from_title(engine));
  ASSERT_FALSE(is_voice_playing());
  engine.click_at(engine.frames_run(), 1020, 300);  // 声のテスト, item 28
  engine.run_frames(3);
  EXPECT_TRUE(is_voice_playing()) << "CV_TEST";
  ASSERT_FALSE(is_se_playing());
  engine.click_at(engine.frames_run(), 800, 360);  // 効果音のテスト, item 87
  engine.run_frames(3);
  EXPECT_TRUE(is_se_playing()) << "SE_TEST";
  engine.end();
}

}  // namespace

// The demo game's sound scene, headless: the music, the chime and the voice
// play, and two runs give the same mix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/sound.h"
#include "present/choices.h"
#include "present/sound.h"
#include "present/stream_player.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

struct DemoRun {
  std::vector<float> mix;
  int bgm_number = 0;
  int stream_state = 0;
  bool voice_heard = false;
};

DemoRun run_demo(int frames) {
  DemoRun run;
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  EXPECT_EQ(engine.start_result(), EngineStart::RUNNING);
  kit::capture_mix(true);
  for (int i = 0; i < frames; ++i) {
    engine.run_frames(1);
    run.voice_heard = run.voice_heard || is_voice_playing();
  }
  run.mix = kit::take_mix_capture();
  run.bgm_number = GameState()[808];
  run.stream_state = g_wady.StreamState;
  return run;
}

double loudness(const std::vector<float>& mix, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to && i < mix.size(); ++i) sum += mix[i] * mix[i];
  return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

TEST(DemoSound, MusicChimeAndVoicePlayAndTwoRunsMixAlike) {
  ASSERT_TRUE(std::filesystem::exists(DEMO_GAME + "/kr_bgm.kru")) << "the build makes " << DEMO_GAME;
  const DemoRun first = run_demo(432);
  EXPECT_EQ(first.bgm_number, 1);
  EXPECT_EQ(first.stream_state, 1);
  EXPECT_TRUE(first.voice_heard);
  ASSERT_GT(first.mix.size(), 2u * 48000 * 7);
  EXPECT_LT(loudness(first.mix, 0, 2 * 48000 * 4), 1e-6) << "the opening is silent";
  const size_t end = first.mix.size();
  EXPECT_GT(loudness(first.mix, end - 2 * 48000, end), 0.01) << "the music plays";
  EXPECT_EQ(run_demo(432).mix, first.mix);
}

// The credits play their own music once: it is heard long after the first
// seconds of the roll, dies away with its last chord instead of stopping
// dead, and the title's music plays again once the roll is over. The title
// plays its music as the opening leaves it: looped past its end.
TEST(DemoSound, TheCreditsMusicEndsWithItsPhraseAndTheTitleMusicReturns) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  play_bgm(1);
  engine.run_frames(600);
  kit::capture_mix(true);
  ASSERT_TRUE(engine.click_choice_item(6));  // クレジット
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_CREDIT_ROLL; }, 100));
  kit::take_mix_capture();
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode != GAME_CREDIT_ROLL; }, 3000));
  const std::vector<float> roll = kit::take_mix_capture();

  constexpr size_t SECOND = 2 * 48000;
  const double playing = loudness(roll, 6 * SECOND, 8 * SECOND);
  EXPECT_GT(playing, 0.01) << "the music plays on into the roll";
  size_t end = roll.size();
  while (end > 0 && std::abs(roll[end - 1]) < 1e-3f) --end;
  EXPECT_GT(end, 18 * SECOND) << "the music plays its whole piece";
  const size_t last_quarter = std::min(end, SECOND / 4);
  EXPECT_LT(loudness(roll, end - last_quarter, end), playing / 10) << "the music ends dying away, not cut";

  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_TEXT_CHOICE; }, 300));
  engine.run_frames(120);
  EXPECT_EQ(GameState()[808], 1);
  const std::vector<float> title = kit::take_mix_capture();
  EXPECT_GT(loudness(title, title.size() - SECOND, title.size()), 0.01) << "the title's music plays again";
}

// The demo carries the six system sounds: each one opens, and pointing at a
// title-menu item plays the pointer's sound.
TEST(DemoSound, TheSystemSoundsArePlayed) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  for (int n = 1; n <= 6; ++n) {
    ASSERT_TRUE(engine.run_until([] { return kit::CheckSoundMem(g_sound.system_se) != 1; }, 120));
    play_system_se(n);
    EXPECT_EQ(kit::CheckSoundMem(g_sound.system_se), 1) << "SSE0" << n;
  }
  ASSERT_TRUE(reach_demo_title(engine));
  ASSERT_TRUE(engine.run_until([] { return kit::CheckSoundMem(g_sound.system_se) != 1; }, 120));
  kit::inject_mouse_move(640, 120);  // onto the first item
  engine.run_frames(1);
  EXPECT_EQ(g_choice.hovered, 1);
  EXPECT_EQ(kit::CheckSoundMem(g_sound.system_se), 1);
}

}  // namespace

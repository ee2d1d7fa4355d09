// The demo game's movie, after the opening scene: a frame mid-movie shows
// its second title card with the card's title, a click skips it back to the
// story, and the tone under the cards fades out instead of stopping with a
// click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/sound.h"
#include "present/compositor.h"
#include "present/sound.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

// Runs the demo until its movie plays; false when it never does.
bool run_to_movie(EngineDriver& engine) {
  for (int frame = 0; frame < 2000; ++frame) {
    engine.run_frames(1);
    if (g_compositor.movie_graph != -1) return true;
  }
  return false;
}

class DemoMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(game_.file("kr_anim.kru"))) << "the build makes " << DEMO_GAME;
    engine_ = std::make_unique<EngineDriver>(game_.path());
    ASSERT_EQ(engine_->start_result(), EngineStart::RUNNING);
    ASSERT_TRUE(run_to_movie(*engine_));
  }

  test_support::DemoGameCopy game_;
  std::unique_ptr<EngineDriver> engine_;
};

TEST_F(DemoMovie, AFrameMidMovieShowsTheSecondCardWithItsTitleAndAClickSkipsIt) {
  EngineDriver& engine = *engine_;
  engine.run_frames(90);  // about 1.5 s in: the orange card (from 1 s to 2 s)
  const kit::BackBuffer frame = engine.back_buffer();
  auto pixel = [&](int x, int y) { return frame.pixels[static_cast<size_t>(y) * frame.width + x]; };
  const uint32_t card = pixel(frame.width / 2, frame.height / 5);  // above the title
  EXPECT_NEAR(int(card >> 16 & 0xFF), 230, 24);
  EXPECT_NEAR(int(card >> 8 & 0xFF), 120, 24);
  EXPECT_NEAR(int(card & 0xFF), 30, 24);
  int title = 0;  // the title's light letters across the middle
  for (int y = frame.height * 2 / 5; y < frame.height * 3 / 5; ++y) {
    for (int x = 0; x < frame.width; ++x) title += (pixel(x, y) & 0xFF) > 200 ? 1 : 0;
  }
  EXPECT_GT(title, 1000);
  EXPECT_EQ(g_words.BlockingEffect, 1);

  engine.click_at(engine.frames_run(), 100, 100);
  engine.run_frames(1);
  EXPECT_EQ(g_compositor.movie_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
}

// The loudest sample of the stereo mix over [from, to) frames before the end.
float peak_before_end(const std::vector<float>& mix, size_t end, int from_ms, int to_ms) {
  const size_t per_ms = 2 * 48;
  float peak = 0;
  for (size_t i = end - from_ms * per_ms; i < end - to_ms * per_ms; ++i) peak = std::max(peak, std::abs(mix[i]));
  return peak;
}

TEST_F(DemoMovie, TheToneFadesOutAtTheEnd) {
  EngineDriver& engine = *engine_;
  play_bgm(0);  // the opening's music would cover the movie's own sound
  kit::capture_mix(true);
  ASSERT_TRUE(engine.run_until([] { return g_compositor.movie_graph == -1; }, 400));
  const std::vector<float> mix = kit::take_mix_capture();
  const auto last_sound = std::find_if(mix.rbegin(), mix.rend(), [](float sample) { return std::abs(sample) > 1e-4f; });
  ASSERT_NE(last_sound, mix.rend());
  const size_t end = static_cast<size_t>(mix.rend() - last_sound);
  ASSERT_GT(end, 48u * 2 * 100);
  const float steady = peak_before_end(mix, end, 80, 40);
  ASSERT_GT(steady, 0.05f);
  EXPECT_LT(peak_before_end(mix, end, 3, 0), steady * 0.3f) << "the tone stops at full level";
}

}  // namespace

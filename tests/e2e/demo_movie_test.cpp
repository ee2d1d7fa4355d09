// The demo game's movie, after the opening scene: a frame mid-movie shows
// its second title card, and a click skips it back to the story.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "present/compositor.h"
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

TEST(DemoMovie, AFrameMidMovieShowsTheSecondCardAndAClickSkipsIt) {
  const test_support::DemoGameCopy game;
  ASSERT_TRUE(std::filesystem::exists(game.file("kr_anim.kru"))) << "the build makes " << DEMO_GAME;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(run_to_movie(engine));
  engine.run_frames(90);  // about 1.5 s in: the orange card (from 1 s to 2 s)
  const kit::BackBuffer frame = engine.back_buffer();
  const uint32_t centre = frame.pixels[static_cast<size_t>(frame.height / 2) * frame.width + frame.width / 2];
  EXPECT_NEAR(int(centre >> 16 & 0xFF), 230, 24);
  EXPECT_NEAR(int(centre >> 8 & 0xFF), 120, 24);
  EXPECT_NEAR(int(centre & 0xFF), 30, 24);
  EXPECT_EQ(g_words.BlockingEffect, 1);

  engine.click_at(engine.frames_run(), 100, 100);
  engine.run_frames(1);
  EXPECT_EQ(g_compositor.movie_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
}

}  // namespace

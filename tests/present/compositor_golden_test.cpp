// Whole frames of the demo game's scenes, composed by the running
// engine, against the pictures kept under tests/golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script/banks.h"
#include "script/script_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/golden_frames.h"

namespace {

using test_support::expect_golden_frame;

TEST(CompositorGolden, DemoOpeningScene) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  // The composite morning at rest, then zooming in on the sun.
  ASSERT_EQ(engine.run_frames(30), 30);
  expect_golden_frame(engine, "demo_opening.png");
  // A background shown with transition 0 captures the screen and has the
  // next instruction run at once: the zoom starts two frames sooner than
  // when the picture was drawn.
  ASSERT_EQ(engine.run_frames(118), 118);
  expect_golden_frame(engine, "demo_opening_zoom.png");
}

// The morning's zoom onto the sun and its pan over the hills keep the
// picture on the whole screen: no frame shows a black corner.
TEST(CompositorGolden, DemoOpeningZoomLeavesNoBars) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  constexpr uint32_t BLACK = 0xFF000000u;
  ASSERT_EQ(engine.run_frames(29), 29);  // the morning shown, still at rest
  for (int frame = 30; frame <= 340; ++frame) {
    ASSERT_EQ(engine.run_frames(1), 1);
    const kit::BackBuffer back = engine.back_buffer();
    const auto at = [&back](int x, int y) { return back.pixels[static_cast<size_t>(y) * back.width + x] | BLACK; };
    const int right = back.width - 1;
    const int bottom = back.height - 1;
    ASSERT_TRUE(at(0, 0) != BLACK && at(right, 0) != BLACK && at(0, bottom) != BLACK && at(right, bottom) != BLACK)
        << "a black corner at frame " << frame;
  }
}

// After the opening: both characters faded in, the sprites placed, moved and
// faded, under the evening overlay colour.
TEST(CompositorGolden, DemoGardenScene) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_EQ(engine.run_frames(900), 900);
  expect_golden_frame(engine, "demo_garden.png");
}

// The backlog over the demo's story after four pages: the page gaps, the
// speakers' header lines with their voice marks, the wrapped text, and the
// scroll bar.
TEST(CompositorGolden, DemoBacklog) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(jump_to_script_label("history", 0));
  for (int page = 0; page < 5; ++page) {
    for (int frame = 0; frame < 300 && g_words.TextState != 1; ++frame) engine.run_frames(1);
    ASSERT_EQ(g_words.TextState, 1);
    if (page == 4) break;
    engine.click_at(engine.frames_run(), 640, 300);
    engine.run_frames(2);
  }
  SettingsBlock()[56] = 1;  // the wheel opens the backlog
  engine.wheel_at(engine.frames_run(), 1);
  engine.run_frames(2);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_BACKLOG);
  expect_golden_frame(engine, "demo_backlog.png");
}

}  // namespace

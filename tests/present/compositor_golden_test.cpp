// Whole frames of the demo game's scenes, composed by the running
// engine, against the pictures kept under tests/golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/engine_driver.h"
#include "support/golden_frames.h"

namespace {

const std::string DEMO_GAME = std::string(EMAKI_BINARY_DIR) + "/demo-game";
using test_support::expect_golden_frame;

TEST(CompositorGolden, DemoOpeningScene) {
  ASSERT_TRUE(std::filesystem::exists(DEMO_GAME + "/_CONFIG.KRU")) << "the build makes " << DEMO_GAME;
  EngineDriver engine(DEMO_GAME);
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

// After the opening: both characters faded in, the sprites placed, moved and
// faded, under the evening overlay colour.
TEST(CompositorGolden, DemoGardenScene) {
  EngineDriver engine(DEMO_GAME);
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_EQ(engine.run_frames(900), 900);
  expect_golden_frame(engine, "demo_garden.png");
}

}  // namespace

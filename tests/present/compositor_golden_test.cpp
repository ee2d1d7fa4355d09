// Whole frames of the demo game's scenes, composed by the running
// engine, against the pictures kept under tests/golden. With
// EMAKI_UPDATE_GOLDEN=1 in the environment the pictures are written anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "authoring/picture_encoder.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "shell/state.h"
#include "shell/headless_run.h"
#include "support/engine_driver.h"

namespace {

const std::string DEMO_GAME = std::string(EMAKI_BINARY_DIR) + "/demo-game";
const std::string GOLDEN = std::string(EMAKI_SOURCE_DIR) + "/tests/golden/";

// Counts the pixels of the back buffer that differ from the golden picture.
int differing_pixels(const kit::BackBuffer& frame, const authoring::PixelImage& golden) {
  int differing = 0;
  for (int i = 0; i < frame.width * frame.height; ++i) {
    const uint32_t pixel = frame.pixels[i];
    const uint8_t* expected = &golden.bgra[static_cast<size_t>(i) * 4];
    const bool same = (pixel & 0xFF) == expected[0] && (pixel >> 8 & 0xFF) == expected[1] &&
                      (pixel >> 16 & 0xFF) == expected[2];
    if (!same) ++differing;
  }
  return differing;
}

void expect_golden_frame(EngineDriver& engine, const std::string& name) {
  const std::string path = GOLDEN + name;
  const char* update = std::getenv("EMAKI_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(write_back_buffer_png(path));
    return;
  }
  authoring::PixelImage golden;
  std::string error;
  ASSERT_TRUE(authoring::read_png_file(path, golden, error)) << path << ": " << error;
  const kit::BackBuffer frame = engine.back_buffer();
  ASSERT_EQ(frame.width, golden.width);
  ASSERT_EQ(frame.height, golden.height);
  EXPECT_EQ(differing_pixels(frame, golden), 0) << name;
}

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

// The backlog over the demo's story after four pages: the page gaps, the
// speakers' header lines with their voice marks, the wrapped text, and the
// scroll bar.
TEST(CompositorGolden, DemoBacklog) {
  EngineDriver engine(DEMO_GAME);
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_EQ(jump_to_script_label("history", 0), 0);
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

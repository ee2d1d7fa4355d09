// The demo's gallery from its title menu's script: a seen picture opens in
// the viewer, a scene plays and returns to its page, the music room plays
// the demo's track; a pointed-at item lights its frame, the wide picture
// fitted to the screen's width covers the whole screen, and the character
// viewer's backgrounds show their whole scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "gallery_driving.h"
#include "kit/headless.h"
#include "screens/gallery.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

using gallery_driving::click;

struct Rgb {
  int red, green, blue;
};

Rgb screen_rgb(const EngineDriver& engine, int x, int y) {
  const kit::BackBuffer back = engine.back_buffer();
  const uint32_t pixel = back.pixels[static_cast<size_t>(y) * back.width + x];
  return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

void open_demo_gallery(EngineDriver& engine) {
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(jump_to_script_label("gallery", 1));  // as the title menu calls it
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY && g_transition.kind == 0; }));
}

TEST(DemoGalleryTest, ViewerSceneAndMusicRoom) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_NO_FATAL_FAILURE(open_demo_gallery(engine));
  EXPECT_EQ(g_gallery.definition, 1);

  click(engine, 240, 260);  // the town's item: GAL_TALL is seen, so the town counts too
  EXPECT_EQ(g_gallery.viewer.shown, "TOWN");
  click(engine, 240, 260);
  EXPECT_EQ(g_gallery.viewer.shown, "GAL_TALL");
  EXPECT_EQ(g_gallery.viewer.slide, 1);
  click(engine, 240, 260, 2);
  EXPECT_EQ(g_gallery.viewer.open, 0);

  click(engine, 300, 40);  // scenes
  ASSERT_EQ(g_gallery.definition, 2);
  click(engine, 640, 260);  // the morning
  ASSERT_EQ(GameState()[1], 2);
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }));
  click(engine, 640, 400);
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY; }));
  EXPECT_EQ(g_gallery.definition, 2);

  click(engine, 520, 40);  // the music room
  ASSERT_EQ(g_gallery.definition, 3);
  click(engine, 240, 260);
  EXPECT_EQ(GameState()[808], 1);
  click(engine, 640, 660);  // EXIT
  EXPECT_EQ(GameState()[808], 0);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
}

TEST(DemoGalleryTest, PointingLightsTheFrameAndTheWidePictureCoversTheScreen) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_NO_FATAL_FAILURE(open_demo_gallery(engine));
  const int frame_x = 136, frame_y = 196;  // in the frame around the town's thumbnail
  EXPECT_LT(screen_rgb(engine, frame_x, frame_y).red, 200);
  kit::inject_mouse_move(240, 260);
  engine.run_frames(2);
  const Rgb lit = screen_rgb(engine, frame_x, frame_y);
  EXPECT_GT(std::min({lit.red, lit.green, lit.blue}), 240) << "the pointed-at item's frame is lit white";

  click(engine, 640, 260);  // the morning, then the wide picture fitted to the width
  engine.run_frames(20);
  click(engine, 640, 260);
  engine.run_frames(2);
  ASSERT_EQ(g_gallery.viewer.shown, "GAL_WIDE");
  // The picture's own sky and hills at the corners, none of the page.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1279, 0}}) EXPECT_GT(screen_rgb(engine, x, y).blue, 200) << x;
  for (const auto& [x, y] : {std::pair{0, 719}, std::pair{1279, 719}}) {
    const Rgb ground = screen_rgb(engine, x, y);
    EXPECT_GT(ground.green, ground.blue + 30) << x;
  }
}

TEST(DemoGalleryTest, TheCharacterViewersBackgroundsShowTheirWholeScenes) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_NO_FATAL_FAILURE(open_demo_gallery(engine));
  click(engine, 800, 45);  // the character viewer's tab
  ASSERT_EQ(g_gallery.definition, 4);
  const int next_background_x = 380, next_background_y = 590;  // the right arrow of the fourth row
  click(engine, next_background_x, next_background_y);  // 夜
  engine.run_frames(2);
  const Rgb moon = screen_rgb(engine, 202, 112);
  EXPECT_GT(moon.red, 200) << "the moon over the night town";
  click(engine, next_background_x, next_background_y);  // 朝
  engine.run_frames(2);
  const Rgb sun = screen_rgb(engine, 956, 156);
  EXPECT_GT(sun.red, 240) << "the sun over the hills";
  EXPECT_LT(sun.blue, 120);
  const Rgb hill = screen_rgb(engine, 350, 700);
  EXPECT_GT(hill.green, hill.red + 30) << "the hills";
}

}  // namespace

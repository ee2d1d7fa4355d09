// The demo's gallery from its title menu's script: a seen picture opens in
// the viewer, a scene plays and returns to its page, the music room plays
// the demo's track.
#include <gtest/gtest.h>

#include "gallery_driving.h"
#include "screens/gallery.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

using gallery_driving::click;

TEST(DemoGalleryTest, ViewerSceneAndMusicRoom) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_EQ(jump_to_script_label("gallery", 1), 0);  // as the title menu calls it
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY; }));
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

}  // namespace

/*
 * Tests that numbered sprites are shown, stacked, hidden and reloaded, and how their state and
 * alpha words decide what the compositor draws. Each test shows sprites from two 40-by-40 test
 * pictures, one red and one green, then reads screen or scene-image pixels after composing.
 */
#include <gtest/gtest.h>

#include "present/compositor.h"
#include "present/sprites.h"
#include "present_test_pictures.h"
#include "script/banks.h"

namespace {

class SpriteTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    test_pictures::add("RED", 40, 40, 0xFFFF0000u);
    test_pictures::add("GREEN", 40, 40, 0xFF00FF00u);
  }
};

TEST_F(SpriteTest, HigherNumbersOfOneStateAreOnTop) {
  show_sprite(7, "GREEN", 100, 100);
  show_sprite(3, "RED", 120, 120);
  // show_sprite sets the state word to 2 and the alpha word to 255.
  EXPECT_EQ(sprite_word(3, SPRITE_STATE), 2);
  EXPECT_EQ(sprite_word(3, SPRITE_ALPHA), 255);
  compose_frame();
  // Red covers 120 to 160 and green covers 100 to 140. Point 130 lies in both and shows green,
  // from sprite 7, while point 155 is red alone.
  EXPECT_EQ(test_pictures::screen_rgb(130, 130), 0x00FF00u);
  EXPECT_EQ(test_pictures::screen_rgb(155, 155), 0xFF0000u);
}

TEST_F(SpriteTest, StateWordChoosesWhetherItIsDrawn) {
  show_sprite(0, "RED", 0, 0);
  // States 1 to 3 draw the sprite. States 0 and 4 leave the pixel black.
  const std::pair<int, uint32_t> cases[] = {{1, 0xFF0000u}, {2, 0xFF0000u}, {3, 0xFF0000u}, {4, 0u}, {0, 0u}};
  for (auto [state, rgb] : cases) {
    sprite_word(0, SPRITE_STATE) = state;
    compose_frame();
    EXPECT_EQ(test_pictures::screen_rgb(10, 10), rgb) << "state " << state;
  }
}

TEST_F(SpriteTest, SceneImageIgnoresTheAlphaWord) {
  show_sprite(2, "RED", 10, 10);
  sprite_word(2, SPRITE_ALPHA) = 0;
  compose_frame();
  // An alpha word of 0 hides the sprite on screen, but the scene image still holds its red.
  EXPECT_EQ(test_pictures::screen_rgb(20, 20), 0u);
  compose_scene_image();
  EXPECT_EQ(test_pictures::image_argb(g_compositor.scene_image, 20, 20), 0x00FE0000u);
}

TEST_F(SpriteTest, HideAndReload) {
  show_sprite(1, "RED", 0, 0);
  show_sprite(2, "GREEN", 50, 0);
  // A picture name that is not found leaves the sprite without a graph.
  show_sprite(3, "MISSING", 0, 0);  // shown, but draws nothing
  EXPECT_EQ(g_sprites[3].graph, -1);
  hide_sprite(1);
  EXPECT_EQ(sprite_word(1, SPRITE_STATE), 0);
  EXPECT_EQ(g_strings.sprite_names[1], "");
  EXPECT_EQ(g_sprites[1].graph, -1);

  const int old_graph = g_sprites[2].graph;
  // Reloading gives a shown sprite a new graph and leaves a hidden one without any.
  reload_sprites();
  EXPECT_NE(g_sprites[2].graph, -1);
  EXPECT_NE(g_sprites[2].graph, old_graph);
  EXPECT_EQ(g_sprites[1].graph, -1);

  // Number 255 hides every sprite.
  hide_sprite(255);
  for (int k = 0; k < SPRITE_COUNT; ++k) EXPECT_EQ(sprite_word(k, SPRITE_STATE), 0);
  // Number 32 lies beyond the sprites, so showing it changes nothing and word 456 stays 0.
  show_sprite(32, "RED", 0, 0);  // beyond the sprites: nothing
  EXPECT_EQ(GameState()[456], 0);
}

}  // namespace

/*
 * Checks the compositor through the named steps it logs and the pixels it leaves. SetUp starts an
 * 800 by 600 test screen, turns the overlay picture step off and points the compose log at the
 * fixture's list. compose() empties that list, runs one compose_frame and returns what was drawn.
 * Table cases compare whole step lists for each mode, while the shake, bar and scene-image cases
 * read pixels back through test_pictures.
 */
#include <gtest/gtest.h>

#include "kit/picture.h"
#include "present/background.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present_test_pictures.h"
#include "script/banks.h"

namespace {

using Steps = std::vector<std::string>;

class CompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_pictures::start(800, 600);
    GameState()[18] = -1;  // no overlay picture step unless a test asks
    set_compose_log(&log);
  }
  void TearDown() override {
    set_compose_log(nullptr);
    test_pictures::finish();
  }

  Steps compose() {
    log.clear();
    compose_frame();
    return log;
  }

  Steps log;
};

// The whole play scene in draw order. Most expected lists are this list with steps appended by
// plus, which works on a copy.
const Steps SCENE = {"background", "sprites 1", "characters", "sprites 2", "message window",
                     "click-wait icon", "sprites 3"};

Steps plus(Steps steps, const Steps& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST_F(CompositorTest, DrawOrderByMode) {
  struct Case {
    int game_mode;
    int overlay_mode;
    int confirm_kind;
    Steps expected;
  };
  // Play, stopped and text choice keep the scene. Map choice, the cs screen, the gallery and the
  // credit roll replace it. The backlog cuts the scene after sprites 2. History replay, the credit
  // roll and the panic picture end without a transition, and the panic picture is drawn alone.
  const Case cases[] = {
      {GAME_PLAY, OVERLAY_NONE, 0, plus(SCENE, {"transition"})},
      {GAME_STOPPED, OVERLAY_WINDOW_HIDDEN, 0, plus(SCENE, {"transition"})},
      {GAME_TEXT_CHOICE, OVERLAY_NONE, 0, plus(SCENE, {"text choice", "transition"})},
      {GAME_MAP_CHOICE, OVERLAY_NONE, 1, {"map choice", "confirm panel", "transition"}},
      {GAME_CS_SCREEN, OVERLAY_NONE, 0, {"cs screen", "transition"}},
      {GAME_GALLERY, OVERLAY_CONFIG, 0, {"gallery", "config screen", "transition"}},
      {GAME_CREDIT_ROLL, OVERLAY_CONFIG, 2, {"credit roll", "confirm panel"}},
      {GAME_PLAY, OVERLAY_BACKLOG, 0,
       {"background", "sprites 1", "characters", "sprites 2", "backlog", "transition"}},
      {GAME_TEXT_CHOICE, OVERLAY_HISTORY_REPLAY, 3, SCENE},
      {GAME_PLAY, OVERLAY_SAVE_LOAD, 4, plus(SCENE, {"save screen", "confirm panel", "transition"})},
      {GAME_PLAY, OVERLAY_DICTIONARY, 0, plus(SCENE, {"dictionary", "transition"})},
      {GAME_PLAY, OVERLAY_PANIC, 5, {"panic picture"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "game mode " << c.game_mode << ", overlay mode " << c.overlay_mode);
    g_words.GameMode = c.game_mode;
    g_words.OverlayMode = c.overlay_mode;
    g_words.ConfirmKind = c.confirm_kind;
    EXPECT_EQ(compose(), c.expected);
  }
}

TEST_F(CompositorTest, OverlayPictureDepth) {
  g_words.GameMode = GAME_PLAY;
  // Depth 0 draws the overlay after the characters, 1 straight after the background and 2 after
  // sprites 3. Depth 3, like SetUp's -1, leaves it out.
  const Steps expected[] = {
      {"background", "sprites 1", "characters", "overlay", "sprites 2", "message window", "click-wait icon",
       "sprites 3", "transition"},
      {"background", "overlay", "sprites 1", "characters", "sprites 2", "message window", "click-wait icon",
       "sprites 3", "transition"},
      plus(SCENE, {"overlay", "transition"}),
      plus(SCENE, {"transition"}),
  };
  for (int depth = 0; depth < 4; ++depth) {
    SCOPED_TRACE(depth);
    GameState()[18] = depth;
    EXPECT_EQ(compose(), expected[depth]);
  }
}

TEST_F(CompositorTest, MovieHidesEverythingUntilItEnds) {
  g_words.GameMode = GAME_PLAY;
  g_words.ConfirmKind = 1;
  g_words.BlockingEffect = 1;
  // While the movie graph is set, nothing else is drawn. That frame finds the movie over, drops
  // its graph and clears the blocking effect, so the next frame draws the scene again.
  g_compositor.movie_graph = kit::MakeGraph(16, 16);
  EXPECT_EQ(compose(), Steps{"movie"});  // the movie has stopped playing
  EXPECT_EQ(g_compositor.movie_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
  EXPECT_EQ(compose(), plus(SCENE, {"confirm panel", "transition"}));
}

TEST_F(CompositorTest, ShakeSwingsFadeStepByStep) {
  test_pictures::add("BACK", 800, 600, 0xFFFFFFFFu, {{100, 100, 0xFFFF0000u}});
  load_background("BACK", -1);
  g_shake = ShakeState{1, 10, 4, 0, 4};
  g_words.BlockingEffect = 1;
  // Each offset holds for three frames, then swings to the other side at a smaller size, 10, -7,
  // 5, -2, and settles at 0. The red dot drawn at (100, 100) moves with it, so the whole
  // background shifts.
  const int expected[] = {10, 10, 10, -7, -7, -7, 5, 5, 5, -2, -2, -2, 0};
  for (int offset : expected) {
    compose();
    EXPECT_EQ(g_shake.offset_x, offset);
    EXPECT_EQ(g_shake.offset_y, 0);
    EXPECT_EQ(test_pictures::screen_rgb(100 + offset, 100), 0xFF0000u);
  }
  EXPECT_EQ(g_shake.mode, 0);
  EXPECT_EQ(g_words.BlockingEffect, 0);

  // These other values are only bounded: neither offset passes 6, and six frames end the shake.
  g_shake = ShakeState{3, 6, 2, 0, 2};
  for (int frame = 0; frame < 6; ++frame) {
    compose();
    EXPECT_LE(std::abs(g_shake.offset_x), 6);
    EXPECT_LE(std::abs(g_shake.offset_y), 6);
  }
  EXPECT_EQ(g_shake.mode, 0);
}

TEST_F(CompositorTest, LetterboxBars) {
  load_background("SFFF", -1);
  // At draw offset 80 on a 960-wide screen, the 800-wide picture covers x 80 to 879, and flag 1
  // blacks the columns on both sides.
  g_system.screen_width = 960;
  g_system.screen_height = 600;
  g_system.draw_offset_x = 80;
  kit::resize_back_buffer(960, 600);
  g_compositor.bar_flags = 1;
  compose();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), 0u);
  EXPECT_EQ(test_pictures::screen_rgb(79, 599), 0u);
  EXPECT_EQ(test_pictures::screen_rgb(80, 300), 0xF0F0F0u);
  EXPECT_EQ(test_pictures::screen_rgb(879, 300), 0xF0F0F0u);
  EXPECT_EQ(test_pictures::screen_rgb(880, 0), 0u);
  EXPECT_EQ(test_pictures::screen_rgb(959, 599), 0u);

  g_system.draw_offset_x = 0;
  g_system.draw_offset_y = 20;
  // Flag 2 with a vertical offset of 20 blacks the rows above 20 and those from 580 down.
  g_compositor.bar_flags = 2;
  compose();
  EXPECT_EQ(test_pictures::screen_rgb(500, 19), 0u);
  EXPECT_EQ(test_pictures::screen_rgb(500, 20), 0xF0F0F0u);
  EXPECT_EQ(test_pictures::screen_rgb(500, 580), 0u);
}

TEST_F(CompositorTest, LagIsClearedEveryFrame) {
  // The credit roll's step list has no transition, so lag is checked on that path as well as in
  // play.
  for (int mode : {GAME_PLAY, GAME_CREDIT_ROLL}) {
    g_words.GameMode = mode;
    g_system.lag_frames = 3;
    compose();
    EXPECT_EQ(g_system.lag_frames, 0);
  }
}

TEST_F(CompositorTest, SceneImageHoldsTheBackground) {
  test_pictures::add("BASE", 800, 600, 0xFF102030u);
  test_pictures::add("SPOT", 10, 10, 0xFFFFFFFFu);
  // The composite's part, a white square, is blended at (5, 6). The second load, a solid colour,
  // must yield a new scene image.
  expand_sprite_set({"#RULE_BG2", "#PLACE", "BASE", "SPOT,5,6"}, 1);
  load_background("#place", -1);
  compose_scene_image();
  const int image = g_compositor.scene_image;
  ASSERT_NE(image, -1);
  EXPECT_EQ(test_pictures::image_argb(image, 0, 0), 0xFF102030u);
  EXPECT_EQ(test_pictures::image_argb(image, 5, 6), 0xFFFEFEFEu);  // blended over: 255 * 255 >> 8
  load_background("S0F0", -1);
  compose_scene_image();
  EXPECT_NE(g_compositor.scene_image, image);
  EXPECT_EQ(test_pictures::image_argb(g_compositor.scene_image, 799, 599), 0xFF00F000u);
}

}  // namespace

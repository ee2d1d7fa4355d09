// Graph restoration: after the kit drops every graph, the scene comes back
// pixel for pixel without a word of it changing; a running transition loses
// its capture and the rule mask comes back when it was made from a picture.
#include "present/graph_restore.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kit/picture.h"
#include "present/background.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/picture_cache.h"
#include "present/picture_scroll.h"
#include "present/transitions.h"
#include "present_test_pictures.h"
#include "script/banks.h"

namespace {

constexpr uint32_t OLD = 0xF00000;
constexpr uint32_t NEW = 0x0000F0;

std::vector<uint32_t> screen_pixels() {
  const kit::BackBuffer screen = kit::back_buffer();
  return std::vector<uint32_t>(screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height);
}

class GraphRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { test_pictures::finish(); }

  static void start() {
    test_pictures::start(800, 600);
    GameState()[16] = 60;
    g_words.GameMode = GAME_PLAY;
    test_pictures::add("PIC", 800, 600, 0xFF336699u, {{5, 5, 0xFFFFFFFFu}});
    test_pictures::add("BASE", 800, 600, 0xFF0000FFu);
    test_pictures::add("PART", 40, 40, 0x8000FF00u);
    test_pictures::add("BIG", 800, 1200, 0xFF808080u, {{0, 0, 0xFF102030u}});
    test_pictures::add("RULE", 800, 600, 0xFF808080u);
    expand_sprite_set({"#RULE_BG2", "#ROOM", "BASE", "PART,100,100", "PART,300,200"}, 1);
  }
};

TEST_F(GraphRestoreTest, TheSceneComesBackPixelForPixel) {
  struct Scene {
    const char* what;
    std::function<void()> build;
  };
  const Scene scenes[] = {
      {"a picture", [] { load_background("PIC", -1); }},
      {"a solid colour", [] { load_background("S4A0", -1); }},
      {"a composite", [] { load_background("#ROOM", -1); }},
      {"a zoomed composite",
       [] {
         set_background_zoom(1500, 0, 300, 200);
         load_background("#ROOM", -1);
       }},
      {"a scroll's end", [] { scroll_picture("BIG", 0, 5); }},
      {"a rule picture", [] {
         load_background("PIC", -1);
         load_rule_mask_picture("RULE");
       }},
  };
  const int modes[] = {GAME_PLAY, GAME_TEXT_CHOICE};
  for (const Scene& scene : scenes) {
    for (const int mode : modes) {
      for (const bool flush_cache : {false, true}) {
        SCOPED_TRACE(testing::Message() << scene.what << " in game mode " << mode
                                        << (flush_cache ? ", the picture cache emptied first" : ""));
        start();
        g_words.GameMode = mode;
        scene.build();
        compose_frame();
        const std::vector<uint32_t> before = screen_pixels();
        const auto words = GameState();
        if (flush_cache) load_picture_cached_flush();  // as the scene-reset command does
        restore_graphics(1);
        compose_frame();
        EXPECT_TRUE(screen_pixels() == before);
        EXPECT_TRUE(GameState() == words);
      }
    }
  }
}

TEST_F(GraphRestoreTest, TheSceneIsBackWhenPlayResumesAfterAMapChoice) {
  load_background("#ROOM", -1);
  compose_frame();
  const std::vector<uint32_t> before = screen_pixels();
  g_words.GameMode = GAME_MAP_CHOICE;
  restore_graphics(1);
  g_words.GameMode = GAME_PLAY;
  compose_frame();
  EXPECT_TRUE(screen_pixels() == before);
}

TEST_F(GraphRestoreTest, WithoutFullTheLayersWaitToBeSetAgain) {
  load_background("#ROOM", -1);
  compose_frame();
  const std::vector<uint32_t> before = screen_pixels();
  restore_graphics(0);
  EXPECT_EQ(g_background.graph, -1);
  EXPECT_EQ(g_strings.background_part_cache_names[0], "");
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), 0u);
  load_background("#ROOM", -1);  // the same name makes its graphs anew
  compose_frame();
  EXPECT_TRUE(screen_pixels() == before);
}

TEST_F(GraphRestoreTest, ARunningTransitionLosesItsCaptureAndRunsOn) {
  load_background("SF00", -1);
  compose_frame();
  load_background("S00F", 1);
  compose_frame();
  EXPECT_NE(test_pictures::screen_rgb(400, 300), NEW);
  restore_graphics(1);
  EXPECT_EQ(g_transition.capture_graph, -1);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), NEW);
  EXPECT_EQ(g_words.BlockingEffect, 2);
  int frames = 2;
  while (g_transition.kind != 0) {
    compose_frame();
    ++frames;
  }
  EXPECT_EQ(frames, 8);
}

TEST_F(GraphRestoreTest, TheRulePictureSurvivesAndADissolveStillUsesIt) {
  load_rule_mask_picture("RULE");
  restore_graphics(1);
  EXPECT_NE(g_transition.mask_graph, -1);
  load_background("SF00", -1);
  compose_frame();
  load_background("S00F", 5);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), OLD);  // rule level 128 above the border

  // A mask generated without a new graph leaves nothing to make it from.
  generate_rule_mask(3);
  restore_graphics(1);
  EXPECT_EQ(g_transition.mask_graph, -1);

  // A mask kind's own mask comes back.
  start_transition(19);
  restore_graphics(0);
  EXPECT_NE(g_transition.mask_graph, -1);
}

}  // namespace

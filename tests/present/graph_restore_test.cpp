// Graph restoration: after the kit drops every graph, the scene comes back
// pixel for pixel without a word of it changing; a running transition loses
// its capture and the rule mask comes back when it was made from a picture.
#include "present/graph_restore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "present/overlay_face.h"
#include "present/picture_scroll.h"
#include "present/sprites.h"
#include "present/transitions.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "shell/config.h"

namespace {

// The RGB that the solid colours SF00 and S00F show on screen in the transition tests.
constexpr uint32_t OLD = 0xF00000;
constexpr uint32_t NEW = 0x0000F0;

// Copies the whole back buffer so that a frame can be compared after a restore.
std::vector<uint32_t> screen_pixels() {
  const kit::BackBuffer screen = kit::back_buffer();
  return std::vector<uint32_t>(screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height);
}

// The scene image that save thumbnails are made from, made anew.
std::vector<uint8_t> scene_image_bytes() {
  compose_scene_image();
  const int image = g_compositor.scene_image;
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  const auto* bytes = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image));
  // Four bytes per pixel, width by height.
  return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(width) * height * 4);
}

// One character in name slot 0, laid out by set_characters with -1.
void lay_out_one(const std::string& name) {
  g_strings.character_names[0] = name;
  g_characters.count = 1;
  set_characters(-1);
}

// The message window shown at y 300, 100 high, with a face that narrows the text.
void show_window_for_face() {
  GameState()[14] = 1;
  GameState()[185] = 300;
  g_config.window_height = 100;
  g_config.text_area_width = 600;
  g_config.text_pitch_x = 24;
  g_layout.face_shifts_text = 1;
}

// start() is static and runs again inside the scene loop, so each case begins from fresh pictures
// and words.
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
    // #ROOM is BASE with PART placed twice, the composite that the background scenes load.
    expand_sprite_set({"#RULE_BG2", "#ROOM", "BASE", "PART,100,100", "PART,300,200"}, 1);
    test_pictures::add("BODY", 100, 200, 0xFFC08040u, {{3, 7, 0xFF00FFFFu}});
    test_pictures::add("EYES", 20, 10, 0x80FFFF00u);
    test_pictures::add("FACE", 40, 40, 0xFF00C000u, {{1, 1, 0xFFFFFFFFu}});
    test_pictures::add("MOUTH", 8, 4, 0xC0FF0000u);
    test_pictures::add("SPR", 60, 60, 0xA0A000F0u);
    test_pictures::add("OVL", 800, 600, 0x8000FF80u, {{400, 300, 0xFFFFFFFFu}});
    // #HERO is BODY with two EYES parts. #F is FACE with a MOUTH part, used by the face scene.
    expand_sprite_set({"#RULE_SPR2", "#HERO", "BODY,10,-20", "EYES,40,30", "EYES,10,60", "#F", "FACE,5,0",
                       "MOUTH,8,2"},
                      0);
    GameState()[70] = 400;
  }
};

TEST_F(GraphRestoreTest, TheSceneComesBackPixelForPixel) {
  struct Scene {
    std::string what;
    std::function<void()> build;
  };
  // Each scene sets up one kind of layer state that a restore must rebuild without any drawn pixel
  // differing.
  std::vector<Scene> scenes = {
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
      {"a moved, half-faded composite character",
       [] {
         load_background("PIC", -1);
         lay_out_one("#HERO");
         move_character(MOTION_MOVE, 0, 0, 30, -10);
         GameState()[95] = 128 * 256;
       }},
      {"slot mode with a zoom",
       [] {
         load_background("PIC", -1);
         show_character(2, "BODY", 300, 50);
         show_character(5, "FACE", 600, -40);
         g_characters.slots[2].zoom = 150;
         g_characters.slots[2].alpha = 200;
       }},
      {"a face with its part",
       [] {
         load_background("PIC", -1);
         show_window_for_face();
         load_face("#F", -1);
         // Words changed since the face was placed: a restore that placed it
         // again would move it and reset the text columns.
         GameState()[185] = 250;
         GameState()[190] = 7;
       }},
      {"sprites in states 1 to 3",
       [] {
         load_background("PIC", -1);
         lay_out_one("BODY");
         for (int k = 0; k < 3; ++k) {
           show_sprite(k, "SPR", 330 + 20 * k, 420 + 10 * k);
           sprite_word(k, SPRITE_STATE) = k + 1;
         }
         sprite_word(1, SPRITE_ALPHA) = 128;
       }},
      {"a colour overlay", [] {
         load_background("PIC", -1);
         load_overlay_picture("S08F8", -1);
       }},
  };
  // Three more scenes place an overlay picture at each depth that draws it, with a character and a
  // state-1 sprite for it to lie above or below.
  for (const int depth : {0, 1, 2}) {
    scenes.push_back({"an overlay picture at depth " + std::to_string(depth), [depth] {
                        load_background("PIC", -1);
                        lay_out_one("BODY");
                        show_sprite(0, "SPR", 370, 450);
                        sprite_word(0, SPRITE_STATE) = 1;
                        load_overlay_picture("OVL", -1);
                        GameState()[18] = depth;
                      }});
  }
  const int modes[] = {GAME_PLAY, GAME_TEXT_CHOICE};
  // 14 scenes in two game modes, each with and without an emptied picture cache, make 56 runs,
  // each restarted from start().
  for (const Scene& scene : scenes) {
    for (const int mode : modes) {
      for (const bool flush_cache : {false, true}) {
        SCOPED_TRACE(testing::Message() << scene.what << " in game mode " << mode
                                        << (flush_cache ? ", the picture cache emptied first" : ""));
        start();
        g_words.GameMode = mode;
        scene.build();
        // The frame composed right after the build is the reference the restored frame must equal.
        compose_frame();
        const std::vector<uint32_t> before = screen_pixels();
        const std::vector<uint8_t> thumbnail = scene_image_bytes();
        // Besides the pixels and the thumbnail, the restore must leave the words and the layout's
        // text margin as they were.
        const auto words = GameState();
        const int text_margin = g_layout.text_margin;
        if (flush_cache) load_picture_cached_flush();  // as the scene-reset command does
        const test_pictures::ReportLog reports;  // a lost graph is fetched again with a report
        // With argument 1 the layers come back at once. With 0, as a later test shows, they wait
        // to be set again.
        restore_graphics(1);
        compose_frame();
        EXPECT_EQ(reports.lines, std::vector<std::string>{});
        EXPECT_TRUE(screen_pixels() == before);
        EXPECT_TRUE(scene_image_bytes() == thumbnail);
        EXPECT_TRUE(GameState() == words);
        EXPECT_EQ(g_layout.text_margin, text_margin);
      }
    }
  }
}

// A restore made while a map choice replaces the scene still brings the play scene back once play
// resumes.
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
  show_window_for_face();
  const auto set_layers = [] {
    load_background("#ROOM", -1);
    lay_out_one("#HERO");
    load_overlay_picture("OVL", -1);
    load_face("#F", -1);
  };
  set_layers();
  compose_frame();
  const std::vector<uint32_t> before = screen_pixels();
  // With 0, the layer graphs are dropped and their cache names emptied, and the centre of the next
  // frame is black.
  restore_graphics(0);
  EXPECT_EQ(g_background.graph, -1);
  EXPECT_EQ(g_strings.background_part_cache_names[0], "");
  EXPECT_EQ(g_strings.character_picture_cache_names[0], "");
  EXPECT_EQ(g_strings.character_part_cache_names[0], "");
  EXPECT_EQ(g_characters.slots[0].layers, 0);  // nothing points into the emptied caches
  EXPECT_EQ(g_overlay.graph, -1);
  EXPECT_EQ(g_face.graph, -1);
  EXPECT_EQ(g_face.part_graph, -1);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), 0u);
  set_layers();  // the same names make their graphs anew
  compose_frame();
  EXPECT_TRUE(screen_pixels() == before);
}

// A sprite whose state word a script set to 0 still gets its picture back, so setting state 2
// shows it as before.
TEST_F(GraphRestoreTest, ASpriteSetToStateZeroKeepsItsPicture) {
  show_sprite(4, "SPR", 100, 100);
  compose_frame();
  const std::vector<uint32_t> before = screen_pixels();
  sprite_word(4, SPRITE_STATE) = 0;  // a script hides it by its word alone
  restore_graphics(1);
  sprite_word(4, SPRITE_STATE) = 2;
  compose_frame();
  EXPECT_TRUE(screen_pixels() == before);
}

TEST_F(GraphRestoreTest, ARunningTransitionLosesItsCaptureAndRunsOn) {
  load_background("SF00", -1);
  compose_frame();
  // Transition 1 from OLD to NEW: after one frame, the centre does not yet show NEW.
  load_background("S00F", 1);
  compose_frame();
  EXPECT_NE(test_pictures::screen_rgb(400, 300), NEW);
  restore_graphics(1);
  EXPECT_EQ(g_transition.capture_graph, -1);
  // With the capture gone, the next frame shows NEW at once, yet the transition still blocks with
  // effect 2.
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), NEW);
  EXPECT_EQ(g_words.BlockingEffect, 2);
  // Counting starts from the two frames drawn since the transition began, and the transition ends
  // after eight in all.
  int frames = 2;
  while (g_transition.kind != 0) {
    compose_frame();
    ++frames;
  }
  EXPECT_EQ(frames, 8);
}

TEST_F(GraphRestoreTest, TheRulePictureSurvivesAndADissolveStillUsesIt) {
  // A mask loaded from a picture keeps its graph through a full restore.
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
  // Even a restore with 0 keeps the mask of transition kind 19.
  restore_graphics(0);
  EXPECT_NE(g_transition.mask_graph, -1);
}

}  // namespace

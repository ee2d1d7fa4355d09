// Screen transitions drawn by the compositor: how many frames each kind
// lasts, what each draws on the way, the generated rule masks, and the loop
// that waits for a transition.
#include "present/transitions.h"

#include <gtest/gtest.h>

#include <set>

#include "kit/headless.h"
#include "kit/picture.h"
#include "present/background.h"
#include "present/compositor.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/error_sink.h"

namespace {

// The old scene and the new one, as solid backgrounds.
constexpr uint32_t OLD = 0xF00000;
constexpr uint32_t NEW = 0x0000F0;

// Each test starts at 800x600 with a picture named RULE whose rule level is 128 at every pixel.
// Errors reported through the capture hook are gathered in errors, so tests can count them.
class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override { start(800, 600); }
  // The capture lambda holds this, so it is removed before the fixture goes away and is never
  // called afterwards.
  void TearDown() override {
    set_error_capture(nullptr);
    test_pictures::finish();
  }

  // SetUp calls this, and tests call it again when they need a fresh setup: once per table case,
  // or at another game size such as 200x100 for the narrow masks.
  void start(int width, int height) {
    test_pictures::start(width, height);
    test_pictures::add("RULE", width, height, 0xFF808080u);  // rule level 128 everywhere
    set_error_capture([this](int, const std::string& message) { errors.push_back(message); });
  }

  // Composes the old scene, then shows the new one through the transition.
  static void change_scene(int kind) {
    // A kind of -1 loads with no transition. Composing once puts the old scene on screen, so the
    // transition started by the second load has an old screen to capture.
    load_background("SF00", -1);
    compose_frame();
    load_background("S00F", kind);
  }

  // Frames composed until the transition ended, counting the one it started
  // in; -1 past the limit.
  static int frames_to_end(int lag) {
    // The lag is written before every frame, so each composed frame sees the same lag. 3000 frames
    // is far beyond the longest case in the table (256 frames).
    for (int frame = 1; frame <= 3000; ++frame) {
      g_system.lag_frames = lag;
      compose_frame();
      // Kind 0 means no transition is running, so the count includes the frame in which it ended.
      if (g_transition.kind == 0) return frame;
    }
    return -1;
  }

  // The mask is one byte per pixel with a row stride of game_width. For example, (5, 1) at 800
  // wide is byte 805.
  static uint8_t mask_level(int x, int y) {
    return static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(g_transition.mask_image))
        [y * g_system.game_width + x];
  }

  std::vector<std::string> errors;
};

// Each case starts a transition directly, with no scene change, and counts the frames until it
// ends. A lag of 1 halves fade 1 from 8 frames to 4 but leaves the 170 ms rule picture at 11. A
// missing rule picture still runs its 11 frames, and a speed of 9 behaves like speed 0.
TEST_F(TransitionTest, FramesToTheEnd) {
  struct Case {
    const char* what;
    int kind;  // 0: a rule-picture dissolve of rule_ms
    int rule_ms;
    const char* rule;
    int speed;  // S11
    int lag;
    int frames;
  };
  const Case cases[] = {
      {"fade 1", 1, 0, "", 0, 0, 8},
      {"fade 2", 2, 0, "", 0, 0, 16},
      {"fade 3", 3, 0, "", 0, 0, 64},
      {"timed fade of 1000 ms", 137, 0, "", 0, 0, 59},
      {"rule picture, 170 ms", 0, 170, "RULE", 0, 0, 11},
      {"missing rule picture, 170 ms", 0, 170, "NONE", 0, 0, 11},
      {"rule picture of 0 ms", 0, 0, "RULE", 0, 0, 1},
      {"dissolve 5", 5, 0, "", 0, 0, 16},
      {"dissolve 6", 6, 0, "", 0, 0, 32},
      {"dissolve 10", 10, 0, "", 0, 0, 64},
      {"mask 14 at speed 0", 14, 0, "", 0, 0, 32},
      {"mask 14 at speed 1", 14, 0, "", 1, 0, 16},
      {"mask 14 at speed 2", 14, 0, "", 2, 0, 64},
      {"mask 14 at speed 3", 14, 0, "", 3, 0, 128},
      {"mask 14 at speed 4", 14, 0, "", 4, 0, 256},
      {"mask 14 at speed 9 reads as 0", 14, 0, "", 9, 0, 32},
      {"columns 11", 11, 0, "", 0, 0, 58},
      {"rows 12", 12, 0, "", 0, 0, 50},
      {"circle 17", 17, 0, "", 0, 0, 25},
      {"kind 50 has no schedule", 50, 0, "", 0, 0, 1},
      {"kind 126 without a time", 126, 0, "", 0, 0, 1},
      {"fade 1 with a lag of 1", 1, 0, "", 0, 1, 4},
      {"rule picture with a lag of 1", 0, 170, "RULE", 0, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(800, 600);
    // Slot 11 holds the speed for mask 14. Ending the transition must reset it to 0, as checked
    // below.
    GameState()[11] = c.speed;
    if (c.kind == 0) {
      load_rule_transition(c.rule_ms, c.rule);
    } else {
      start_transition(c.kind);
    }
    // BlockingEffect is 2 while an ordinary transition runs. Ending it drops the flag to 0 and
    // releases the capture graph (-1).
    EXPECT_EQ(g_words.BlockingEffect, 2);
    EXPECT_EQ(frames_to_end(c.lag), c.frames);
    EXPECT_EQ(g_words.BlockingEffect, 0);
    EXPECT_EQ(GameState()[11], 0);
    EXPECT_EQ(g_transition.capture_graph, -1);
  }
}

// Kind 50 has no schedule; it ends on its first frame and reports exactly one error.
TEST_F(TransitionTest, KindsWithoutAScheduleReportIt) {
  start_transition(50);
  EXPECT_EQ(errors.size(), 1u);
}

// After so many frames, a pixel shows the old scene or the new one.
TEST_F(TransitionTest, WhatEachKindDraws) {
  // Kinds 11 and 13 wipe columns from opposite edges, 12 wipes rows, and 17 and 18 are a circle
  // drawn the two opposite ways round. Mask 14 clears pixels of level 0 before those of level 254.
  struct Case {
    const char* what;
    int kind;
    int frames;
    int x;
    int y;
    uint32_t expected;
  };
  const Case cases[] = {
      {"columns 11: the first column's left part stays", 11, 20, 5, 300, OLD},
      {"columns 11: its right part is gone", 11, 20, 20, 300, NEW},
      {"columns 11: the last column is whole", 11, 20, 773, 300, OLD},
      {"columns 13: the first column keeps its right edge", 13, 20, 795, 300, OLD},
      {"columns 13: its left part is gone", 13, 20, 780, 300, NEW},
      {"rows 12: the first row's top stays", 12, 20, 400, 2, OLD},
      {"rows 12: its lower part is gone", 12, 20, 400, 10, NEW},
      {"circle 17: the centre is new", 17, 10, 400, 300, NEW},
      {"circle 17: inside the edge", 17, 10, 400, 102, NEW},
      {"circle 17: above the circle", 17, 10, 400, 95, OLD},
      {"circle 17: a corner", 17, 10, 5, 5, OLD},
      {"circle 17: beside the circle", 17, 10, 150, 300, OLD},
      {"circle 18: the centre is old", 18, 10, 400, 300, OLD},
      {"circle 18: a corner is new", 18, 10, 5, 5, NEW},
      {"mask 14: level 0 clears first", 14, 16, 0, 300, NEW},
      {"mask 14: level 254 stays", 14, 16, 1, 300, OLD},
      {"fade 1: the last frame shows the new scene", 1, 8, 400, 300, NEW},
      {"circle 17: the last frame draws nothing", 17, 25, 5, 5, NEW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(800, 600);
    change_scene(c.kind);
    // These frames come after the change, so for fade 1 eight frames reach its full length of 8
    // and show only the new scene.
    for (int frame = 0; frame < c.frames; ++frame) compose_frame();
    EXPECT_EQ(test_pictures::screen_rgb(c.x, c.y), c.expected);
  }
}

TEST_F(TransitionTest, FadesAndRulePicturesMixTheScenes) {
  change_scene(1);
  for (int frame = 0; frame < 4; ++frame) compose_frame();  // value 127
  const uint32_t mixed = test_pictures::screen_rgb(400, 300);
  // About halfway through, red from the old scene and blue from the new one each sit near 120,
  // roughly half of 240.
  EXPECT_NEAR(static_cast<int>(mixed >> 16), 119, 1);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 120, 1);

  // A rule picture of level 128: the capture stays while the border is
  // below it, and is gone once the border has passed it by the range.
  load_background("SF00", -1);
  compose_frame();
  // Kind 0 only captures the screen: it sets the re-run flag and does not block. The flag is
  // cleared by hand, as the interpreter would clear it.
  start_transition(0);
  g_words.ScriptRerunFlag = 0;  // as the interpreter clears it before the next instruction
  load_background("S00F", -1);
  load_rule_transition(170, "RULE");
  // After these two frames the border is still below level 128, so the captured old scene still
  // covers the centre. Seven more frames (nine in all, of the 11 frames a 170 ms rule takes) move
  // it past.
  compose_frame();
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), OLD);
  for (int frame = 0; frame < 7; ++frame) compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), NEW);
}

// A capture-only start keeps the old screen, so kind 5 dissolves from it. The first frame still
// shows the old scene, and 15 more make up dissolve 5's 16 frames.
TEST_F(TransitionTest, CaptureOnlyThenAChangeDissolvesFromTheOldScreen) {
  load_rule_mask_picture("RULE");
  load_background("SF00", -1);
  compose_frame();
  start_transition(0);
  EXPECT_EQ(g_words.ScriptRerunFlag, 1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
  g_words.ScriptRerunFlag = 0;
  load_background("S00F", 5);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), OLD);
  EXPECT_EQ(frames_to_end(0), 15);
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), NEW);
}

// Either SkipFlag or settings slot 62 makes a transition end at once. With slots 3 and 19 both
// set, it is shown anyway and cannot be clicked away, and slot 19 is reset to 0 when it starts.
TEST_F(TransitionTest, SkippingShowsTheChangeAtOnceUnlessS3AsksForIt) {
  g_words.SkipFlag = 1;
  change_scene(5);
  EXPECT_EQ(g_transition.kind, 0);
  EXPECT_EQ(g_transition.capture_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);

  g_words.SkipFlag = 0;
  SettingsBlock()[62] = 1;  // the player's skip-effects setting
  start_transition(5);
  EXPECT_EQ(g_transition.kind, 0);

  GameState()[3] = 1;
  GameState()[19] = 1;
  start_transition(5);
  EXPECT_EQ(g_transition.kind, 5);
  EXPECT_NE(g_transition.capture_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 1);  // a click cannot end it
  EXPECT_EQ(GameState()[19], 0);

  start_transition(4);  // none shown: nothing changes but the re-run flag
  EXPECT_EQ(g_transition.kind, 5);
}

// Kind 128 does not run as itself: it becomes timed fade 127, with both value and time set to 100.
TEST_F(TransitionTest, TimedFadesFromKind128) {
  start_transition(128);
  EXPECT_EQ(g_transition.kind, 127);
  EXPECT_EQ(g_transition.value, 100);
  EXPECT_EQ(g_transition.time, 100);
}

// Ending a transition clears the kind, the value, the capture and speed slot 11. The generated
// mask graph stays so that later transitions can reuse it.
TEST_F(TransitionTest, EndingKeepsTheMaskAndClearsTheRest) {
  GameState()[11] = 3;
  start_transition(22);
  const int mask_graph = g_transition.mask_graph;
  EXPECT_NE(mask_graph, -1);
  end_transition();
  EXPECT_EQ(g_transition.kind, 0);
  EXPECT_EQ(g_transition.value, 0);
  EXPECT_EQ(g_transition.capture_graph, -1);
  EXPECT_EQ(GameState()[11], 0);
  EXPECT_EQ(g_transition.mask_graph, mask_graph);
}

TEST_F(TransitionTest, GeneratedMasksAtTheGameSize) {
  struct Probe {
    int mask;
    int x;
    int y;
    uint8_t level;
  };
  // Masks 0 and 1 are gradients that mirror around the middle of the column or row. Mask 9 is a
  // gradient centred on x = 399..401, and mask 42 leaves level 0.
  const Probe probes[] = {
      {0, 5, 0, 0},     {0, 5, 1, 254},   {0, 5, 299, 127}, {0, 5, 300, 127}, {0, 5, 598, 254}, {0, 5, 599, 0},
      {1, 0, 7, 0},     {1, 1, 7, 254},   {1, 400, 7, 127}, {1, 799, 7, 0},   {8, 0, 0, 0},     {8, 40, 0, 7},
      {8, 760, 560, 240}, {8, 799, 599, 240}, {9, 400, 9, 127}, {9, 399, 9, 127}, {9, 401, 9, 127}, {9, 398, 9, 126},
      {9, 799, 9, 254}, {42, 10, 10, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "mask " << p.mask << " at " << p.x << ", " << p.y);
    generate_rule_mask(p.mask);
    EXPECT_EQ(mask_level(p.x, p.y), p.level);
  }
  // Below 255 pixels wide the bands are one pixel.
  start(200, 100);
  generate_rule_mask(9);
  EXPECT_EQ(mask_level(1, 0), 1);
  EXPECT_EQ(mask_level(2, 50), 2);
  EXPECT_EQ(mask_level(199, 99), 253);
}

// Mask 2 is noise within each row (more than 100 levels in row 0), while masks 6 and 7 hold a
// single level per row but vary down the column.
TEST_F(TransitionTest, RandomMasksByStructure) {
  auto row_levels = [](int y) {
    std::set<uint8_t> levels;
    for (int x = 0; x < 800; ++x) levels.insert(mask_level(x, y));
    return levels;
  };
  generate_rule_mask(2);
  EXPECT_GT(row_levels(0).size(), 100u);

  for (const int mask : {6, 7}) {
    generate_rule_mask(mask);
    std::set<uint8_t> first_column;
    for (int y = 0; y < 600; ++y) {
      EXPECT_EQ(row_levels(y).size(), 1u);
      first_column.insert(mask_level(0, y));
    }
    EXPECT_GT(first_column.size(), 100u);
  }

  const int sides[] = {4, 16, 64};
  for (int m = 3; m <= 5; ++m) {
    SCOPED_TRACE(testing::Message() << "mask " << m);
    generate_rule_mask(m);
    const int side = sides[m - 3];
    std::set<uint8_t> squares;
    const auto* levels = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(g_transition.mask_image));
    bool uniform = true;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        // Each pixel is compared with the top-left pixel of its square. With side 16, (37, 5) is
        // checked against (32, 0). The stride of 800 matches the game width set in SetUp.
        uniform = uniform && levels[y * 800 + x] == levels[(y - y % side) * 800 + x - x % side];
      }
    }
    for (int x = 0; x < 800; x += side) squares.insert(mask_level(x, 0));
    EXPECT_TRUE(uniform);
    EXPECT_GT(squares.size(), 5u);
  }
}

// A loaded picture sets the name, the graph and the from-image flag. Generating a mask clears only
// the flag. Dropping the picture clears the name and the image but keeps the graph, and a missing
// picture clears both the image and the graph.
TEST_F(TransitionTest, MaskCommandPicturesAndGeneratedMasks) {
  load_rule_mask_picture("RULE");
  EXPECT_EQ(g_strings.rule_picture_name, "RULE");
  EXPECT_NE(g_transition.mask_graph, -1);
  EXPECT_TRUE(g_transition.mask_graph_from_image);

  // A generated mask leaves the graph of the picture in place.
  const int graph = g_transition.mask_graph;
  generate_rule_mask(3);
  EXPECT_EQ(g_transition.mask_graph, graph);
  EXPECT_FALSE(g_transition.mask_graph_from_image);

  drop_rule_mask_picture();
  EXPECT_EQ(g_strings.rule_picture_name, "");
  EXPECT_EQ(g_transition.mask_image, -1);
  EXPECT_EQ(g_transition.mask_graph, graph);

  load_rule_mask_picture("MISSING");
  EXPECT_EQ(g_transition.mask_image, -1);
  EXPECT_EQ(g_transition.mask_graph, -1);
}

TEST_F(TransitionTest, WaitTransitionEndsForEveryKind) {
  start(64, 48);
  // Every kind from 1 to 255 must return from wait_transition with nothing running and nothing
  // blocking.
  for (int kind = 1; kind <= 255; ++kind) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    start_transition(kind);
    wait_transition();
    EXPECT_EQ(g_words.BlockingEffect, 0);
    EXPECT_EQ(g_transition.kind, 0);
  }
  const int frames_before = g_system.frame_counter;
  load_rule_transition(32767, "RULE");
  wait_transition();
  EXPECT_EQ(g_words.BlockingEffect, 0);
  // A 32767 ms rule transition takes 32767 / 17 + 1 = 1927 + 1 = 1928 frames of waiting.
  EXPECT_EQ(g_system.frame_counter - frames_before, 32767 / 17 + 1);

  // A closed window ends the wait.
  kit::inject_window_close();
  start_transition(3);
  wait_transition();
  EXPECT_EQ(g_transition.kind, 3);
}

}  // namespace

/*
 * Checks how overlay pictures and faces are chosen, placed and drawn. Overlay names that read as
 * colours are blended over the background, while names that match a picture show that picture; a
 * missing picture leaves the overlay already shown in place. Faces come from plain pictures or
 * from "#RULE_SPR2" sprite sets made with expand_sprite_set, whose entries name a face and a
 * numbered part. The face's anchors and the window's words place it, and it can narrow the text
 * grid. Bad entries go to the error sink's `reports.lines`, which the tests compare word for word.
 */
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "present/background.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/message_window.h"
#include "present/overlay_face.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "shell/config.h"

namespace {

class OverlayFaceTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    GameState()[18] = 2;  // the overlay over everything
  }
};

// The minimum and maximum bound each probe, so a colour blended at partial alpha may round within
// its range while the exact cases give equal bounds.
TEST_F(OverlayFaceTest, OverlayColoursAndPictures) {
  load_background("SFFF", -1);  // 0xF0F0F0
  test_pictures::add("S00F", 800, 600, 0xFF00FF00u);
  struct Case {
    const char* name;
    uint32_t min_rgb;
    uint32_t max_rgb;
  };
  const Case cases[] = {
      {"S0000", 0xF0F0F0u, 0xF0F0F0u},  // alpha 0 x 16
      {"S000Z", 0u, 0u},                // any other character is 255
      {"S000F", 0x010101u, 0x1F1F1Fu},  // alpha 240
      {"SF00Z", 0xF00000u, 0xF00000u},
      {"S00F", 0x00FF00u, 0x00FF00u},  // "S" and three characters is a picture
      {"OFF", 0xF0F0F0u, 0xF0F0F0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_overlay_picture(c.name, -1);
    // The name is stored for colours and for "OFF" as well as for pictures, so the string does not
    // tell which kind was loaded.
    EXPECT_EQ(g_strings.overlay_picture_name, c.name);
    compose_frame();
    EXPECT_GE(test_pictures::screen_rgb(400, 300), c.min_rgb);
    EXPECT_LE(test_pictures::screen_rgb(400, 300), c.max_rgb);
  }
}

TEST_F(OverlayFaceTest, MissingOverlayPictureKeepsTheOneShown) {
  test_pictures::add("RAIN", 800, 600, 0xFF0000FFu);
  // After "RAIN" is shown, a name with no picture changes neither the stored name nor the graph.
  load_overlay_picture("RAIN", -1);
  const int graph = g_overlay.graph;
  load_overlay_picture("NOWHERE", -1);
  EXPECT_EQ(g_strings.overlay_picture_name, "RAIN");
  EXPECT_EQ(g_overlay.graph, graph);
  compose_scene_image();
  // The scene image holds the blue overlay as 0xFE with a zero alpha byte, the same form the face
  // test reads back.
  EXPECT_EQ(test_pictures::image_argb(g_compositor.scene_image, 5, 5), 0x000000FEu);
  // An empty name clears the overlay graph to -1.
  load_overlay_picture("", -1);
  EXPECT_EQ(g_overlay.graph, -1);
}

// With face offset x 100 and the 64-wide FACE64, anchor_x 0 places the left edge at 100, 1 centres
// it at 100 - 32 = 68, and 2 right-aligns it at 100 - 64 = 36. An unknown anchor 9 places it as 0
// does. Each "#F" x lies 5 further, matching the 5 in its "FACE64,5,6" entry.
TEST_F(OverlayFaceTest, FacePlacesByAnchors) {
  g_layout.face_offset_x = 100;
  g_layout.face_offset_y = 10;
  GameState()[185] = 400;
  g_message_window.window_height = 150;
  test_pictures::add("FACE64", 64, 32);
  test_pictures::add("DOT", 2, 2);
  expand_sprite_set({"#RULE_SPR2", "#F", "FACE64,5,6", "DOT,3,4"}, 0);
  struct Case {
    const char* name;
    int anchor_x;
    int anchor_y;
    int x;
    int y;
  };
  const Case cases[] = {
      {"FACE64", 1, 0, 68, 528}, {"FACE64", 0, 1, 100, 560}, {"FACE64", 2, 2, 36, 540},
      {"FACE64", 9, 7, 100, 528}, {"#F", 1, 0, 73, 534},     {"#F", 0, 1, 105, 400},
      {"#F", 2, 2, 41, 546},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " anchors " << c.anchor_x << ", " << c.anchor_y);
    g_layout.face_anchor_x = c.anchor_x;
    g_layout.face_anchor_y = c.anchor_y;
    EXPECT_TRUE(load_face(c.name, -1));
    EXPECT_EQ(g_face.x, c.x);
    EXPECT_EQ(g_face.y, c.y);
  }
  // After a composite face, shown is 2 and the part position comes from the "DOT,3,4" entry.
  EXPECT_EQ(g_face.shown, 2);
  EXPECT_EQ(g_face.part_x, 3);
  EXPECT_EQ(g_face.part_y, 4);
  // An unknown set fails and reports one line with its name in upper case.
  EXPECT_FALSE(load_face("#nobody", -1));
  EXPECT_EQ(reports.lines, std::vector<std::string>{"GRA:#NOBODY がない"});
}

// With a 600-wide text area at pitch 24, the 120-wide face leaves (600 - 120) / 24 - 1 = 19
// columns and a margin of 120, while no face gives 600 / 24 - 1 = 24 columns. The lower-case
// "wide" still finds the picture.
TEST_F(OverlayFaceTest, FaceShiftsTheText) {
  g_layout.face_shifts_text = 1;
  g_config.text_area_width = 600;
  g_config.text_pitch_x = 24;
  test_pictures::add("WIDE", 120, 100);
  expand_sprite_set({"#RULE_SPR2", "#GONE", "MISSING", "WIDE"}, 0);
  load_face("wide", -1);
  EXPECT_EQ(GameState()[190], 19);
  EXPECT_EQ(g_layout.text_margin, 120);
  load_face("", -1);  // keeps the margin and the columns
  EXPECT_EQ(g_face.shown, 0);
  EXPECT_EQ(g_layout.text_margin, 120);
  EXPECT_EQ(GameState()[190], 19);
  load_face("#gone", -1);  // its face picture is missing: the text takes the whole width
  EXPECT_EQ(GameState()[190], 24);
  EXPECT_EQ(g_layout.text_margin, 0);
  EXPECT_EQ(g_face.shown, 0);
  EXPECT_EQ(g_strings.face_picture_name, "");
  // At pitch 0 the margin is still set to 120, but the column count is left at its last value
  // instead of being divided by zero.
  g_config.text_pitch_x = 0;
  load_face("WIDE", -1);
  EXPECT_EQ(GameState()[190], 24);
  EXPECT_EQ(g_layout.text_margin, 120);
}

// Word 18 at -1 and word 14 at 0 keep the face off the screen until the window shows. The mouth
// entry's "x" is reported as not a number, yet the mouth is still drawn at its x of 8 once the
// window is shown.
TEST_F(OverlayFaceTest, FaceIsDrawnWithTheWindowAndInTheSceneImage) {
  GameState()[18] = -1;
  GameState()[185] = 300;
  g_message_window.window_height = 100;
  test_pictures::add("FACE", 20, 20, 0xFF00FF00u);
  test_pictures::add("MOUTH", 4, 4, 0xFFFF0000u);
  expand_sprite_set({"#RULE_SPR2", "#F", "FACE", "MOUTH,8,x"}, 0);
  load_face("#F", -1);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"数値ではない:MOUTH,8,X"});
  const int x = g_face.x;
  const int y = g_face.y;
  ASSERT_EQ(y, 380);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(x + 1, y + 10), 0u);
  GameState()[14] = 1;
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(x + 1, y + 10), 0x00FF00u);
  EXPECT_EQ(test_pictures::screen_rgb(x + 9, y + 1), 0xFF0000u);
  compose_scene_image();
  EXPECT_EQ(test_pictures::image_argb(g_compositor.scene_image, x + 9, y + 1), 0x00FE0000u);
}

// A leading "+" on each part number parses without a report.
TEST_F(OverlayFaceTest, FacePartNumbersMayCarryAPlus) {
  test_pictures::add("FACE", 20, 20, 0xFF00FF00u);
  test_pictures::add("MOUTH", 4, 4, 0xFFFF0000u);
  expand_sprite_set({"#RULE_SPR2", "#F", "FACE", "MOUTH,+8,+3"}, 0);
  load_face("#F", -1);
  EXPECT_TRUE(reports.lines.empty());
  EXPECT_EQ(g_face.part_x, 8);
  EXPECT_EQ(g_face.part_y, 3);
}

}  // namespace

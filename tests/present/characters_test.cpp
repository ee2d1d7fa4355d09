/*
 * Checks how characters are laid out, cached and drawn. Each test fills GameState words, test
 * pictures and sprite-set lines, then calls lay_out or show_character to fill g_characters.slots.
 * It then reads back the slot positions, layer counts and cache names, or the pixels that
 * compose_frame leaves on the screen. lay_out is the route every layout test takes: it writes the
 * names and count, then calls set_characters(-1). The slot, body_name and part_name helpers read
 * state after layout and never change it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/characters.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/overlay_face.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "shell/config.h"

namespace {

// Opaque ARGB colours; screen_rgb reads back only the low 24 bits, so RED reads as 0xFF0000.
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFF0000FFu;

class CharacterTest : public test_pictures::SceneTest {
 protected:
  void TearDown() override {
    // DrawOrderByCountAndOrderWord points the compose log at a local vector, so it is cleared here
    // before that vector is gone.
    set_compose_log(nullptr);
    SceneTest::TearDown();
  }

  static void lay_out(const std::vector<std::string>& names) {
    // names must fit character_names; set_characters(-1) then lays out the first count names from
    // that array.
    for (size_t i = 0; i < names.size(); ++i) g_strings.character_names[i] = names[i];
    g_characters.count = static_cast<int>(names.size());
    set_characters(-1);
  }
  // A red and a green character of 50 x 50, centred at 200 and 600.
  static void lay_out_red_and_green() {
    // With two characters, words 71 and 72 give their x centres, so A centres at 200 and B at 600.
    GameState()[71] = 200;
    GameState()[72] = 600;
    test_pictures::add("A", 50, 50, RED);
    test_pictures::add("B", 50, 50, GREEN);
    lay_out({"A", "B"});
  }
  // Layer 0 of a slot indexes the body picture cache, and later layers index the part cache, which
  // is why two name helpers follow.
  static const CharacterSlot& slot(int n) { return g_characters.slots[n]; }
  static const std::string& body_name(int n) {
    return g_strings.character_picture_cache_names[slot(n).layer_slots[0]];
  }
  static const std::string& part_name(int n, int layer) {
    return g_strings.character_part_cache_names[slot(n).layer_slots[layer]];
  }
};

// Each count takes its centres from its own run of words: 70 for one, 71 to 72 for two, 73 to 75,
// 76 to 79 and 80 to 84. For three characters, character 1 reads word 74, giving x = 740 - 50 =
// 690. A 200-tall picture in the 600-tall game stands at y 400.
TEST_F(CharacterTest, LayoutCentresByCount) {
  for (int word = 70; word <= 84; ++word) GameState()[word] = word * 10;
  test_pictures::add("C", 100, 200);
  const int first_word[] = {70, 71, 73, 76, 80};
  for (int count = 1; count <= 5; ++count) {
    lay_out(std::vector<std::string>(count, "c"));
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << count << " characters, character " << i);
      EXPECT_EQ(slot(i).x, (first_word[count - 1] + i) * 10 - 50);
      EXPECT_EQ(slot(i).y, 400);
      EXPECT_EQ(GameState()[95 + i], 255 * 256);
    }
  }
}

// A 100-wide body centred at 400 sits at x 350; the composite adds its body offset of 10,20,
// giving x 360 and y plain + 20. The lower-case "#k" still finds "#K".
TEST_F(CharacterTest, StandingModesForPicturesAndComposites) {
  GameState()[70] = 400;
  g_config.character_anchor_line = 500;
  g_config.character_anchor_percent = 50;
  test_pictures::add("TALL", 100, 600);
  expand_sprite_set({"#RULE_SPR2", "#K", "TALL,10,20"}, 0);
  const int plain_y[] = {0, 0, 200};  // 600-pixel body, 600-pixel game
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    g_config.character_y_mode = mode;
    lay_out({"TALL"});
    EXPECT_EQ(slot(0).x, 350);
    EXPECT_EQ(slot(0).y, plain_y[mode]);
    lay_out({"#k"});
    EXPECT_EQ(slot(0).x, 360);
    EXPECT_EQ(slot(0).y, plain_y[mode] + 20);
  }
}

// The body sits at 350,400, so FACE at 30,40 covers 380..390,440..450 and MARK at 60,100 covers
// 410..420,500..510.
TEST_F(CharacterTest, CompositePartsSitAtTheirOffsetsAndLostGraphsComeBack) {
  GameState()[70] = 400;
  test_pictures::add("BODY", 100, 200, RED);
  test_pictures::add("FACE", 10, 10, GREEN);
  test_pictures::add("MARK", 10, 10, BLUE);
  expand_sprite_set({"#RULE_SPR2", "#K", "BODY", "FACE,30,40", "MARK,60,100"}, 0);
  lay_out({"#K"});
  ASSERT_EQ(slot(0).layers, 3);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(355, 405), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(385, 445), 0x00FF00u);
  EXPECT_EQ(test_pictures::screen_rgb(415, 505), 0x0000FFu);

  // Deleting the part's graph makes the next compose reload MARK, draw it anyway and report the
  // retry with the picture's name.
  kit::DeleteGraph(g_characters.parts[slot(0).layer_slots[2]].graph);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(415, 505), 0x0000FFu);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"描画リトライ:MARK"});
}

// An unknown composite gives a slot with no layers, and the report carries the name upper-cased.
TEST_F(CharacterTest, MissingCompositeIsReportedAndNotDrawn) {
  lay_out({"#nobody"});
  EXPECT_EQ(slot(0).layers, 0);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"GRA:#NOBODY がない"});
}

// A part line's x and y are read as the library's conversion reads them:
// '+' is a sign, anything else that is no number reads 0 with an error.
TEST_F(CharacterTest, PartLineNumbers) {
  test_pictures::add("BODY", 100, 200);
  test_pictures::add("FACE", 10, 10);
  const struct {
    const char* line;
    int x, y;
    std::vector<std::string> reports;
  } cases[] = {
      {"FACE,x,9", 0, 9, {"数値ではない:FACE,X,9"}},
      {"FACE,+30,+$10", 30, 16, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Reports are cleared before each case, because each case expects its own list.
    reports.lines.clear();
    expand_sprite_set({"#RULE_SPR2", "#K", "BODY", c.line}, 0);
    lay_out({"#K"});
    ASSERT_EQ(slot(0).layers, 2);
    EXPECT_EQ(slot(0).layer_pictures[1].x, c.x);
    EXPECT_EQ(slot(0).layer_pictures[1].y, c.y);
    EXPECT_EQ(reports.lines, c.reports);
  }
}

// A cell lists slot numbers in drawing order. For four characters, S50 = 0 draws 0, 3, 1, 2, while
// 3 draws in reverse slot order.
TEST_F(CharacterTest, DrawOrderByCountAndOrderWord) {
  test_pictures::add("C", 10, 10);
  // Rows: S50 = 0 to 4, then -1 and 7 (slot order).
  const char* const expected[5][7] = {
      {"0", "0", "0", "0", "0", "0", "0"},
      {"0 1", "1 0", "0 1", "1 0", "0 1", "0 1", "0 1"},
      {"0 2 1", "2 1 0", "0 1 2", "2 1 0", "0 1 2", "0 1 2", "0 1 2"},
      {"0 3 1 2", "0 3 2 1", "0 3 1 2", "3 2 1 0", "0 1 2 3", "0 1 2 3", "0 1 2 3"},
      {"0 4 1 3 2", "0 4 3 2 1", "0 4 1 2 3", "4 3 2 1 0", "0 1 2 3 4", "0 1 2 3 4", "0 1 2 3 4"},
  };
  // The -1 and 7 columns fall outside 0 to 4 and give the same plain slot order as 4.
  const int order_words[] = {0, 1, 2, 3, 4, -1, 7};
  std::vector<std::string> log;
  set_compose_log(&log);
  for (int count = 1; count <= 5; ++count) {
    lay_out(std::vector<std::string>(count, "C"));
    for (int column = 0; column < 7; ++column) {
      GameState()[50] = order_words[column];
      log.clear();
      compose_frame();
      std::ostringstream drawn;
      for (const std::string& step : log) {
        // Only "character N" steps count; substr(10) drops the ten-character prefix, and tellp
        // separates the later numbers with spaces.
        if (step.rfind("character ", 0) == 0) drawn << (drawn.tellp() > 0 ? " " : "") << step.substr(10);
      }
      EXPECT_EQ(drawn.str(), expected[count - 1][column]) << count << " characters, S50 " << order_words[column];
    }
  }
}

// Five composites of a body, a face and two parts each: fifteen parts, which
// the part cache holds exactly. Each keeps its own pictures.
TEST_F(CharacterTest, FiveCompositesWearTheirOwnPictures) {
  std::vector<std::string> lines = {"#RULE_SPR2"};
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    // Each composite gets its own four 10 x 10 pictures, so a shared cache entry would show up as
    // a wrong name below.
    for (const char* picture : {"B", "F", "P", "Q"}) test_pictures::add(picture + n, 10, 10);
    lines.insert(lines.end(), {"#K" + n, "B" + n, "F" + n + ",1,1", "P" + n + ",2,2", "Q" + n + ",3,3"});
    names.push_back("#K" + n);
  }
  expand_sprite_set(lines, 0);
  lay_out(names);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    ASSERT_EQ(slot(i).layers, 4);
    EXPECT_EQ(body_name(i), "B" + n);
    EXPECT_EQ(part_name(i, 1), "F" + n);
    EXPECT_EQ(part_name(i, 2), "P" + n);
    EXPECT_EQ(part_name(i, 3), "Q" + n);
  }
  EXPECT_TRUE(reports.lines.empty());
  // A sixteenth part while all fifteen are young finds no slot.
  test_pictures::add("EXTRA", 10, 10);
  // With no free part slot, the cache returns -1 and logs one report instead of evicting a part in
  // use.
  EXPECT_EQ(cache_character_part("EXTRA"), -1);
  EXPECT_EQ(reports.lines, std::vector<std::string>{"エンジンの設計ミス"});
}

TEST_F(CharacterTest, CharactersSharingAPartKeepTheirOwnOffsets) {
  GameState()[71] = 200;
  GameState()[72] = 600;
  test_pictures::add("BODY", 100, 200, RED);
  test_pictures::add("EYE", 10, 10, BLUE);
  // Both composites use the same EYE part, but at different offsets.
  expand_sprite_set({"#RULE_SPR2", "#A", "BODY", "EYE,10,20", "#B", "BODY", "EYE,70,120"}, 0);
  lay_out({"#A", "#B"});
  // Both characters point at one part cache entry, so the offsets must live in the slots.
  EXPECT_EQ(slot(0).layer_slots[1], slot(1).layer_slots[1]);
  compose_frame();
  // A's body is at 150,400, so its eye at 10,20 covers 160..170,420..430. B's body is at 550,400
  // and its eye covers 620..630,520..530. At A's offset B shows only red body.
  EXPECT_EQ(test_pictures::screen_rgb(150 + 15, 400 + 25), 0x0000FFu);
  EXPECT_EQ(test_pictures::screen_rgb(550 + 75, 400 + 125), 0x0000FFu);
  EXPECT_EQ(test_pictures::screen_rgb(550 + 15, 400 + 25), 0xFF0000u);
}

TEST_F(CharacterTest, FourSlotCharactersInOneFrameKeepTheEarlierOnes) {
  test_pictures::add("X", 50, 50, GREEN);
  for (const char* name : {"A", "B", "C", "D"}) test_pictures::add(name, 50, 50, RED);
  // Slot 5 is shown and composed before slots 0 to 3 fill within one frame.
  show_character(5, "X", 700, 0);
  compose_frame();
  for (int n = 0; n < 4; ++n) show_character(n, std::string(1, static_cast<char>('A' + n)), 100 + 100 * n, 0);
  EXPECT_EQ(body_name(5), "X");
  for (int n = 0; n < 4; ++n) EXPECT_EQ(body_name(n), std::string(1, static_cast<char>('A' + n)));
  compose_frame();
  // X still draws: 50 tall and bottom-aligned on the 600-pixel screen, it covers y 550..600 about
  // x 700.
  EXPECT_EQ(test_pictures::screen_rgb(700, 575), 0x00FF00u);
}

TEST_F(CharacterTest, HidingALaidOutCharacterLeavesTheOthers) {
  lay_out_red_and_green();
  hide_character(0);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(200, 575), 0u);
  EXPECT_EQ(test_pictures::screen_rgb(600, 575), 0x00FF00u);
  // Hiding the character also clears its name, so a later layout does not bring it back.
  EXPECT_EQ(g_strings.character_names[0], "");
}

TEST_F(CharacterTest, AShorterLayoutLeavesNoCharacterForSlotMode) {
  test_pictures::add("A", 50, 50, RED);
  test_pictures::add("X", 50, 50, GREEN);
  lay_out({"A", "A", "A"});
  lay_out({"A"});
  show_character(5, "X", 700, 0);
  int drawn = 0;
  // The one-character layout cleared slots 1 and 2 from the earlier layout of three.
  for (const CharacterSlot& each : g_characters.slots) drawn += each.layers > 0;
  EXPECT_EQ(drawn, 2);  // the one laid out and the one shown
}

TEST_F(CharacterTest, SlotModeZoomFollowsTheMovedCentre) {
  test_pictures::add("A", 100, 100, RED);
  show_character(0, "A", 400, 0);
  // show_character switches the count to SLOT_MODE. A 100 x 100 picture centred at 400 sits at x
  // 350, and at y 500 on the screen's bottom edge.
  EXPECT_EQ(g_characters.count, SLOT_MODE);
  EXPECT_EQ(slot(0).x, 350);
  EXPECT_EQ(slot(0).y, 500);
  g_characters.slots[0].zoom = 200;
  // The position goes to word 70 and the -100 shift to word 55. The centre moves from (400, 550)
  // to (200, 450).
  set_character_position(0, 200, -100);
  EXPECT_EQ(GameState()[70], 200);
  EXPECT_EQ(GameState()[55], -100);
  compose_frame();  // 200 x 200 about the centre (200, 450)
  // At zoom 200, the picture covers 100..300 by 350..550, so x 98 stays black.
  EXPECT_EQ(test_pictures::screen_rgb(101, 351), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(298, 548), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(98, 450), 0u);
  reload_characters();
  // Reloading keeps the moved centre and boxes the unzoomed 100 x 100 picture about it: 200 - 50
  // and 450 - 50.
  EXPECT_EQ(slot(0).x, 150);
  EXPECT_EQ(slot(0).y, 400);
  EXPECT_EQ(slot(0).centre_y, 450);
}

TEST_F(CharacterTest, AnEmptyNameNeitherLoadsNorFlushes) {
  test_pictures::add("A", 10, 10);
  const int body = cache_character_picture("A");
  const int part = cache_character_part("A");
  // An empty name returns -1 before touching either cache, so the entries for "A" and their graph
  // survive.
  EXPECT_EQ(cache_character_picture(""), -1);
  EXPECT_EQ(cache_character_part(""), -1);
  EXPECT_EQ(g_strings.character_picture_cache_names[body], "A");
  EXPECT_EQ(g_strings.character_part_cache_names[part], "A");
  EXPECT_NE(g_characters.bodies[body].graph, -1);
}

TEST_F(CharacterTest, ThumbnailChangesNoWordAndNoFrame) {
  lay_out_red_and_green();
  // The character is faded out in place, while the other is moved by 30,-40, from 600,575 to
  // 630,535.
  move_character(1, 0, 0, 0, 0);   // faded out where it stands
  move_character(2, 1, 0, 30, -40);  // moved
  // Words 95 to 109 are saved, to prove compose_scene_image leaves them alone.
  const std::vector<int32_t> words(GameState().begin() + 95, GameState().begin() + 110);
  compose_frame();
  const kit::BackBuffer before = kit::back_buffer();
  // The frame is copied, because the back buffer is drawn again later.
  const std::vector<uint32_t> frame(before.pixels, before.pixels + before.width * before.height);

  compose_scene_image();
  const int image = g_compositor.scene_image;
  // Alphas are not applied; the blend keeps the image's own alpha of 0.
  EXPECT_EQ(test_pictures::image_argb(image, 200, 575), 0x00FE0000u);
  EXPECT_EQ(test_pictures::image_argb(image, 630, 535), 0x0000FE00u);
  // The thumbnail advanced no word, and the next frame matches the earlier one pixel for pixel.
  EXPECT_EQ(std::vector<int32_t>(GameState().begin() + 95, GameState().begin() + 110), words);
  compose_frame();
  const kit::BackBuffer after = kit::back_buffer();
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), after.pixels));
  EXPECT_EQ(test_pictures::screen_rgb(200, 575), 0u);
  EXPECT_EQ(test_pictures::screen_rgb(630, 535), 0x00FF00u);
}

TEST_F(CharacterTest, OverlayOverCharactersIsDrawnAtFullOpacity) {
  GameState()[70] = 400;
  test_pictures::add("A", 50, 50, RED);
  test_pictures::add("VEIL", 800, 600, 0xFF0000FFu);
  lay_out({"A"});
  // The only character is faded out, so any blue seen is the veil drawn over it.
  move_character(1, 0, 0, 0, 0);
  GameState()[18] = 0;
  load_overlay_picture("VEIL", -1);
  compose_frame();
  // The veil's full blue at the character's position shows the overlay drawn at full opacity.
  EXPECT_EQ(test_pictures::screen_rgb(400, 575), 0x0000FFu);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/definitions.h"
#include "present/picture_cache.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/error_sink.h"

namespace {

constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

class BackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_pictures::start(800, 600);
    GameState()[16] = 60;
  }
  void TearDown() override { test_pictures::finish(); }

  static void draw() {
    kit::ClsDrawScreen();
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
    draw_background_layer(0, 0);
  }
  static int32_t word(int n) { return GameState()[n]; }

  // A composite "#ROOM": an 800x600 red base with a green part at (100, 50)
  // and a blue one at (300, 200), each 20x20.
  static void define_room() {
    test_pictures::add("ROOM_BASE", 800, 600, RED);
    test_pictures::add("ROOM_P1", 20, 20, GREEN);
    test_pictures::add("ROOM_P2", 20, 20, BLUE);
    expand_sprite_set({"#RULE_BG2", "#ROOM", "ROOM_BASE", "ROOM_P1,100,50", "ROOM_P2,300,200"}, 1);
  }
};

TEST_F(BackgroundTest, SolidColourTable) {
  struct Case {
    const char* name;
    uint32_t rgb;
  };
  const Case cases[] = {{"S0F0", 0x00F000}, {"Sf00", 0xFF0000}, {"S4A0", 0x40A000}, {"S0F0X", 0x00F000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_background(c.name, -1);
    draw();
    EXPECT_EQ(test_pictures::screen_rgb(0, 0), c.rgb);
    EXPECT_EQ(test_pictures::screen_rgb(799, 599), c.rgb);
  }
  // Six letters beginning with S name a picture.
  test_pictures::add("SUNSET", 800, 600, BLUE);
  load_background("SUNSET", -1);
  draw();
  EXPECT_EQ(test_pictures::load_count("SUNSET"), 1);
  EXPECT_EQ(test_pictures::screen_rgb(10, 10), 0x0000FFu);
}

TEST_F(BackgroundTest, EmptyNameOnlyChangesTheName) {
  load_background("S0F0", -1);
  load_background("", -1);
  EXPECT_EQ(g_strings.background_name, "");
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(5, 5), 0x00F000u);
}

TEST_F(BackgroundTest, CompositeDrawsBaseAndParts) {
  define_room();
  load_background("#room", -1);
  EXPECT_EQ(g_strings.background_name, "#room");
  EXPECT_EQ(g_background.part_count, 2);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(105, 55), 0x00FF00u);
  EXPECT_EQ(test_pictures::screen_rgb(305, 205), 0x0000FFu);

  // Zoomed, the parts are part of one stretched picture.
  set_background_zoom(2000, 0, 100, 50);
  load_background("#ROOM", -1);
  EXPECT_EQ(word(ZOOM_STATE), 2);
  draw();
  // The first part lies around the centre, blended in with the soft-image arithmetic
  // (an opaque 255 becomes 254).
  EXPECT_EQ(test_pictures::screen_rgb(400 + 10, 300 + 10), 0x00FE00u);
  EXPECT_EQ(test_pictures::screen_rgb(400 - 4, 300 - 4), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(400 + 39, 300 + 39), 0x00FE00u);
}

TEST_F(BackgroundTest, MissingCompositeIsReportedAndChangesNothing) {
  std::vector<std::string> reports;
  ErrorCapture previous = set_error_capture([&](int, const std::string& text) { reports.push_back(text); });
  define_room();
  load_background("#ROOM", -1);
  load_background("#nowhere", 3);
  ASSERT_EQ(reports.size(), 1u);
  // Reports are Shift-JIS like every text of the engine.
  EXPECT_EQ(reports[0], platform::utf8_to_cp932("GRA:#NOWHERE がない"));
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(1, 1), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(305, 205), 0x0000FFu);

  // Zoomed, the layer stays as it was too.
  set_background_zoom(1000, 0, 400, 300);
  load_background("#ROOM", -1);
  load_background("#nowhere", 3);
  set_error_capture(previous);
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_EQ(word(ZOOM_STATE), 2);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(1, 1), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(305, 205), 0x0000FEu);
}

// One part picture placed twice: each line keeps its own offset, on the
// screen as in the scene image of a save thumbnail.
TEST_F(BackgroundTest, OnePartPictureTwiceInAComposite) {
  test_pictures::add("ROOM_BASE", 800, 600, RED);
  test_pictures::add("DOT", 20, 20, GREEN);
  expand_sprite_set({"#RULE_BG2", "#TWICE", "ROOM_BASE", "DOT,100,50", "DOT,300,200"}, 1);
  load_background("#TWICE", -1);
  draw();
  const int scene = kit::MakeXRGB8ColorSoftImage(800, 600);
  ASSERT_TRUE(compose_background_into(scene, "#TWICE"));
  for (const auto& [x, y] : {std::pair{105, 55}, std::pair{305, 205}}) {
    EXPECT_EQ(test_pictures::screen_rgb(x, y), 0x00FF00u) << x;
    EXPECT_EQ(test_pictures::image_argb(scene, x, y) & 0xFFFFFFu, 0x00FE00u) << x;  // blended: 255 becomes 254
  }
  kit::DeleteSoftImage(scene);
}

// A jump or a load flushes the picture cache while the part cache still
// names its pictures: the zoomed composite must still show its parts.
TEST_F(BackgroundTest, ZoomedCompositeKeepsItsPartsAfterAFlush) {
  define_room();
  load_background("#ROOM", -1);
  load_picture_cached_flush();
  set_background_zoom(1000, 0, 400, 300);
  load_background("#ROOM", -1);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(105, 55), 0x00FE00u);
  EXPECT_EQ(test_pictures::screen_rgb(305, 205), 0x0000FEu);
  EXPECT_EQ(test_pictures::screen_rgb(1, 1), 0xFF0000u);
}

// The colour filter applies to every picture of the zoom view, base and
// parts alike, and a new filter word is followed while zoomed too.
TEST_F(BackgroundTest, ColourFilterAppliesToTheWholeZoomView) {
  define_room();
  test_pictures::add("VIEW", 800, 600, WHITE);
  GameState()[15] = 0x01FF8040;  // multiply: red 255, green 128, blue 64
  set_background_zoom(1000, 0, 400, 300);
  load_background("#ROOM", -1);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(1, 1), 0xFE0000u);     // base: 255 * 255 >> 8, filtered
  EXPECT_EQ(test_pictures::screen_rgb(105, 55), 0x007E00u);  // part: 255 * 128 >> 8, blended

  load_background("VIEW", -1);
  GameState()[15] = 0;
  load_background("VIEW", -1);  // the zoom cache holds a filtered copy of VIEW
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(1, 1), 0xFFFFFFu);
}

// The picture point (400, 300) sits at the screen's centre, doubled.
TEST_F(BackgroundTest, ZoomSetBeforeTheLoadShowsThePictureDoubled) {
  test_pictures::add("VIEW", 800, 600, WHITE, {{400, 300, RED}, {410, 300, BLUE}});
  set_background_zoom(2000, 0, 400, 300);
  EXPECT_EQ(word(ZOOM_STATE), 1);
  load_background("VIEW", -1);
  EXPECT_EQ(word(ZOOM_STATE), 2);
  EXPECT_EQ(word(ZOOM_WIDTH), 800);
  EXPECT_EQ(word(ZOOM_HEIGHT), 600);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(401, 301), 0xFF0000u);
  EXPECT_EQ(test_pictures::screen_rgb(420, 300), 0x0000FFu);
  EXPECT_EQ(test_pictures::screen_rgb(418, 300), 0xFFFFFFu);
}

TEST_F(BackgroundTest, ZoomAnimationRunsItsFramesAroundTheCurrentCentre) {
  test_pictures::add("VIEW", 800, 600, WHITE);
  set_background_zoom(1000, 0, 200, 100);
  load_background("VIEW", -1);
  set_background_zoom(2000, 1000, 0, 0);
  EXPECT_EQ(word(ZOOM_FRAMES), 62);  // 1000 / 16
  EXPECT_EQ(word(ZOOM_TARGET_X), 200 * 256);
  EXPECT_EQ(word(ZOOM_STEP_SCALE), 1000 * 256 / 62);
  for (int frame = 0; frame < 61; ++frame) draw();
  EXPECT_EQ(word(ZOOM_FRAMES), 1);
  draw();
  EXPECT_EQ(word(ZOOM_FRAMES), 0);
  EXPECT_EQ(word(ZOOM_CENTRE_X), 200 * 256);
  EXPECT_EQ(word(ZOOM_SCALE), 1000 * 256 + 62 * (1000 * 256 / 62));  // keeps its last stepped value
}

TEST_F(BackgroundTest, ZoomJumpsToItsEndWhileSkippingOrWithoutARefreshRate) {
  test_pictures::add("VIEW", 800, 600, WHITE);
  for (int refresh : {60, 0, 5000}) {
    SCOPED_TRACE(refresh);
    GameState()[16] = refresh;
    set_background_zoom(1000, 0, 200, 100);
    load_background("VIEW", -1);
    g_words.SkipFlag = refresh == 60;
    set_background_zoom(3000, 1000, 10, 20);
    if (refresh == 60) {
      EXPECT_EQ(word(ZOOM_FRAMES), 0);
      EXPECT_EQ(word(ZOOM_SCALE), 3000 * 256);
      EXPECT_EQ(word(ZOOM_CENTRE_Y), 20 * 256);
    } else {
      EXPECT_GT(word(ZOOM_FRAMES), 1);
    }
    g_words.SkipFlag = 0;
    set_background_zoom(0, 0, 0, 0);
    load_background("VIEW", -1);
    EXPECT_EQ(word(ZOOM_STATE), 0);
  }
}

TEST_F(BackgroundTest, AnyNameBeginningWithSEndsTheZoom) {
  test_pictures::add("VIEW", 800, 600, WHITE);
  test_pictures::add("SUNSET", 800, 600, BLUE);
  set_background_zoom(2000, 0, 400, 300);
  load_background("VIEW", -1);
  load_background("SUNSET", -1);
  EXPECT_EQ(word(ZOOM_STATE), 0);
  EXPECT_EQ(g_background.zoom_graph, -1);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), 0x0000FFu);
}

// A picture of another size under a name the zoom cache holds must not be
// copied into the zoom image.
TEST_F(BackgroundTest, ZoomCacheHitOfAnotherSizeIsAMiss) {
  test_pictures::add("WIDE", 800, 600, RED);
  test_pictures::add("NARROW", 400, 300, GREEN);
  set_background_zoom(1000, 0, 0, 0);
  load_background("WIDE", -1);
  load_background("NARROW", -1);
  EXPECT_EQ(word(ZOOM_WIDTH), 400);
  load_background("WIDE", -1);
  EXPECT_EQ(word(ZOOM_WIDTH), 800);
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(g_background.zoom_image, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(799, 599), 0xFF0000u);
}

// A base past the low-memory bound leaves the picture cache when its first
// part loads; the zoom still takes the base's size.
TEST_F(BackgroundTest, ZoomedCompositeKeepsTheSizeOfABaseTheCacheDropped) {
  SettingsBlock()[64] = 1;
  test_pictures::add("HUGE_BASE", 2600, 2000, RED);
  test_pictures::add("HUGE_PART", 20, 20, GREEN);
  expand_sprite_set({"#RULE_BG2", "#HUGE", "HUGE_BASE", "HUGE_PART,10,10"}, 1);
  set_background_zoom(1000, 0, 400, 300);
  load_background("#HUGE", -1);
  EXPECT_EQ(word(ZOOM_WIDTH), 2600);
  EXPECT_EQ(word(ZOOM_HEIGHT), 2000);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), 0xFF0000u);
}

TEST_F(BackgroundTest, ExtremeZoomValuesWrapAndEndOnTheTarget) {
  test_pictures::add("VIEW", 800, 600, WHITE);
  set_background_zoom(32767, 0, -32768, 32767);
  load_background("VIEW", -1);
  set_background_zoom(-32768, 16, 32767, -32768);
  for (int frame = 0; frame < 3; ++frame) draw();
  // Scripts and saves can write the zoom words with any value.
  for (int32_t extreme : {INT32_MIN, INT32_MAX, -1}) {
    SCOPED_TRACE(extreme);
    for (int word_number = ZOOM_SCALE; word_number <= ZOOM_STEP_SCALE; ++word_number) {
      GameState()[word_number] = word_number % 2 == 0 ? extreme : -extreme - 1;
    }
    GameState()[ZOOM_FRAMES] = 2;
    for (int frame = 0; frame < 3; ++frame) draw();
    // The animation wraps its words instead of overflowing and still ends
    // on its target.
    EXPECT_EQ(GameState()[ZOOM_FRAMES], 0);
    EXPECT_EQ(GameState()[ZOOM_CENTRE_X], GameState()[ZOOM_TARGET_X]);
    EXPECT_EQ(GameState()[ZOOM_CENTRE_Y], GameState()[ZOOM_TARGET_Y]);
  }
}

TEST_F(BackgroundTest, PartCacheEvictsTheLowestAge) {
  for (int i = 0; i < 6; ++i) test_pictures::add("PART" + std::to_string(i), 4, 4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cache_background_part("PART" + std::to_string(i)), i);
  const int oldest_graph = g_background.parts[0].graph;
  EXPECT_EQ(cache_background_part("PART5"), 0);
  EXPECT_EQ(g_strings.background_part_cache_names[0], "PART5");
  int width = 0;
  EXPECT_EQ(kit::GetGraphSize(oldest_graph, &width, &width), -1);  // freed
  EXPECT_EQ(cache_background_part(""), -1);
  EXPECT_EQ(cache_background_part("MISSING"), -1);
}

}  // namespace

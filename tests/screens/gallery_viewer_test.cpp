// The gallery's picture viewer and character viewer on a 1280 x 720 game.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sjis.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/definitions.h"
#include "screens/gallery_fixture.h"
#include "script/variables.h"

namespace gallery_test {
namespace {

constexpr uint32_t BASE = 0x800000u;
constexpr uint32_t PICTURE = 0x00C000u;
constexpr uint32_t MARK_A = 0x0000C0u;
constexpr uint32_t MARK_B = 0xC0C000u;

using Source = script_test::Source;

class ViewerTest : public GalleryFixture {
 protected:
  // Definition 1 with item 1 at (100, 200) holding the given pictures; the
  // listed pictures in seen are marked seen. PLATE2 keeps unseen ones unseen.
  // Pictures the test adds after this are loadable.
  void define_item(const std::string& pictures, const std::vector<std::string>& seen, bool loop = false) {
    Source view = {"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:0", "GRA:PAGE_BASE,PAGE_BASE", "PLATE2:STAMP",
                   "THM_SIZE:160,120", "SET:1", "1:100,200"};
    if (loop) view.push_back("LOOP:1");
    view.insert(view.end(), {"}", "{", "1:THUMB," + pictures, "}"});  // field 0: the thumbnail
    begin(view);
    test_pictures::add("PAGE_BASE", W, H, 0xFF000000u | BASE);
    test_pictures::add("STAMP", 1, 1, 0x00000000u);
    for (const std::string& name : seen) mark_cg_seen(platform::utf8_to_cp932(name));
  }
  // Opens the gallery and clicks item 1.
  static void open_item() {
    open_gallery(1);
    ASSERT_EQ(g_words.GameMode, GAME_GALLERY);
    click(110, 210);
  }
  static const GalleryViewer& viewer() { return g_gallery.viewer; }
  static std::string shown() { return viewer().open ? viewer().shown : "(closed)"; }
};

TEST_F(ViewerTest, UnseenPicturesArePassedOver) {
  define_item("A,B,C", {"A", "C"});
  for (const char* name : {"A", "B", "C"}) test_pictures::add(name, W, H);
  open_item();
  EXPECT_EQ(shown(), "A");
  gallery_input(1);
  EXPECT_EQ(shown(), "C");
  gallery_input(1);
  EXPECT_EQ(shown(), "(closed)");
}

TEST_F(ViewerTest, LoopStartsAgainAndNothingSeenLeavesAnEmptyViewer) {
  define_item("A,B,MISSING", {"A", "B", "MISSING"}, true);
  test_pictures::add("A", W, H);
  test_pictures::add("B", W, H);
  open_item();
  EXPECT_EQ(shown(), "A");
  gallery_input(1);
  EXPECT_EQ(shown(), "B");
  gallery_input(1);  // MISSING cannot load and is passed over
  EXPECT_EQ(shown(), "A");
  close_gallery();
  restart();

  define_item("MISSING,B", {"MISSING"}, true);
  open_item();
  EXPECT_EQ(viewer().open, 1);
  EXPECT_EQ(viewer().graph, -1);
  gallery_input(1);
  EXPECT_EQ(viewer().graph, -1);
  gallery_input(2);
  EXPECT_EQ(viewer().open, 0);
}

TEST_F(ViewerTest, TallPictureSlidesUpFourPixelsAFrame) {
  define_item("↑TALL,NEXT", {"TALL", "NEXT"});
  test_pictures::add("TALL", W, 1000, 0xFF000000u | PICTURE, {{0, 280, 0xFF000000u | MARK_A}, {0, 0, 0xFF000000u | MARK_B}});
  test_pictures::add("NEXT", W, H);
  open_item();
  EXPECT_EQ(viewer().slide, 1);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), MARK_A);  // y = -280
  for (int t = 1; t < 70; ++t) draw();
  EXPECT_EQ(viewer().slide_state, 1);
  draw();  // t = 70: y = 0
  EXPECT_EQ(viewer().slide_state, 2);
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), MARK_B);
  close_gallery();

  open_item();
  for (int t = 0; t < 10; ++t) draw();
  gallery_input(1);  // mid-slide: to the end
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), MARK_B);
  gallery_input(1);
  EXPECT_EQ(shown(), "NEXT");
}

// The click puts the picture where its slide ends, at full size: the
// screen's bottom-right shows the picture's row of the slide's end.
TEST_F(ViewerTest, AClickMidSlidePutsThePictureAtTheSlidesEnd) {
  const struct {
    const char* marker;
    int end_row;  // the picture's row at the screen's bottom at the end
  } cases[] = {{"↑", H - 1}, {"→", 999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    define_item(std::string(c.marker) + "TALL", {"TALL"});
    test_pictures::add("TALL", W, 1000, 0xFF000000u | PICTURE, {{W - 1, c.end_row, 0xFF000000u | MARK_A}});
    open_item();
    for (int t = 0; t < 10; ++t) draw();
    gallery_input(1);
    draw();
    EXPECT_EQ(viewer().slide_state, 2);
    EXPECT_EQ(test_pictures::screen_rgb(W - 1, H - 1), MARK_A);
    close_gallery();
    restart();
  }
}

void add_still_pictures() {
  test_pictures::add("SAME", W, H, 0xFF000000u | PICTURE, {{0, 0, 0xFF000000u | MARK_A}, {W - 1, H - 1, 0xFF000000u | MARK_B}});
  test_pictures::add("WIDE", 2 * W, 2 * H, 0xFF000000u | PICTURE);
}

TEST_F(ViewerTest, StillViewsAtOneToOneAndFittedToTheWidth) {
  define_item("□SAME,◎WIDE", {"SAME", "WIDE"});
  add_still_pictures();
  open_item();
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), MARK_A);
  EXPECT_EQ(test_pictures::screen_rgb(W - 1, H - 1), MARK_B);
  gallery_input(1);
  EXPECT_EQ(viewer().zoom, 1000);  // kept from the first picture of the viewing
  close_gallery();

  define_item("◎WIDE", {"WIDE"});
  add_still_pictures();
  open_item();
  EXPECT_EQ(viewer().zoom, 500);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), PICTURE);
  EXPECT_EQ(test_pictures::screen_rgb(W - 1, H - 1), PICTURE);
}

TEST_F(ViewerTest, FirstPlainPictureGrowsOutOfTheThumbnail) {
  define_item("PLAIN", {"PLAIN"});
  test_pictures::add("PLAIN", W, H, 0xFF000000u | PICTURE);
  open_item();
  draw();  // s = 1: (93, 187) - (323, 345)
  EXPECT_EQ(test_pictures::screen_rgb(93, 187), PICTURE);
  EXPECT_EQ(test_pictures::screen_rgb(322, 344), PICTURE);
  EXPECT_EQ(test_pictures::screen_rgb(92, 186), BASE);
  EXPECT_EQ(test_pictures::screen_rgb(323, 345), BASE);
  for (int s = 2; s <= 16; ++s) draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), PICTURE);
  EXPECT_EQ(test_pictures::screen_rgb(W - 1, H - 1), PICTURE);

  // After the kit dropped every graph, the page and the open picture return.
  kit::InitGraph();
  rebuild_gallery_graphs();
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), PICTURE);
  gallery_input(2);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), BASE);
}

TEST_F(ViewerTest, CompositesShowEveryPart) {
  define_item("#COMP", {"#COMP"});
  test_pictures::add("CBASE", W, H, 0xFF000000u | PICTURE);
  test_pictures::add("P1", 10, 10, 0xFF000000u | MARK_A);
  test_pictures::add("P2", 10, 10, 0xFF000000u | MARK_B);
  test_pictures::add("P3", 10, 10, 0xFF000000u | BASE);
  expand_sprite_set({"#RULE_BG2", "#COMP", "CBASE", "P1,10,10", "P2,100,10", "P3,200,10"}, 1);
  open_item();
  for (int s = 1; s <= 16; ++s) draw();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), PICTURE);
  EXPECT_NE(test_pictures::screen_rgb(15, 15), PICTURE);
  EXPECT_NE(test_pictures::screen_rgb(105, 15), PICTURE);
  EXPECT_NE(test_pictures::screen_rgb(205, 15), PICTURE);
}

TEST_F(ViewerTest, CompositePartNumbersMayCarryAPlus) {
  define_item("#COMP", {"#COMP"});
  test_pictures::add("CBASE", W, H, 0xFF000000u | PICTURE);
  test_pictures::add("P1", 10, 10, 0xFF000000u | MARK_A);
  expand_sprite_set({"#RULE_BG2", "#COMP", "CBASE", "P1,+100,+50"}, 1);
  open_item();
  for (int s = 1; s <= 16; ++s) draw();
  EXPECT_EQ(test_pictures::screen_rgb(5, 5), PICTURE);
  EXPECT_NE(test_pictures::screen_rgb(105, 55), PICTURE);
}

// --- Character viewer ---------------------------------------------------------

class CharacterViewerTest : public GalleryFixture {
 protected:
  // Two backgrounds, the character "AI" with three bodies and two faces and
  // "ONE" with one body; rows at y 100, 160, 220, 280 with arrows at x 100
  // and 400, 40 wide; HIDE at (1000, 600).
  void SetUp() override {
    begin({"#RULE_VIEWER", ":VIEW_4", "{", "TYPE:4", "GRA:部屋,ROOM,庭,GARDEN", "CHARA:アイ,#AI_,ワン,#ONE_",
           "SEL_X:100,200,400,40", "SEL_Y:100,60", "HIDE:1000,600,1100,650", "EXIT:1100,600,1200,650", "SET:2",
           "}", "{", "BODY:一,B1,二,B2,三,B3", "FACE:笑,F1,怒,F2", "}", "{", "BODY:一,B1", "FACE:笑,F1", "}"});
    test_pictures::add("ROOM", W, H, 0xFF000000u | BASE);
    test_pictures::add("GARDEN", W, H, 0xFF000000u | PICTURE);
    test_pictures::add("BODY", 100, 200, 0xFF000000u | MARK_A);
    for (const char* name : {"charview_left", "charview_right", "charview_item", "charview_hide"})
      test_pictures::add(name, 40, 40, 0xFF000000u | MARK_B);
    expand_sprite_set({"#RULE_SPR2", "#AI_B1F1", "BODY", "#AI_B3F1", "BODY", "#AI_B1F2", "BODY", "#ONE_B1F1", "BODY"},
                      0);
  }
  static const CharacterView& view() { return g_gallery.chara; }
};

TEST_F(CharacterViewerTest, BodiesWithoutTheFaceArePassedOver) {
  open_gallery(4);
  ASSERT_EQ(g_words.GameMode, GAME_GALLERY);
  EXPECT_EQ(g_strings.character_names[0], "#AI_B1F1");
  click(410, 170);  // the body row's right arrow: B2F1 is missing
  EXPECT_EQ(view().body, 2);
  EXPECT_EQ(g_strings.character_names[0], "#AI_B3F1");
  g_gallery.chara.face = 1;  // B3F2 and B1F2 ... only B1F2 works
  click(410, 170);
  EXPECT_EQ(view().body, 0);
  EXPECT_EQ(g_strings.character_names[0], "#AI_B1F2");
  g_gallery.chara.body = 1;  // B2 with F2: no body works with F2 but B1
  g_gallery.chara.face = 1;
  click(110, 170);
  EXPECT_EQ(view().body, 0);
  click(410, 290);  // the next background
  EXPECT_EQ(g_strings.background_name, "GARDEN");
}

TEST_F(CharacterViewerTest, OneBodyShowsNoBodyArrowsAndHideLeavesTheScene) {
  open_gallery(4);
  click(410, 110);  // the next character: one body
  EXPECT_EQ(g_strings.character_names[0], "#ONE_B1F1");
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(105, 165), BASE);  // no body arrow
  EXPECT_EQ(test_pictures::screen_rgb(105, 105), MARK_B);
  click(1010, 610);  // HIDE
  EXPECT_EQ(g_gallery.hidden, 1);
  draw();
  EXPECT_EQ(test_pictures::screen_rgb(105, 105), BASE);
  const CharacterSlot& slot = g_characters.slots[0];
  // The 100-pixel body stands centred on x = 0 in an empty layout.
  ASSERT_EQ(slot.x, -50);
  EXPECT_EQ(test_pictures::screen_rgb(slot.x + 55, std::max(slot.y, 0) + 5), MARK_A);
  click(0, 0);
  EXPECT_EQ(g_gallery.hidden, 0);
  click(0, 0, 2);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_characters.count, 0);
}

TEST_F(CharacterViewerTest, WithoutCharactersTheArrowsDoNothing) {
  begin({"#RULE_VIEWER", ":VIEW_4", "{", "TYPE:4", "SEL_X:100,200,400,40", "SEL_Y:100,60", "}"});
  open_gallery(4);
  for (int row = 0; row < 4; ++row) {
    click(110, 110 + 60 * row);
    click(410, 110 + 60 * row);
  }
  EXPECT_EQ(view().character, 0);
  EXPECT_EQ(view().body, 0);
  EXPECT_EQ(g_characters.count, 0);
}

}  // namespace
}  // namespace gallery_test

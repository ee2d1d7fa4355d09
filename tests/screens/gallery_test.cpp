// The gallery's picture list, its pages, counts, page stepping, captions and
// the music room, on definitions compiled from "_view" sources.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/sjis.h"
#include "present/stream_player.h"
#include "screens/gallery_fixture.h"
#include "script/variables.h"
#include "shell/archives.h"

namespace gallery_test {
namespace {

// Opaque ARGB colours of the page pictures; pixels read back are RGB, so checks mask off or ignore
// the alpha byte.
constexpr uint32_t BASE = 0xFF800000u;
constexpr uint32_t LIT = 0xFF008000u;
constexpr uint32_t STAMP = 0xFF0000FFu;
constexpr uint32_t THUMB = 0xFFFFFF00u;

using Source = script_test::Source;

// A picture-viewer definition 1 with one page holding the given items.
Source picture_view(const Source& header_extra, const Source& items) {
  // The header sets the thumbnail size, one page and the NEXT and PREV boxes, and places item 1 at
  // (100, 200) and item 50 at (1100, 500); extra header lines go before its closing brace, then
  // one item block follows.
  Source view = {"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:0", "GRA:PAGE_BASE,PAGE_LIT", "THM_SIZE:160,120",
                 "SET:1", "NEXT:1200,680,1280,720", "PREV:0,680,80,720", "1:100,200", "50:1100,500"};
  view.insert(view.end(), header_extra.begin(), header_extra.end());
  view.push_back("}");
  view.push_back("{");
  view.insert(view.end(), items.begin(), items.end());
  view.push_back("}");
  return view;
}

void add_page_pictures() {
  test_pictures::add("PAGE_BASE", W, H, BASE);
  test_pictures::add("PAGE_LIT", W, H, LIT);
  test_pictures::add("T1", 160, 120, THUMB);
  test_pictures::add("STAMP", 20, 20, STAMP);
}

// A 10 x 100 digit strip whose cell d has one pixel of colour digit_colour(d)
// at its top-left corner; the rest is transparent.
uint32_t digit_colour(int d) { return 0xFF000000u | static_cast<uint32_t>(d + 1) * 20; }
void add_digits() {
  std::vector<test_pictures::Mark> marks;
  // Cell d occupies rows d * 10 to d * 10 + 9 of the strip; its mark is its top-left pixel.
  for (int d = 0; d < 10; ++d) marks.push_back({0, d * 10, digit_colour(d)});
  test_pictures::add("DIGITS", 10, 100, 0x00000000u, marks);
}
// The digits drawn at (x, y) over count cells; ' ' for a cell left undrawn.
std::string drawn_number(int x, int y, int count) {
  std::string text;
  // Reads the top-left pixel of each 10-pixel cell and matches it against the ten digit colours.
  for (int i = 0; i < count; ++i) {
    const uint32_t rgb = test_pictures::screen_rgb(x + i * 10, y);
    char c = ' ';
    for (int d = 0; d < 10; ++d)
      if (rgb == (digit_colour(d) & 0xFFFFFFu)) c = static_cast<char>('0' + d);
    text += c;
  }
  return text;
}

class GalleryTest : public GalleryFixture {};

// Blends of opaque pixels may lose one level.
bool near(uint32_t rgb, uint32_t argb) {
  // Compares the three colour bytes only, each within one level; the loop stops before the alpha
  // byte.
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((rgb >> shift) & 0xFF);
    const int b = static_cast<int>((argb >> shift) & 0xFF);
    if (a - b > 1 || b - a > 1) return false;
  }
  return true;
}

TEST_F(GalleryTest, PictureListFollowsTheDefinitions) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:0", "}", "{", "1:A1,A2", "3:↑Cg01,B", "}",
         "2:NOT_LISTED", ":VIEW_2", "{", "TYPE:0", "GRA:X", "SET:1", "}", "{", "1:THUMB,C1,C2", "}",
         ":VIEW_3", "{", "TYPE:1", "SET:x", "}", "{", "1:5,SCENE,CAPTION,THUMB", "}"});
  // ↑ is dropped and names are upper-cased; the first field is skipped where GRA is set, a line
  // outside the braces is not read, and the TYPE:1 definition adds nothing, its SET:x raising no
  // error.
  EXPECT_EQ(g_gallery_pictures.names, (std::vector<std::string>{"A1", "A2", "CG01", "B", "C1", "C2"}));
  EXPECT_EQ(errors.size(), 0u);
  // Names match without regard to case, and CG01, third in the list, has bit 2.
  mark_cg_seen("cg01");
  EXPECT_TRUE(test_seen_flag(2));
  EXPECT_TRUE(gallery_picture_seen(platform::utf8_to_cp932("↑CG01")));
  EXPECT_FALSE(gallery_picture_seen("NOT_LISTED"));
}

// A definition without GRA after one with it: the numbers the earlier scan
// gave stay, and the first fields it passed over get bits at the end.
TEST_F(GalleryTest, FirstFieldsOfALaterDefinitionWithoutGraGetBitsAtTheEnd) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:0", "GRA:X", "SET:1", "}", "{", "1:THUMB,C1", "}",
         ":VIEW_2", "{", "TYPE:0", "SET:1", "}", "{", "1:↑D1,D2", "2:E1", "}",
         ":VIEW_4", "{", "TYPE:0", "GRA:Y", "SET:1", "}", "{", "1:THUMB2,F1", "}"});
  // C1 and F1 keep the bits the scan of GRA definitions gave them; D1 and E1, first fields of the
  // definition without GRA, come after at bits 3 and 4.
  EXPECT_EQ(g_gallery_pictures.names, (std::vector<std::string>{"C1", "D2", "F1", "D1", "E1"}));
  mark_cg_seen("d1");
  EXPECT_TRUE(test_seen_flag(3));
  EXPECT_TRUE(gallery_picture_seen(platform::utf8_to_cp932("↑D1")));
  EXPECT_FALSE(gallery_picture_seen("THUMB2"));
}

TEST_F(GalleryTest, SetNotANumberIsOneError) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:0", "SET:x", "}", "{", "1:A1", "}"});
  // Loading the list again replaces it rather than appending, so one name remains and the bad SET
  // is one error.
  load_gallery_unlock_list();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(g_gallery_pictures.names.size(), 1u);
}

TEST_F(GalleryTest, PicturesPastTheSeenBitsGetNoMark) {
  // 400 blocks of 41 names each make 16400 pictures, more than the 16384 seen bits.
  Source view = {"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:0", "SET:400", "}"};
  for (int block = 0; block < 400; ++block) {
    std::string line = "1:";
    for (int field = 0; field < 41; ++field) line += "P" + std::to_string(block * 41 + field) + ",";
    view.insert(view.end(), {"{", line, "}"});
  }
  begin(view);
  load_gallery_unlock_list();
  ASSERT_EQ(g_gallery_pictures.names.size(), 16400u);
  // The pictures past the bits are one error, and P16384 gets no bit while P16383 has the last
  // one.
  EXPECT_EQ(errors.size(), 1u);
  mark_cg_seen("P16384");
  EXPECT_EQ(gallery_picture_bit("P16384"), -1);
  EXPECT_EQ(gallery_picture_bit("P16383"), 16383);
}

TEST_F(GalleryTest, PartlySeenEntriesTakeThePlate2StampOrCountAsSeen) {
  for (const bool plate2 : {true, false}) {
    SCOPED_TRACE(plate2);
    // T1 is the thumbnail, so CG01 to CG05 hold bits 0 to 4; bits 1 and 3 are set, leaving the
    // entry partly seen.
    begin(picture_view(plate2 ? Source{"PLATE2:STAMP"} : Source{}, {"1:T1,CG01,CG02,CG03,CG04,CG05"}));
    add_page_pictures();
    set_seen_flag(1);
    set_seen_flag(3);
    open_gallery(1);
    ASSERT_EQ(g_words.GameMode, GAME_GALLERY);
    // The pointer sits off every item so no highlight changes the pixels checked.
    g_system.mouse_x = 0;
    g_system.mouse_y = 0;
    gallery_hit_test();
    draw();
    // (105, 205) lies under the stamp drawn over the thumbnail; (200, 300) is thumbnail outside
    // the stamp's 20 x 20.
    EXPECT_TRUE(near(test_pictures::screen_rgb(105, 205), plate2 ? STAMP : THUMB));
    EXPECT_TRUE(near(test_pictures::screen_rgb(200, 300), THUMB));
    EXPECT_EQ(item(0, 1).state, plate2 ? ENTRY_PARTLY_SEEN : ENTRY_SEEN);
    // Without PLATE2, opening marks all five pictures seen; with it only bits 1 and 3 stay set.
    for (int bit = 0; bit < 5; ++bit) EXPECT_EQ(test_seen_flag(bit), !plate2 || bit == 1 || bit == 3) << bit;
    close_gallery();
    restart();
  }
}

TEST_F(GalleryTest, SeenCountsAsPercentOrAsCountAndTotal) {
  std::string twenty = "1:T1";
  for (int n = 1; n <= 20; ++n) twenty += ",P" + std::to_string(n);
  struct Case {
    Source header;
    Source items;
    std::string at_pos;
    std::string at_total;
  };
  // Seven of twenty pictures are seen, shown as 7 * 100 / 20 = 35 percent, or with PER_MPOS as the
  // count 7 and the total 20; with no pictures both read 0, with undrawn cells shown as spaces.
  const Case cases[] = {
      {{"PLATE2:STAMP"}, {twenty}, " 35", ""},
      {{"PLATE2:STAMP", "PER_MPOS:1000,60"}, {twenty}, " 7", "20"},
      {{}, {}, "  0", ""},
      {{"PER_MPOS:1000,60"}, {}, "0", "0"},
  };
  for (const Case& c : cases) {
    Source header = c.header;
    header.insert(header.end(), {"PER_NUM:DIGITS", "PER_POS:1000,20"});
    begin(picture_view(header, c.items));
    add_page_pictures();
    add_digits();
    for (int bit = 0; bit < 7; ++bit) set_seen_flag(bit);
    open_gallery(1);
    draw();
    EXPECT_EQ(drawn_number(1000, 20, static_cast<int>(c.at_pos.size())), c.at_pos);
    // (1025, 25) falls inside the digit strip but on none of its marks, so the strip's clear
    // pixels leave the base showing.
    EXPECT_EQ(test_pictures::screen_rgb(1025, 25), BASE & 0xFFFFFFu) << "the strip's clear pixels stay clear";
    if (!c.at_total.empty()) {
      EXPECT_EQ(drawn_number(1000, 60, static_cast<int>(c.at_total.size())), c.at_total);
    }
    close_gallery();
    restart();
  }
}

TEST_F(GalleryTest, NextAndPrevWrapOverThePages) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:2", "SET:3", "NEXT:1200,680,1280,720", "PREV:0,680,80,720",
         "P1:0,0,40,40", "P3:80,0,120,40", "}", "{", "GRA:A", "}", "{", "GRA:B", "}", "{", "GRA:C", "}"});
  open_gallery(1);
  EXPECT_EQ(g_gallery.page, 0);
  // Both buttons wrap: PREV from page 0 goes to the last page and NEXT from it back to page 0; P3
  // selects page index 2.
  click(10, 690);  // PREV on page 0
  EXPECT_EQ(g_gallery.page, 2);
  click(1210, 690);  // NEXT on the last page
  EXPECT_EQ(g_gallery.page, 0);
  click(90, 10);  // the page button of page 2
  EXPECT_EQ(g_gallery.page, 2);
  close_gallery();
  open_gallery(1);
  // Reopening returns to the page last shown.
  EXPECT_EQ(g_gallery.page, 2);  // remembered
  EXPECT_EQ(g_words.GameMode, GAME_GALLERY);
  click(10, 10, 2);  // the right button closes
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  // After the right-button close, the first GameState value reads 2, as the page shown was.
  EXPECT_EQ(GameState()[0], 2);
}

TEST_F(GalleryTest, BadNumbersAndBoundsAreContentErrors) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:2", "SET:41", "NEXT:1,2,x,4", "P41:0,0,1,1", "M:0,0,1,1",
         "51:0,0", "7:10,10", "}", "{", "7:TEXT", "0:NONE", "}"});
  open_gallery(1);
  // Each bad value or bound is one content error, six in all; SET is held at 40 pages and the NEXT
  // box with a bad field gets x1 of -1.
  EXPECT_EQ(errors.size(), 6u);
  EXPECT_EQ(g_gallery.def.page_count, 40);
  EXPECT_EQ(g_gallery.def.buttons[0].x1, -1);
  EXPECT_EQ(item(0, 7).state, ENTRY_PARTLY_SEEN);
  // Without THM_SIZE item 7's rectangle is empty, so a point near it hits nothing.
  EXPECT_EQ(gallery_hit_test_at(12, 12), 0);  // no THM_SIZE: an empty rectangle
}

TEST_F(GalleryTest, NumbersMayCarryAPlus) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:2", "SET:+1", "NEXT:+1,+2,+30,+40", "}", "{", "}"});
  open_gallery(1);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(g_gallery.def.page_count, 1);
  const auto& next = g_gallery.def.buttons[0];
  EXPECT_EQ((std::vector<int>{next.x1, next.y1, next.x2, next.y2}), (std::vector<int>{1, 2, 30, 40}));
}

// VIEW_4 is not defined, so nothing opens and no operation is logged.
TEST_F(GalleryTest, MissingDefinitionChangesNothing) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:2", "}"});
  open_gallery(4);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_TRUE(operations.empty());
}

TEST_F(GalleryTest, TabsOpenTheirDefinitionAndAMissingOneKeepsTheGallery) {
  begin({"#RULE_VIEWER", ":VIEW_0", "{", "M1:0,0,40,40", "M2:40,0,80,40", "M3:80,0,120,40", "}", ":VIEW_1", "{",
         "TYPE:2", "SET:1", "}", "{", "GRA:A", "}", ":VIEW_2", "{", "TYPE:2", "SET:1", "}", "{", "GRA:B", "}"});
  open_gallery(1);
  // The tabs come from VIEW_0 and are kept by number, so tab 3's box starts at x 80.
  click(50, 10);  // tab 2
  EXPECT_EQ(g_gallery.definition, 2);
  EXPECT_EQ(g_words.GameMode, GAME_GALLERY);
  EXPECT_EQ(g_gallery.def.tabs[3].x1, 80);
  errors.clear();
  // Tab 3 has no VIEW_3: one error, and the gallery stays on definition 2.
  click(90, 10);  // tab 3: no definition
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(g_gallery.definition, 2);
  EXPECT_EQ(g_words.GameMode, GAME_GALLERY);
}

TEST_F(GalleryTest, Item50CaptionIsDrawn) {
  begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:1", "GRA:PAGE_BASE,PAGE_LIT", "THM_SIZE:160,120", "SET:1",
         "CAPTION:10,600,0,0", "50:1100,500", "}", "{", "50:7,SCENE,ＡＢ,T1", "}"});
  add_page_pictures();
  test_pictures::add("T1", 160, 120, THUMB);
  // Flag 7 is the item's first field; with it set the item can be hovered.
  set_global_flag(7);
  open_gallery(1);
  operations.clear();
  g_system.mouse_x = 1110;
  g_system.mouse_y = 510;
  gallery_hit_test();
  EXPECT_EQ(g_gallery.hovered, 50);
  const std::string caption = platform::utf8_to_cp932("ＡＢ");
  // The caption is drawn in CP932 with the text pitch of 24 the fixture sets.
  EXPECT_TRUE(called("draw_text_line(" + caption + ",0,0," + std::to_string(g_gallery.caption.image) + ",24)"));
}

TEST_F(GalleryTest, AnItemPartlyOffTheScreenIsPointedAtAndLitWhereItLies) {
  for (const auto& [position, inside_x, inside_y] :
       {std::tuple{"7:-40,100", 10, 150}, std::tuple{"7:100,-30", 150, 10}}) {
    SCOPED_TRACE(position);
    begin({"#RULE_VIEWER", ":VIEW_1", "{", "TYPE:1", "GRA:PAGE_BASE,PAGE_LIT", "THM_SIZE:160,120", "SET:1",
           position, "}", "{", "7:7,SCENE,A,T1", "}"});
    add_page_pictures();
    test_pictures::add("T1", 20, 20, THUMB);  // off the screen, so the highlight shows
    set_global_flag(7);
    open_gallery(1);
    g_system.mouse_x = inside_x;
    g_system.mouse_y = inside_y;
    gallery_hit_test();
    EXPECT_EQ(g_gallery.hovered, 7);
    draw();
    EXPECT_TRUE(near(test_pictures::screen_rgb(inside_x, inside_y), LIT));
    close_gallery();
    restart();
  }
}

// --- Music room ---------------------------------------------------------------

class MusicRoomTest : public GalleryFixture {
 protected:
  void SetUp() override { open_room({"1:0,0", "2:100,0", "3:200,0", "4:300,0"}); }

  // The music room with items at the given positions.
  void open_room(const Source& positions) {
    // A music-room definition with NEXT, PREV, PAUSE, PLAY and EXIT boxes and 100 x 50 items at
    // the given places.
    Source view = {"#RULE_VIEWER", ":VIEW_3", "{", "TYPE:3", "GRA:PAGE_BASE,PAGE_LIT", "THM_SIZE:100,50",
                   "NEXT:1200,680,1280,720", "PREV:0,680,80,720", "PAUSE:200,680,280,720", "PLAY:300,680,380,720",
                   "EXIT:400,680,480,720"};
    view.insert(view.end(), positions.begin(), positions.end());
    view.push_back("}");
    begin(view);
    // Stream music with tracks 1 to 3.
    ArchiveDirectory& music = g_archives.stream_music;
    // Tracks M01 to M03 are listed with empty data; item 4 has no track.
    for (int n = 1; n <= 3; ++n) {
      const std::string name = "M0" + std::to_string(n);
      music.names.add_upper_cased(name);
      music.offsets.push_back(0);
      music.sizes.push_back(0);
    }
    music.count = 3;
    g_archives.stream_music_mode = 1;
    add_page_pictures();
    open_gallery(3);
    // Cleared so the tests see only the operations their clicks cause.
    operations.clear();
  }
};

TEST_F(MusicRoomTest, TracksStepAndAMissingOneStops) {
  click(210, 10);  // item 3
  // Clicking item 3 plays track 3.
  EXPECT_EQ(operations, (std::vector<std::string>{"play_bgm(3)"}));
  click(1210, 690);  // NEXT to 4, which has no music
  EXPECT_EQ(g_gallery.track, 4);
  // Track 4 has no music: the stream is stopped with play_bgm(0) and one error is raised.
  EXPECT_EQ(operations.back(), "play_bgm(0)");
  EXPECT_EQ(errors.size(), 1u);
  click(1210, 690);  // NEXT past the highest
  EXPECT_EQ(operations.back(), "play_bgm(1)");
  // NEXT past the highest item number wraps to 1, and PREV from 1 wraps back to it.
  click(10, 690);  // PREV from 1
  EXPECT_EQ(g_gallery.track, 4);
}

TEST_F(MusicRoomTest, NextAndPrevStepThroughEveryNumber) {
  close_gallery();
  restart();
  open_room({"1:0,0", "2:100,0", "5:400,0"});
  click(110, 10);  // item 2
  std::vector<int> tracks;
  for (int i = 0; i < 4; ++i) {
    click(1210, 690);  // NEXT
    tracks.push_back(g_gallery.track);
  }
  click(10, 690);  // PREV from 1
  tracks.push_back(g_gallery.track);
  // Stepping covers every number up to the highest item, 5, including 3 and 4, which have no item.
  EXPECT_EQ(tracks, (std::vector<int>{3, 4, 5, 1, 5}));
  EXPECT_EQ(operations[1], "play_bgm(3)");
}

TEST_F(MusicRoomTest, PauseAndPlayFollowTheStreamState) {
  struct Case {
    int stream_state;
    int x;
    const char* operation;
  };
  // Each case gives the stream state, the button (PAUSE at x 210, PLAY at x 310) and the one
  // operation expected; PAUSE with state 0 logs nothing.
  const Case cases[] = {{1, 210, "pause_stream_audio()"}, {2, 210, "resume_stream_audio()"},
                        {0, 310, "play_bgm(1)"},          {1, 310, "play_bgm(0)"},
                        {2, 310, "resume_stream_audio()"}, {0, 210, nullptr}};
  for (const Case& c : cases) {
    operations.clear();
    g_wady.StreamState = c.stream_state;
    click(c.x, 690);
    if (c.operation) {
      EXPECT_EQ(operations, (std::vector<std::string>{c.operation})) << c.stream_state << " " << c.x;
    } else {
      EXPECT_TRUE(operations.empty());
    }
  }
  g_wady.StreamState = 0;
  // EXIT leaves the music room and returns to play.
  click(410, 690);  // EXIT
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
}

}  // namespace
}  // namespace gallery_test

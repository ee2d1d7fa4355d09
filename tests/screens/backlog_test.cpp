// The backlog screen: cutting page texts into lines, the header lines and
// voice marks, the visible rows, and scrolling by arrows, wheel and thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/frame.h"
#include "platform/sjis.h"
#include "present/present_test_pictures.h"
#include "present/text_engine.h"
#include "screens/backlog.h"
#include "screens/history_replay.h"
#include "script/banks.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/test_fonts.h"

namespace {

// Backlog texts are CP932 bytes, so UTF-8 literals are converted before use.
std::string cp932(const std::string& utf8) { return platform::utf8_to_cp932(utf8); }

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Gives the byte length of each cut line. Double-byte characters count as 2.
std::vector<size_t> lengths(const std::vector<std::string>& lines) {
  std::vector<size_t> result;
  for (const std::string& line : lines) result.push_back(line.size());
  return result;
}

// The fixture sets a text area 500 high with a line pitch of 24, which gives 20 visible rows. The
// thumb track runs from 20 to 300, a span of 280. The bar is at x 700, with the up arrow at y 0
// and the down arrow at y 400; the arrows are 30 high, so y 5 and y 405 hit them.
class BacklogTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    test_support::size_empty_glyph_atlas(24);
    GameConfig& config = g_config;
    config.backlog_text_width = 600;
    config.backlog_text_height = 500;
    config.backlog_line_pitch = 24;
    config.backlog_thumb_top = 20;
    config.backlog_thumb_bottom = 300;
    config.backlog_up_y = 0;
    config.backlog_down_y = 400;
    config.backlog_bar_x = 700;
    config.backlog_bar_y = 0;
    config.backlog_voice_x = 10;
    config.backlog_text_y = 50;
    config.text_pitch_x = 24;
    GameState()[192] = 24;
    GameState()[1] = 1;
    test_pictures::add("sys_bl_bar", 40, 440);
    test_pictures::add("sys_bl_cur", 40, 20);
    test_pictures::add("sys_bl_up1", 40, 30);
    test_pictures::add("sys_bl_down1", 40, 30);
  }

  // The four history lists are pushed together, so they stay the same length. In voices, the first
  // field is the speaker and the rest are voice names, so "," gives an empty speaker and no
  // voices.
  static void add_page(const std::string& text, const std::string& voices = ",") {
    g_history.text.push_back(text);
    g_history.background.push_back("");
    g_history.characters.push_back("");
    g_history.voices.push_back(voices);
  }
  // Pages of one short line each, no header.
  static void add_pages(int count) {
    for (int i = 0; i < count; ++i) add_page("p" + std::to_string(i));
  }
  // Runs the hit test after moving the pointer, so hovered and any drag follow the new position.
  static void point_at(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    backlog_hit_test();
  }
  static int offset() { return g_history_view.HistoryOffset; }
};

TEST_F(BacklogTest, CutsTextsIntoLinesOfWholeCharacters) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<size_t> expected;
  };
  const std::string kana = cp932("あ");
  const std::string n = cp932("ン");  // its trail byte 0x93 lies in the lead-byte range
  // A line takes at most 48 bytes but never splits a character. "a" followed by 30 kana puts a
  // lead byte at offset 47, so the cut falls at 47 and leaves 14. The trail byte 0x93 of ン must
  // not be taken for a lead byte. A line break ends a line and is not counted in its length.
  const Case cases[] = {
      {"60 bytes of double-byte characters", repeat(kana, 30), {48, 12}},
      {"byte 48 starts a double-byte character", "a" + repeat(kana, 30), {47, 14}},
      {"a trail byte 0x93 at byte 48", repeat(n, 30), {48, 12}},
      {"two short lines", kana + "\n" + kana, {2, 2}},
      {"a line break after the cut", repeat(kana, 25) + "\n" + kana, {48, 2, 2}},
  };
  ASSERT_EQ(backlog_line_width(), 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = cut_backlog_text(c.text, 48);
    EXPECT_EQ(lengths(lines), c.expected);
    // A line that is not empty must still convert to non-empty UTF-8, which fails if a character
    // was split.
    for (const std::string& line : lines) EXPECT_EQ(platform::cp932_to_utf8(line).empty(), line.empty());
  }
}

TEST_F(BacklogTest, PitchesThatCannotDivideStillEndTheCut) {
  // A pitch of 700 or 0 cannot give a usable width, so the width falls back to 2; only pitch 0 is
  // reported. Cuts at width 2 (or -5) still end, and keep double-byte characters whole.
  GameState()[192] = 700;
  EXPECT_EQ(backlog_line_width(), 2);
  EXPECT_TRUE(reports.lines.empty());
  GameState()[192] = 0;
  EXPECT_EQ(backlog_line_width(), 2);
  EXPECT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(lengths(cut_backlog_text("ab" + cp932("あい") + "c", 2)), (std::vector<size_t>{2, 2, 2, 1}));
  EXPECT_EQ(lengths(cut_backlog_text("abc", -5)), (std::vector<size_t>{2, 1}));
}

TEST_F(BacklogTest, VisibleRowsAreBounded) {
  struct Case {
    int height;
    int pitch;
    int rows;
    size_t reports;
  };
  // A height of 1000 with a pitch of 10 still gives only 20 rows, and a pitch of 0 gives no rows
  // plus a report.
  for (const Case& c : {Case{500, 24, 20, 0}, Case{1000, 10, 20, 0}, Case{100, 24, 3, 0}, Case{500, 0, 0, 1}}) {
    SCOPED_TRACE(c.pitch);
    reports.lines.clear();
    g_config.backlog_text_height = c.height;
    g_config.backlog_line_pitch = c.pitch;
    EXPECT_EQ(backlog_visible_rows(), c.rows);
    EXPECT_EQ(reports.lines.size(), c.reports);
  }
}

// A page gap of 1 adds a blank line after each page, so two pages give 5 lines. Only the speaker
// line built from the voices is a header, even though ">two" also starts with ">".
TEST_F(BacklogTest, HeadersCarryTheSpeakerAndMarkTheVoices) {
  g_config.backlog_page_gap = 1;
  add_page("one", cp932("名前") + ",V1,V2");
  add_page(">two");
  open_backlog();
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_BACKLOG);
  const std::vector<BacklogLine>& lines = g_backlog.lines;
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].text, ">" + cp932("名前") + ",V1,V2");
  EXPECT_TRUE(lines[1].header);
  EXPECT_EQ(lines[4].text, ">two");
  EXPECT_FALSE(lines[4].header);
  // Five lines in twenty rows: the header on row 1 marks rows 1 and 2.
  EXPECT_EQ(g_backlog.row_voices[0], "");
  EXPECT_EQ(g_backlog.row_voices[1], "V1");
  EXPECT_EQ(g_backlog.row_voices[2], "V2");
  EXPECT_EQ(g_backlog.row_voices[4], "");
  // The pointer is 3 pixels into the third row (y = 50 + 48 + 3), which hovers the V2 mark.
  point_at(g_config.backlog_voice_x + 5, g_config.backlog_text_y + 24 * 2 + 3);
  EXPECT_EQ(g_backlog.hovered, BACKLOG_HOVER_VOICE_ROW + 2);
}

// The offset runs from 1, with the thumb at the bottom (280), to 11, with the thumb at the top
// (0). Scrolling four steps back to offset 7 puts the thumb at 280 * (11 - 7) / 10 = 112.
TEST_F(BacklogTest, ScrollPlacesTheFirstLineAndTheThumb) {
  add_pages(30);
  open_backlog();
  ASSERT_EQ(g_backlog.rows, 20);
  EXPECT_EQ(g_backlog.thumb_offset, 280 * 10 / 10);
  g_system.wheel_delta = 1;
  for (int i = 0; i < 15; ++i) backlog_wheel();
  EXPECT_EQ(offset(), 11);
  EXPECT_EQ(g_backlog.thumb_offset, 0);
  g_system.wheel_delta = -1;
  for (int i = 0; i < 4; ++i) backlog_wheel();
  EXPECT_EQ(g_backlog.thumb_offset, 280 * 4 / 10);
}

// Fifty frames with the button held are more than enough to reach each bound, and the offset
// clamps at 11 and at 1.
TEST_F(BacklogTest, HeldArrowsScrollWithinBounds) {
  add_pages(30);
  open_backlog();
  g_system.mouse_buttons = kit::MOUSE_INPUT_LEFT;
  point_at(705, 5);
  ASSERT_EQ(g_backlog.hovered, BACKLOG_HOVER_UP);
  for (int frame = 0; frame < 50; ++frame) backlog_hold_repeat();
  EXPECT_EQ(offset(), 11);
  point_at(705, 405);
  ASSERT_EQ(g_backlog.hovered, BACKLOG_HOVER_DOWN);
  for (int frame = 0; frame < 50; ++frame) backlog_hold_repeat();
  EXPECT_EQ(offset(), 1);
  g_system.mouse_buttons = 0;
  point_at(705, 5);
  backlog_hold_repeat();
  EXPECT_EQ(offset(), 1);  // the button must be held
}

TEST_F(BacklogTest, DraggingTheThumbFollowsThePointer) {
  add_pages(30);
  open_backlog();
  point_at(705, 100);
  ASSERT_EQ(g_backlog.hovered, BACKLOG_HOVER_BAR);
  backlog_input(kit::MOUSE_INPUT_LEFT);
  ASSERT_EQ(g_backlog.dragging, 1);
  const int track_top = 20 + 10;  // the thumb's top plus half its height
  // The offset is 11 minus 10 / 280 of the drag distance. At 150 that gives 11 - 5 = 6; 300 clamps
  // to 1 and -40 to 11.
  for (const auto& [t, expected] : {std::pair{0, 11}, std::pair{150, 6}, std::pair{300, 1}, std::pair{-40, 11}}) {
    point_at(705, track_top + t);
    EXPECT_EQ(offset(), expected) << t;
  }
  end_backlog_drag();
  point_at(705, track_top + 150);
  EXPECT_EQ(offset(), 11);
}

// With a zero-length track, a press on the bar starts no drag. It makes exactly one report and
// leaves the offset at 1.
TEST_F(BacklogTest, ThumbBottomZeroStartsNoDrag) {
  g_config.backlog_thumb_top = 0;
  g_config.backlog_thumb_bottom = 0;
  add_pages(30);
  open_backlog();
  reports.lines.clear();  // the opening's system sound, which this game lacks
  point_at(705, 5);
  ASSERT_EQ(g_backlog.hovered, BACKLOG_HOVER_BAR);
  backlog_input(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(g_backlog.dragging, 0);
  EXPECT_EQ(reports.lines.size(), 1u) << testing::PrintToString(reports.lines);
  EXPECT_EQ(offset(), 1);
}

// A voice that cannot be played makes one report and leaves the backlog open. The right click then
// closes it, frees the base image and empties the lines.
TEST_F(BacklogTest, MissingVoiceKeepsTheBacklogOpenAndARightClickCloses) {
  add_page("one", "A,NOVOICE");
  open_backlog();
  reports.lines.clear();  // the opening's system sound, which this game lacks
  point_at(g_config.backlog_voice_x + 1, g_config.backlog_text_y + 1);
  const int row = g_backlog.hovered - BACKLOG_HOVER_VOICE_ROW;
  ASSERT_GE(row, 0);
  ASSERT_EQ(g_backlog.row_voices[row], "NOVOICE");
  backlog_input(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_BACKLOG);
  backlog_input(kit::MOUSE_INPUT_RIGHT);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_backlog.base_image, -1);
  EXPECT_TRUE(g_backlog.lines.empty());
}

// With no history, scrolling keeps the offset at 1, and drawing an empty list must still work.
TEST_F(BacklogTest, EmptyHistoryShowsAnEmptyList) {
  open_backlog();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_BACKLOG);
  EXPECT_TRUE(g_backlog.lines.empty());
  g_system.wheel_delta = 1;
  backlog_wheel();
  EXPECT_EQ(offset(), 1);
  draw_backlog();
}

}  // namespace

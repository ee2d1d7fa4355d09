// History replay: stepping through old pages with the wheel and clicks,
// each page's background, zoom, characters and speaker, and the live scene
// brought back at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/frame.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/glyph_atlas.h"
#include "present/present_test_pictures.h"
#include "present/text_engine.h"
#include "screens/history_replay.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/operation_log.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/test_fonts.h"

namespace {

// Fixture for history replay tests. It fills the four history lists with pages, sets up a live
// scene unlike every page, and collects the calls written to the operation log in log.
class HistoryReplayTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    test_support::size_empty_glyph_atlas(24);
    // Pictures for every character name used below, 20 x 40 each, so each name loads.
    for (const char* name : {"A", "B", "C", "D", "E", "L"}) test_pictures::add(name, 20, 40);
    g_speaker_plate.image = kit::MakeARGB8ColorSoftImage(200, 30);
    GameState()[1] = 1;
    GameState()[190] = 20;
    GameState()[192] = 24;
    GameState()[193] = 30;
    // The log points at a member of this fixture, so TearDown must clear it before the fixture
    // goes away.
    set_operation_log(&log);
  }
  void TearDown() override {
    set_operation_log(nullptr);
    SceneTest::TearDown();
  }

  // The four lists run in parallel, so a page needs one entry in each; ShorterListsAreNotRead
  // covers lists of unequal length.
  static void add_page(const std::string& text, const std::string& background, const std::string& characters,
                       const std::string& voices) {
    g_history.text.push_back(text);
    g_history.background.push_back(background);
    g_history.characters.push_back(characters);
    g_history.voices.push_back(voices);
  }
  static void add_three_pages() {
    // Page 1's background carries a zoom of scale 2000 centred at (10, 20). A trailing number in
    // the character list, 5 or 7, becomes CharacterLayoutLine when that page is shown.
    add_page("zero", "SF00", "A,5", "N0,");
    add_page("one\ntwo lines", "S0F0,2000,10,20", "B,C,7", "N1,");
    add_page("two", "S00F", "", "N2,");
  }
  // The live scene the replay must bring back.
  static void set_live_scene() {
    // Each value here differs from every page's value, so the final checks can tell a restored
    // live scene from a replayed page.
    load_background("SFFF", -1);
    g_strings.character_names[0] = "L";
    g_characters.count = 1;
    set_characters(-1);
    draw_speaker_name("LIVE", 0xFFFFFF);
    auto& state = GameState();
    state[ZOOM_SCALE] = 111;
    state[ZOOM_CENTRE_X] = 222;
    state[ZOOM_CENTRE_Y] = 333;
    g_command_words.CharacterLayoutLine = 42;
    g_text.PageLines = {"live"};
  }
  // A positive delta steps to an older page; a negative one ends the replay, as
  // RightClickAndWheelDownEndTheReplay shows.
  static void wheel(int delta) {
    g_system.wheel_delta = delta;
    history_replay_wheel();
  }
  static int offset() { return g_history_view.HistoryOffset; }

  std::vector<std::string> log;
};

TEST_F(HistoryReplayTest, WheelAndClicksStepThroughThePages) {
  add_three_pages();
  set_live_scene();
  enter_history_replay();
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_HISTORY_REPLAY);
  // Entering turns the window menu state to 3 and leaving turns it back to 0, as the last log
  // entry checks.
  EXPECT_EQ(log.front(), "update_window_menu_enable(3)");
  EXPECT_EQ(g_strings.background_name, "S00F");
  EXPECT_EQ(g_characters.count, 0);
  EXPECT_EQ(g_strings.SpeakerName, "N2");
  EXPECT_EQ(GameState()[14], 1);

  // Offset 1 is the newest page and 3 is the oldest of three. The wheel goes from 1 to 2, shows
  // page "one", and stops at 3.
  wheel(1);
  EXPECT_EQ(offset(), 2);
  EXPECT_EQ(g_strings.background_name, "S0F0");
  const auto& state = GameState();
  EXPECT_EQ(state[ZOOM_STATE], 2);  // set, then shown by the background layer
  EXPECT_EQ(state[ZOOM_SCALE], 2000);
  EXPECT_EQ(state[ZOOM_CENTRE_X], 10);
  EXPECT_EQ(state[ZOOM_CENTRE_Y], 20);
  EXPECT_EQ(g_characters.count, 2);
  EXPECT_EQ(g_strings.character_names[1], "C");
  EXPECT_EQ(g_command_words.CharacterLayoutLine, 7);

  wheel(1);
  EXPECT_EQ(offset(), 3);
  EXPECT_EQ(g_strings.background_name, "SF00");
  EXPECT_EQ(state[ZOOM_STATE], 0);  // the zoom ended on an unzoomed page
  wheel(1);
  EXPECT_EQ(offset(), 3);

  // Each left click steps one page newer: 3 to 2 to 1. A click at offset 1 ends the replay and
  // brings back every live value.
  history_replay_input(kit::MOUSE_INPUT_LEFT);
  history_replay_input(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(offset(), 1);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_HISTORY_REPLAY);
  history_replay_input(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(log.back(), "update_window_menu_enable(0)");
  EXPECT_EQ(g_strings.background_name, "SFFF");
  EXPECT_EQ(g_characters.count, 1);
  EXPECT_EQ(g_strings.character_names[0], "L");
  EXPECT_EQ(g_strings.SpeakerName, "LIVE");
  EXPECT_EQ(state[ZOOM_SCALE], 111);
  EXPECT_EQ(state[ZOOM_CENTRE_X], 222);
  EXPECT_EQ(state[ZOOM_CENTRE_Y], 333);
  EXPECT_EQ(state[ZOOM_STATE], 0);  // unzoomed before the replay
  EXPECT_EQ(g_command_words.CharacterLayoutLine, 42);
  EXPECT_EQ(g_text.PageLines, std::vector<std::string>{"live"});
}

TEST_F(HistoryReplayTest, RightClickAndWheelDownEndTheReplay) {
  add_three_pages();
  set_live_scene();
  enter_history_replay();
  wheel(1);
  history_replay_input(kit::MOUSE_INPUT_RIGHT);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  enter_history_replay();
  wheel(-1);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_strings.background_name, "SFFF");
}

// With no pages, or outside ordinary play, entering does nothing: no overlay and no log entry.
TEST_F(HistoryReplayTest, EmptyHistoryOrAnotherModeChangesNothing) {
  set_live_scene();
  enter_history_replay();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_TRUE(log.empty());
  add_three_pages();
  g_words.GameMode = GAME_GALLERY;
  enter_history_replay();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_strings.background_name, "SFFF");
}

TEST_F(HistoryReplayTest, CharacterEntriesFromSavesAreBounded) {
  // The character list holds seven names and then "3x". Only five characters are kept, and the
  // non-numeric tail leaves the layout line at 9. One report line is written.
  add_page("x", "SF00", "A,B,C,D,E,F,G,3x", ",");
  g_command_words.CharacterLayoutLine = 9;
  enter_history_replay();
  EXPECT_EQ(g_characters.count, 5);
  EXPECT_EQ(g_strings.character_names[4], "E");
  EXPECT_EQ(g_command_words.CharacterLayoutLine, 9);
  EXPECT_EQ(reports.lines.size(), 1u) << testing::PrintToString(reports.lines);
}

TEST_F(HistoryReplayTest, ShorterListsAreNotRead) {
  add_page("x", "SF00", "A", ",");
  // The text list now has two pages and the others one. The wheel finds no older page it can read,
  // so SF00 stays shown.
  g_history.text.push_back("y");  // a save whose lists differ in length
  enter_history_replay();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_HISTORY_REPLAY);
  wheel(1);
  EXPECT_EQ(g_strings.background_name, "SF00");
}

TEST_F(HistoryReplayTest, FaceShiftingTextWidensTheColumns) {
  g_layout.face_shifts_text = 1;
  g_layout.text_margin = 80;
  g_config.text_area_width = 500;
  g_config.text_pitch_x = 24;
  add_page("x", "SF00", "", ",");
  enter_history_replay();
  // With text width 500 and pitch 24, the replay sets word 190 to 500 / 24 - 1 = 19 and clears the
  // margin.
  EXPECT_EQ(GameState()[190], 500 / 24 - 1);
  EXPECT_EQ(g_layout.text_margin, 0);
  leave_history_replay();
  // A pitch of zero leaves word 190 at 20 and writes one report instead of dividing.
  g_config.text_pitch_x = 0;
  GameState()[190] = 20;
  reports.lines.clear();
  enter_history_replay();
  EXPECT_EQ(GameState()[190], 20);
  EXPECT_EQ(reports.lines.size(), 1u);
}

}  // namespace

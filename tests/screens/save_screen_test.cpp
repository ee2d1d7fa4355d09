// The save and load screen: what lies under the pointer, the plates, and
// the slot files after saving, deleting, copying and moving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "present/small_text.h"
#include "screens/confirm_panel.h"
#include "screens/save_fixture.h"
#include "screens/save_plate.h"
#include "screens/save_screen.h"
#include "screens/save_slot_files.h"
#include "script/banks.h"
#include "shell/config.h"

namespace {

namespace fs = std::filesystem;
using save_test::SaveFixture;
using Bytes = std::vector<uint8_t>;

// SetUp runs one turn of this two-line script before each test, so the saves written in the tests
// capture a game that has already started.
const script_test::Source kMain = {"!V9000=1", "Hello."};

// Whole files are compared byte for byte to tell whether a slot file was changed or kept.
Bytes read_file(const std::string& path) { return test_support::read_bytes(path); }

// Fixture for the save and load screen: an 800 by 600 game, 16 by 12 thumbnails, pages of ten
// slots in two columns, three pages and a fixed set of button rectangles that the clicks below aim
// at.
class SaveScreenTest : public SaveFixture {
 protected:
  void SetUp() override {
    begin(kMain, pictures());
    run_turn();
    save_test::set_save_layout(800, 600, 16, 12);
    // slot_x and slot_y below assume plates starting at (40, 80) and stepping 360 across and 100
    // down; the plate test reads plates as 340 by 90 pixels.
    save_test::set_slot_grid(40, 80, 360, 100, 340, 90);
    GameConfig& c = g_config;
    c.save_pages = 3;
    // Page tabs are 20 high and 30 apart from y 80, so page one's tab spans 80 to 100, page two's
    // 110 to 130 and page three's 140 to 160.
    c.page_tab_x = 740;
    c.page_tab_y = 80;
    c.page_tab_width = 50;
    c.page_tab_height = 20;
    c.page_tab_step_y = 30;
    // Rectangles are left, top, right, bottom; the tests click 5 pixels inside their corner. The
    // hit cases blank a button by setting its left edge to 0.
    c.save_mode1_rect = {740, 400, 790, 420};
    c.save_close_rect = {740, 560, 790, 590};
    c.save_prev_page_rect = {740, 430, 760, 450};
    c.save_next_page_rect = {770, 430, 790, 450};
    c.save_mode2_rect = {740, 460, 790, 480};
    c.save_mode3_rect = {740, 490, 790, 510};
    c.save_to_save_rect = {740, 10, 790, 30};
    c.save_to_load_rect = {740, 40, 790, 60};
  }
  // A test that leaves the screen open would otherwise carry the overlay into the next test.
  void TearDown() override {
    if (g_words.OverlayMode == OVERLAY_SAVE_LOAD) close_save_load_screen();
  }
  // The draw tests override this to pack solid-colour screen pictures; the others run with none.
  virtual std::vector<authoring::PackEntry> pictures() const { return {}; }

  // A slot file holding only a title, enough for the screen's bookkeeping.
  void fake_slot(int slot, const std::string& title = "2026/01/02 03:04:05 hi") {
    Bytes bytes(SAVE_RECORD_SIZE, 0);
    // The title goes in from byte 2, and the zeroed rest of the record ends it, so it must be
    // shorter than the record less 2 bytes.
    std::copy(title.begin(), title.end(), bytes.begin() + 2);
    std::ofstream(slot_path(slot), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // The hit test runs here, so g_save_screen.hover always matches the pointer before a click is
  // handled.
  void point(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    save_load_hit_test();
  }
  void click(int x, int y) {
    point(x, y);
    save_load_input(kit::MOUSE_INPUT_LEFT);
  }
  // The panel the last click opened, answered yes.
  void accept_panel() {
    ASSERT_NE(g_words.ConfirmKind, 0);
    const int panel = g_confirm_panel.opened;
    close_confirm_panel();
    apply_save_confirm_result(panel);
  }
  // The point inside slot index i of the page.
  static int slot_x(int i) { return 40 + (i % 2) * 360 + 5; }
  static int slot_y(int i) { return 80 + (i / 2) * 100 + 5; }
  void click_slot(int slot_on_page) { click(slot_x(slot_on_page), slot_y(slot_on_page)); }

  // -1 means the store holds no LATEST_SAVE value.
  int stored_latest() const {
    return platform::read_store_integer(player_values_key(), g_strings.registry_section, "LATEST_SAVE", -1);
  }
};

// mode 1 opens the screen for saving and 0 for loading. expected is the hover code, and prepare
// runs after the screen opens but before the pointer moves.
struct HitCase {
  const char* name;
  int mode;
  int x;
  int y;
  int expected;
  void (*prepare)();
};

// Plates hover as 100 plus their index on the page, tabs as their page number from 1, and buttons
// as their BUTTON_ codes; 0 means nothing is under the pointer.
TEST_F(SaveScreenTest, WhatLiesUnderThePointer) {
  const HitCase cases[] = {
      {"first slot", 1, 45, 85, 100, [] {}},
      {"second column", 1, 405, 85, 101, [] {}},
      {"second row", 1, 45, 185, 102, [] {}},
      {"between plates", 1, 385, 85, 0, [] {}},
      {"column major", 1, 45, 185, 101, [] { g_config.slots_column_major = 1; }},
      {"page tab 2", 1, 745, 115, 2, [] {}},
      {"past the last tab", 1, 745, 175, 0, [] {}},
      {"page tab over a plate", 1, 45, 85, 1, [] { g_config.page_tab_x = 40; }},
      {"delete", 1, 745, 405, BUTTON_DELETE, [] {}},
      {"close", 1, 745, 565, BUTTON_CLOSE, [] {}},
      {"next page", 1, 775, 435, BUTTON_NEXT_PAGE, [] {}},
      {"page arrows absent", 1, 775, 435, 0, [] { g_config.save_prev_page_rect[0] = 0; }},
      {"copy absent", 1, 745, 465, 0, [] { g_config.save_mode2_rect[0] = 0; }},
      {"move absent", 1, 745, 495, 0, [] { g_config.save_mode3_rect[0] = 0; }},
      {"to save", 0, 745, 15, BUTTON_TO_SAVE, [] {}},
      {"to save under the lock", 0, 745, 15, 0, [] { GameState()[0] = 1; }},
      {"to save with no game", 0, 745, 15, 0, [] { GameState()[1] = 2; }},
      {"to save absent", 0, 745, 15, 0, [] { g_config.save_to_save_rect[0] = 0; }},
      {"to load absent", 1, 745, 45, 0, [] { g_config.save_to_load_rect[0] = 0; }},
      {"used slot to load", 0, 45, 85, 100, [] {}},
      {"empty slot to load", 0, 405, 85, 0, [] {}},
      {"empty copy target", 0, 405, 85, 101, [] { g_save_screen.sub_mode = SUB_COPY_TARGET; }},
      {"empty move target", 0, 405, 85, 101, [] { g_save_screen.sub_mode = SUB_MOVE_TARGET; }},
  };
  // Slot 1 is used and slot 2 is empty, which is what the load-mode plate cases tell apart.
  fake_slot(1);
  // Each case's prepare step may change the layout; copying it here lets every case start from the
  // fixture's values.
  const GameConfig layout = g_config;
  for (const HitCase& c : cases) {
    g_config = layout;
    // Word 0 at 1 locks saving and word 1 at 2 means no game is running; both are reset because
    // some cases change them.
    GameState()[0] = 0;
    GameState()[1] = 1;
    open_save_load_screen(c.mode);
    ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD) << c.name;
    c.prepare();
    point(c.x, c.y);
    EXPECT_EQ(g_save_screen.hover, c.expected) << c.name;
    close_save_load_screen();
  }
}

// Previous on the first page wraps to index 2, the last of three pages. Index 0 on page index 1 is
// slot 1 + 1 * 10 + 0 = 11.
TEST_F(SaveScreenTest, PagesTurnAroundAndSlotsAreNumberedByPage) {
  fake_slot(11);
  open_save_load_screen(0);
  click(745, 435);  // previous on page 0
  EXPECT_EQ(g_save_slots.current_page, 2);
  click(775, 435);  // next on the last page
  EXPECT_EQ(g_save_slots.current_page, 0);
  click(745, 115);  // the tab of page 2
  ASSERT_EQ(g_save_slots.current_page, 1);
  EXPECT_EQ(g_save_screen.remembered_load_page, 1);
  click_slot(0);
  EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_LOAD);
  EXPECT_EQ(g_save_screen.question.slot, 11);
}

// Pages are cut at slot 100: 40 slots a page needs 100 / 40 rounded up, 3 pages, and 10 a page
// gives 10 pages even with 30 set.
TEST_F(SaveScreenTest, PagesStopAtSlotOneHundred) {
  g_config.save_pages = 20;
  g_config.slot_rows = 20;  // 40 slots a page: pages 1 to 3 only
  EXPECT_EQ(save_screen_page_count(), 3);
  g_config.slot_rows = 5;
  g_config.save_pages = 30;
  EXPECT_EQ(save_screen_page_count(), 10);
  g_config.slot_rows = 1;
  g_config.slot_columns = 1;
  EXPECT_EQ(save_screen_page_count(), 20);
}

// A 255 by 255 grid is clamped to SAVE_SLOT_COUNT plates, so a single page holds every slot.
TEST_F(SaveScreenTest, APageNeverHoldsMoreThanTheSlotsThatExist) {
  g_config.slot_columns = 255;
  g_config.slot_rows = 255;
  ASSERT_EQ(save_page_size(), SAVE_SLOT_COUNT);  // before opening: one plate a slot of the page
  open_save_load_screen(0);
  EXPECT_EQ(g_save_screen.plates.size(), size_t{SAVE_SLOT_COUNT});
  EXPECT_EQ(save_screen_page_count(), 1);
}

TEST_F(SaveScreenTest, SavingIsRefusedWithoutAGameOrUnderTheLock) {
  GameState()[1] = 2;
  open_save_load_screen(1);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  GameState()[1] = 1;
  GameState()[0] = 1;
  open_save_load_screen(1);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  open_save_load_screen(0);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
}

// Marker is the two characters backslash and N, and max 0 sets no width limit.
TEST(SlotCommentTest, LinesAndCuts) {
  const std::string kanji30 = [] {
    std::string text;
    for (int i = 0; i < 30; ++i) text += platform::utf8_to_cp932("漢");
    return text;
  }();
  struct Case {
    std::string comment;
    int max;
    std::vector<size_t> lengths;
  };
  // Eleven lines keep ten. Thirty two-byte characters cut at 20 bytes give 3 lines. With "a" in
  // front, 21 bytes split as 19 and 2, because a character never straddles a cut. The last
  // character's CP932 trail byte is a backslash.
  const Case cases[] = {
      {"a\\Nbb\\Nccc", 0, {1, 2, 3}},
      {"1\\N2\\N3\\N4\\N5\\N6\\N7\\N8\\N9\\N10\\N11", 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
      {kanji30, 20, {20, 20, 20}},
      {"a" + kanji30.substr(0, 20), 20, {19, 2}},  // never half a character
      {"abcdef\\Ngh", 4, {4, 2, 2}},                // the text after the marker follows
      {platform::utf8_to_cp932("表N"), 0, {3}},     // a backslash inside a character is no marker
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = split_slot_comment(c.comment, c.max);
    std::vector<size_t> lengths;
    for (const std::string& line : lines) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lengths) << c.comment;
  }
}

TEST_F(SaveScreenTest, ThePlateShowsDateAndTimeBelowTheComment) {
  build_small_font_atlas();
  g_config.slot_text_x = 4;
  g_config.slot_text_y = 0;
  fake_slot(1, "2026/01/02 03:04:05 (null)");
  GameState()[36] = -1;  // white text in load mode
  open_save_load_screen(0);
  const int plate = g_save_screen.plates[0].image;
  const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(plate));
  // A row counts as inked when any of its 340 pixels is not fully zero; first and last bound the
  // text drawn on the plate.
  auto row_inked = [&](int y) {
    for (int x = 0; x < 340; ++x)
      if (pixels[y * 340 + x] != 0) return true;
    return false;
  };
  int first = -1;
  int last = -1;
  for (int y = 0; y < 90; ++y) {
    if (!row_inked(y)) continue;
    if (first < 0) first = y;
    last = y;
  }
  EXPECT_GE(first, 21);  // "(null)" draws no comment line at 0
  EXPECT_LT(first, 21 + SMALL_CELL);
  EXPECT_TRUE(row_inked(42 + 6) || row_inked(42 + 8));
  EXPECT_LT(last, 42 + SMALL_CELL);
}

// --- The slot files -------------------------------------------------------------

TEST_F(SaveScreenTest, AnAcceptedOverwriteSavesTheSlotThatWasClicked) {
  // The question holds the slot that was clicked, slot 3, so moving the pointer to slot 5 before
  // the answer changes nothing.
  ASSERT_TRUE(write_save(3));
  const Bytes before = read_file(slot_path(3));
  g_banks.V[5] = 4321;
  open_save_load_screen(1);
  click_slot(2);
  ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_OVERWRITE_SAVE);
  point(slot_x(4), slot_y(4));  // the pointer has moved on to slot 5
  accept_panel();
  EXPECT_FALSE(fs::exists(slot_path(5)));
  EXPECT_NE(read_file(slot_path(3)), before);
}

TEST_F(SaveScreenTest, SelfCopyAndSelfMoveTouchNothing) {
  ASSERT_TRUE(write_save(3));
  const Bytes before = read_file(slot_path(3));
  open_save_load_screen(0);
  // y 465 is the copy button and 495 the move button. Picking the source again as the target goes
  // back to ordinary mode with no panel.
  for (int button_y : {465, 495}) {
    click(745, button_y);  // copy or move
    click_slot(2);
    ASSERT_NE(g_save_screen.sub_mode, SUB_ORDINARY);
    click_slot(2);
    EXPECT_EQ(g_save_screen.sub_mode, SUB_ORDINARY);
    EXPECT_EQ(g_words.ConfirmKind, 0);
    EXPECT_EQ(read_file(slot_path(3)), before);
  }
}

// Copying onto empty slot 5 needs no panel, while copying onto used slot 2 asks first. point(0, 0)
// shows that the answer does not follow the pointer.
TEST_F(SaveScreenTest, CopyOntoAnEmptyAndAUsedSlot) {
  ASSERT_TRUE(write_save(1));
  g_banks.V[5] = 77;
  ASSERT_TRUE(write_save(2));
  const Bytes first = read_file(slot_path(1));
  open_save_load_screen(0);
  click(745, 465);
  click_slot(0);
  click_slot(4);
  EXPECT_EQ(read_file(slot_path(5)), first);
  EXPECT_EQ(g_save_slots.used[4], 1);
  click(745, 465);
  click_slot(0);
  click_slot(1);
  ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_OVERWRITE_COPY);
  point(0, 0);
  accept_panel();
  EXPECT_EQ(read_file(slot_path(2)), first);
}

// A copy that cannot be made (here its source went away after it was
// chosen) tells the player as a failed save does, onto an empty slot and
// over a used one alike.
TEST_F(SaveScreenTest, AFailedCopyOpensTheFailedSaveNotice) {
  // Index 4 is slot 5, which is empty. Index 1 is slot 2, which is used and is reached through the
  // overwrite panel.
  for (const int target_on_page : {4, 1}) {
    SCOPED_TRACE(target_on_page);
    ASSERT_TRUE(write_save(1));
    ASSERT_TRUE(write_save(2));
    const Bytes second = read_file(slot_path(2));
    open_save_load_screen(0);
    click(745, 465);
    click_slot(0);
    fs::remove(slot_path(1));
    click_slot(target_on_page);
    if (g_words.ConfirmKind == CONFIRM_KIND_OVERWRITE_COPY) accept_panel();
    EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_CANNOT_SAVE);
    accept_panel();
    EXPECT_FALSE(fs::exists(slot_path(5)));
    EXPECT_EQ(read_file(slot_path(2)), second);
    close_save_load_screen();
  }
}

TEST_F(SaveScreenTest, MovingOntoAUsedSlotSwapsTheTwo) {
  ASSERT_TRUE(write_save(1));
  g_banks.V[5] = 77;
  ASSERT_TRUE(write_save(2));
  const Bytes first = read_file(slot_path(1));
  const Bytes second = read_file(slot_path(2));
  open_save_load_screen(0);
  click(745, 495);
  click_slot(0);
  click_slot(1);
  EXPECT_EQ(read_file(slot_path(1)), second);
  EXPECT_EQ(read_file(slot_path(2)), first);
  EXPECT_EQ(g_save_slots.latest_save, 1);  // the newest save (slot 2's) moved to slot 1
  EXPECT_EQ(stored_latest(), 1);
}

// Exchange always fails here, so the move falls back to renames through SWAP_FILE_NAME. Each round
// lets exactly failing renames succeed, which cuts the fallback off at each step from 0 to 3.
TEST_F(SaveScreenTest, TheSwapWithoutExchangeKeepsBothSavesWhicheverStepFails) {
  ASSERT_TRUE(write_save(1));
  g_banks.V[5] = 77;
  ASSERT_TRUE(write_save(2));
  const Bytes first = read_file(slot_path(1));
  const Bytes second = read_file(slot_path(2));
  // Static, so the captureless lambda below can reach it.
  static int renames_left = 0;
  for (int failing = 0; failing <= 3; ++failing) {
    renames_left = failing;
    g_slot_file_renames.exchange = [](const std::string&, const std::string&) { return false; };
    g_slot_file_renames.rename_no_replace = [](const std::string& from, const std::string& to) {
      // With failing at 2, the first two renames go through and the third is refused.
      return renames_left-- > 0 && platform::rename_no_replace(from, to);
    };
    (void)move_slot_file(1, 2);  // done or refused, both saves must be kept
    std::vector<Bytes> kept;
    for (const std::string& path : {slot_path(1), slot_path(2), folder_ + "/save/" + SWAP_FILE_NAME})
      if (fs::exists(path)) kept.push_back(read_file(path));
    EXPECT_EQ(kept.size(), 2u) << "step " << failing;
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), first) != kept.end()) << "step " << failing;
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), second) != kept.end()) << "step " << failing;
    // Put the two back for the next round.
    g_slot_file_renames = SlotFileRenames{platform::exchange_files, platform::rename_no_replace};
    const std::string parked = folder_ + "/save/" + SWAP_FILE_NAME;
    if (fs::exists(parked)) fs::rename(parked, fs::exists(slot_path(1)) ? slot_path(2) : slot_path(1));
    if (read_file(slot_path(1)) != first) platform::exchange_files(slot_path(1), slot_path(2));
  }
}

// Slot 3 moves to page two's index 2, slot 13. The store keeps the slot and its zero-based page,
// and reopening the screen reads them back after the in-memory mark is cleared.
TEST_F(SaveScreenTest, TheNewestSaveMarkFollowsAMoveAndGoesWithADelete) {
  ASSERT_TRUE(write_save(3));
  open_save_load_screen(0);
  click(745, 495);
  click_slot(2);
  click(745, 115);  // to page 2, slot 13
  click_slot(2);
  EXPECT_EQ(stored_latest(), 13);
  EXPECT_EQ(platform::read_store_integer(player_values_key(), g_strings.registry_section, "LATEST_SAVE_PAGE", -1), 1);
  close_save_load_screen();
  g_save_slots.latest_save = 0;
  open_save_load_screen(0);
  EXPECT_EQ(g_save_slots.latest_save, 13);
  click(745, 405);  // delete
  click_slot(2);
  ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_DELETE);
  accept_panel();
  EXPECT_FALSE(fs::exists(slot_path(13)));
  EXPECT_EQ(g_save_slots.latest_save, 0);
  EXPECT_EQ(stored_latest(), 0);
}

TEST_F(SaveScreenTest, AFailedWriteLeavesThePlateEmpty) {
  open_save_load_screen(1);
  GameState()[1] = 0;  // write_save refuses
  click_slot(0);
  EXPECT_EQ(g_save_slots.used[0], 0);
  EXPECT_FALSE(fs::exists(slot_path(1)));
  GameState()[1] = 1;
  click_slot(0);
  EXPECT_EQ(g_save_slots.used[0], 1);
}

// Quick page 2 holds slots 11 to 20. Its tab is not remembered as the save page, and saving there
// opens the cannot-save notice instead.
TEST_F(SaveScreenTest, NoSavingOnTheQuickSavePage) {
  g_config.quick_save_page = 2;
  open_save_load_screen(1);
  click(745, 115);
  EXPECT_EQ(g_save_screen.remembered_save_page, 0);
  click_slot(0);
  EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_CANNOT_SAVE);
  accept_panel();
  EXPECT_FALSE(fs::exists(slot_path(11)));
}

// The short fake file still loads as a thumbnail (1) but its pixels stay transparent; the empty
// slot 2 gives 0.
TEST_F(SaveScreenTest, AShortFileShowsNoThumbnail) {
  fake_slot(1);
  open_save_load_screen(0);
  EXPECT_EQ(load_slot_thumbnail(1), 1);
  const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(g_save_screen.preview.image));
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(load_slot_thumbnail(2), 0);
}

// The screen drawn: base blue, lit red, the marker green.
class SaveScreenDrawTest : public SaveScreenTest {
 protected:
  std::vector<authoring::PackEntry> pictures() const override {
    // Colours are given as blue, green, red, as the expected values show.
    return {save_test::solid_picture("SYS_SV1", 800, 600, 200, 0, 0),
            save_test::solid_picture("SYS_SV2", 800, 600, 0, 0, 200),
            save_test::solid_picture("SYS_SV_LATEST", 10, 10, 0, 200, 0)};
  }
  // The screen is cleared and redrawn for every read; alpha is masked off.
  uint32_t drawn(int x, int y) {
    kit::ClsDrawScreen();
    draw_save_load_screen();
    return kit::back_buffer().pixels[y * 800 + x] & 0xFFFFFFu;
  }
};

TEST_F(SaveScreenDrawTest, TheMarkerStandsAndTheSecondStepsBlink) {
  kit::resize_back_buffer(800, 600);
  // The point (345, 90) is 305 and 10 past the first plate's corner at (40, 80), inside the 10 by
  // 10 marker at offset (300, 5).
  g_config.latest_mark_x = 300;
  g_config.latest_mark_y = 5;
  ASSERT_TRUE(write_save(1));
  open_save_load_screen(1);
  // The screen pictures are blended over the scene by the ">> 8" blend: 200 becomes 199.
  constexpr uint32_t BLUE = 0x0000C7, RED = 0xC70000, GREEN = 0x00C800;
  // Frame 8 lights the blinking steps and frame 0 shows them at base. The copy source step is lit
  // in both frames.
  for (int frame : {0, 8}) {
    g_system.frame_counter = frame;
    EXPECT_EQ(drawn(345, 90), GREEN) << frame;  // the newest save's marker
    g_save_screen.sub_mode = SUB_COPY_SOURCE;
    EXPECT_EQ(drawn(745, 465), RED) << frame;
    g_save_screen.sub_mode = SUB_COPY_TARGET;
    EXPECT_EQ(drawn(745, 465), frame == 8 ? RED : BLUE) << frame;
    g_save_screen.sub_mode = SUB_DELETE;
    EXPECT_EQ(drawn(745, 405), frame == 8 ? RED : BLUE) << frame;
    g_save_screen.sub_mode = SUB_ORDINARY;
  }
  // Shrinks the buffer back so later tests do not draw into this one.
  kit::resize_back_buffer(0, 0);
}

}  // namespace

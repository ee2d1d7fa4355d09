// Text choices and click maps opened by real choice blocks: layout, centred
// texts with colour tags, hover sounds, clicks and cancels, the "_MAP"
// sections and their highlights, and the routes through the input poll.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/choices.h"
#include "present/message_window.h"
#include "present/transitions.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/interpreter_fixture.h"
#include "script/operation_log.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/input_routing.h"
#include "shell/startup.h"
#include "shell/state.h"

namespace {

using script_test::Source;
using test_pictures::image_argb;
using test_pictures::screen_rgb;

// Each glyph is 36 pixels wide and 4 high, so glyph rows can be found at y + 1 in the images.
constexpr int CELL_WIDTH = 36;
constexpr int CELL_HEIGHT = 4;

// An atlas whose every glyph is a solid CELL_WIDTH x CELL_HEIGHT block.
void fill_solid_atlas() {
  GlyphAtlas& atlas = g_startup.atlas;
  atlas.cell_width = CELL_WIDTH;
  atlas.cell_height = CELL_HEIGHT;
  // Each cell takes stride bytes, and every byte is set to 255, so every glyph draws as a solid
  // block.
  atlas.stride = 2 * CELL_WIDTH * CELL_HEIGHT;
  atlas.cells.assign(static_cast<size_t>(GLYPH_ATLAS_CELLS) * atlas.stride, 255);
}

class ChoicesTest : public script_test::ScriptFixture {
 protected:
  // Pictures come from the test registry on an 800 x 600 headless screen. sys_sel and sys_sel2 are
  // the 500 x 40 normal and hovered button frames, told apart by their greys.
  ChoicesTest() {
    test_pictures::registry().clear();
    set_picture_source(test_pictures::make);
    g_system.game_width = g_system.screen_width = 800;
    g_system.game_height = g_system.screen_height = 600;
    kit::resize_back_buffer(800, 600);
    kit::set_headless(true);
    kit::reset_frame_state();
    fill_solid_atlas();
    test_pictures::add("sys_sel", 500, 40, 0xFF202020u);
    test_pictures::add("sys_sel2", 500, 40, 0xFF404040u);
    GameState()[32] = 0xFFFFFF;
    GameState()[33] = 0x00FF00;
    // Calls such as auto_save() and play_system_se(n) are written to log as strings, and count
    // reads them.
    set_operation_log(&log);
  }
  ~ChoicesTest() override {
    // The log pointer targets this fixture's member, so it is cleared before the member is
    // destroyed.
    set_operation_log(nullptr);
    set_picture_source(nullptr);
    g_startup.atlas = GlyphAtlas{};
    kit::reset_frame_state();
  }

  // Mounts the scripts, loads the window pictures and runs MAIN up to its
  // choice.
  void open(const Source& main_lines) {
    add_script("MAIN", main_lines);
    mount();
    ASSERT_TRUE(load_script("MAIN", 0));
    g_words.GameMode = GAME_PLAY;
    GameState()[1] = 1;
    load_window_graphics();
    run_turn();
    // end_transition completes the transition the choice starts, so the tests act on a settled
    // choice.
    end_transition();
  }

  void point_at(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    // hovered holds the item number from 1, or 0 when the pointer is over no item.
    update_choice_hover();
  }

  int count(const std::string& operation) const {
    return static_cast<int>(std::count(log.begin(), log.end(), operation));
  }

  std::vector<std::string> log;
};

// The three items set V5 to 1, 2 or 3, and after the block V6=1 runs, so the script's result shows
// which item was taken.
const Source THREE_ITEMS = {"@SELECT", "{", "<one", "!V5=1", "<two", "!V5=2", "<three", "!V5=3", "}", "!V6=1",
                            "@WHIPPER 0"};

TEST_F(ChoicesTest, TextChoiceButtonsAreCentredAndTheLayoutIsKept) {
  g_config.choice_gap = 20;
  GameState()[14] = 0;  // the window is hidden: the column centres on the screen
  open(THREE_ITEMS);
  ASSERT_EQ(g_words.GameMode, GAME_TEXT_CHOICE);
  EXPECT_EQ(g_config.choice_y, 300);
  EXPECT_EQ(g_config.choice_x, (800 - 500) / 2);
  ASSERT_EQ(g_choice.count, 3);
  // The rows are 40 high with a gap of 20, so the top row is centre - 3 x 60 / 2 = 300 - 90 = 210.
  // The buttons span x 150 to 650.
  EXPECT_EQ((std::vector<int>{g_choice.y1[0], g_choice.y1[1], g_choice.y1[2]}), (std::vector<int>{210, 270, 330}));
  EXPECT_EQ(g_choice.x2[0], 650);
  EXPECT_EQ(g_choice.y2[2], 370);

  // The filled centre stays when the window shows; a centre of 240 gives
  // rows at 150, 210 and 270.
  end_text_choice();
  GameState()[14] = 1;
  g_interpreter.BlockDepth = 1;
  // With the window shown, the centre of 300 set by the first opening is kept rather than computed
  // again.
  start_text_choice();
  EXPECT_EQ(g_config.choice_y, 300);
  end_text_choice();
  g_config.choice_y = 240;
  start_text_choice();
  EXPECT_EQ(count("auto_save()"), 2);
  EXPECT_EQ(count("start_transition(2)"), 2);
  EXPECT_EQ((std::vector<int>{g_choice.y1[0], g_choice.y1[1], g_choice.y1[2]}), (std::vector<int>{150, 210, 270}));
  EXPECT_EQ(g_config.choice_x, 150);
}

TEST_F(ChoicesTest, ChoiceTextsAreCentredByTheirVisibleLength) {
  const int image = kit::MakeARGB8ColorSoftImage(500, 40);
  // The tag takes no width, and the two CP932 characters count two bytes each, so the length is 4.
  const std::string text = platform::utf8_to_cp932("[C F00]はい");
  EXPECT_EQ(visible_text_length(text), 4);
  draw_choice_text(text, 10, CELL_WIDTH + 4, image, 0xFFFFFF);
  EXPECT_EQ(image_argb(image, 209, 11), 0u);
  // Each byte is half the 40-pixel glyph step, so 4 bytes span 80 pixels, starting at 250 - 40 =
  // 210. An upper-case F reads 0xF0, so F00 draws 0xF00000.
  EXPECT_EQ(image_argb(image, 210, 11), 0xFFF00000u);
  // Lower-case digits are no digits: each reads as 255.
  kit::FillSoftImage(image, 0, 0, 0, 0);
  draw_choice_text("[C f00]ab", 10, 40, image, 0xFFFFFF);
  // Here "f" reads 255, giving pure red, and the two bytes start at 250 - 20 = 230.
  EXPECT_EQ(image_argb(image, 230, 11), 0xFFFF0000u);
  // A text wider than the button is not drawn; a tag cut short reads no further.
  kit::FillSoftImage(image, 0, 0, 0, 0);
  // 26 bytes need 520 pixels, wider than the 500-pixel image, so nothing is drawn.
  draw_choice_text(std::string(26, 'x'), 10, 40, image, 0xFFFFFF);
  draw_choice_text("ab[C", 10, 40, image, 0xFFFFFF);
  EXPECT_EQ(visible_text_length("ab[C"), 2);
  EXPECT_EQ(image_argb(image, 100, 11), 0u);
  // "ab" still draws in the default white at 230, while the cut tag adds nothing.
  EXPECT_EQ(image_argb(image, 230, 11), 0xFFFFFFFFu);
  kit::DeleteSoftImage(image);
}

TEST_F(ChoicesTest, HoverSoundsClicksAndClosing) {
  open(THREE_ITEMS);
  ASSERT_EQ(g_choice.count, 3);
  // The log is cleared after the first hover, so only the move onto the second item is counted.
  point_at(400, g_choice.y1[0] + 5);
  log.clear();
  point_at(400, g_choice.y1[1] + 5);
  point_at(401, g_choice.y1[1] + 6);
  // The sound plays on changing the hovered item and not on moving within it.
  EXPECT_EQ(count("play_system_se(4)"), 1);
  point_at(5, 5);
  EXPECT_EQ(count("play_system_se(4)"), 1);
  EXPECT_EQ(g_choice.hovered, 0);

  // The hovered item shows the highlighted frame and text.
  point_at(400, g_choice.y1[1] + 5);
  kit::ClsDrawScreen();
  draw_text_choice();
  // At x 160 inside the 150 to 650 buttons, the hovered row shows the sys_sel2 grey and the others
  // sys_sel.
  EXPECT_EQ(screen_rgb(160, g_choice.y1[1] + 1), 0x404040u);
  EXPECT_EQ(screen_rgb(160, g_choice.y1[0] + 1), 0x202020u);

  click_choice(kit::MOUSE_INPUT_RIGHT);  // no CANCEL item: nothing happens
  EXPECT_EQ(g_words.GameMode, GAME_TEXT_CHOICE);
  g_words.SkipFlag = 1;
  click_choice(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(count("play_system_se(3)"), 1);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_choice.count, 0);
  EXPECT_EQ(g_choice.frame_graph, -1);
  EXPECT_EQ(g_choice.normal_texts[1].image, -1);
  // Taking an item clears SkipFlag and frees the button graphs and text images.
  EXPECT_EQ(g_words.SkipFlag, 0);
  EXPECT_EQ(count("end_text_page()"), 1);
  run_turns(3);
  // run_turns lets the script go on past the block: V5 = 2 for the second item, and V6 = 1 after
  // it.
  EXPECT_EQ(get_variable(5), 2);
  EXPECT_EQ(get_variable(6), 1);
}

// A choice that opens under a resting pointer takes a click at once: the
// hover test runs when it opens, without the hover sound.
TEST_F(ChoicesTest, AChoiceOpeningUnderTheRestingPointerHoversSilently) {
  open(THREE_ITEMS);
  const int second_y = g_choice.y1[1] + 5;
  end_text_choice();
  g_system.mouse_x = 400;
  g_system.mouse_y = second_y;
  log.clear();
  start_text_choice();
  end_transition();
  EXPECT_EQ(g_choice.hovered, 2);
  EXPECT_EQ(count("play_system_se(4)"), 0);
  click_choice(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  run_turns(3);
  EXPECT_EQ(get_variable(5), 2);
}

TEST_F(ChoicesTest, ARightClickTakesTheCancelItem) {
  open({"@SELECT", "{", "<yes", "!V5=1", "<cancel", "!V5=9", "}", "@WHIPPER 0"});
  // The cancel item is not counted among the buttons, yet a right click still takes it.
  ASSERT_EQ(g_choice.count, 1);
  click_choice(kit::MOUSE_INPUT_RIGHT);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  run_turns(3);
  EXPECT_EQ(get_variable(5), 9);
}

struct PollPick {
  const char* name;
  // by_enter false means a left click at the pointer; true means a first poll to hover, then
  // Return.
  bool by_enter;  // Enter acts as a left click
  int item;
};

class ChoicePollTest : public ChoicesTest, public ::testing::WithParamInterface<PollPick> {};

TEST_P(ChoicePollTest, PicksThroughTheInputPoll) {
  const PollPick& c = GetParam();
  open(THREE_ITEMS);
  const size_t i = static_cast<size_t>(c.item);
  // The pointer lands 10 pixels into the chosen row, inside its 40-pixel button.
  kit::inject_mouse_move(300, g_choice.y1[i] + 10);
  if (c.by_enter) {
    poll_input();
    EXPECT_EQ(g_choice.hovered, c.item + 1);
    kit::inject_key(kit::KEY_RETURN, true);
  } else {
    kit::inject_click(kit::MOUSE_INPUT_LEFT);
  }
  poll_input();
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  run_turns(3);
  EXPECT_EQ(get_variable(5), c.item + 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, ChoicePollTest,
                         ::testing::Values(PollPick{"ClickOnTheSecond", false, 1}, PollPick{"EnterOnTheThird", true, 2}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The lower-case "town" finds the ":Town" section. The cancel line takes no place, because a map
// has no cancel.
const Source MAP_BLOCK = {"@CLICKMAP town", "{", "<a", "!V5=1", "<b", "!V5=2", "<c", "!V5=3", "<cancel", "!V5=9",
                          "}", "@WHIPPER 0"};

Source map_lines(int item_lines) {
  // ":OTHER" comes before ":Town" and ":NEXT" after it, so reading must start and stop at the
  // section bounds.
  Source lines = {"#RULE_MAP_OLD", ":OTHER", "0,0,0,10,10", ":Town", "GRA:BASE,LIGHT,0,0"};
  for (int i = 0; i < item_lines; ++i) {
    const int x = 10 + 30 * i;
    // A leading "*" marks the item that fades out. Each rectangle runs x..x+20 by 20..40, with x =
    // 10 + 30i, and only the second item names a source at 5,6.
    lines.push_back((i == 0 ? "*" : "0") + std::string("item,") + std::to_string(x) + ",20," +
                    std::to_string(x + 20) + ",40" + (i == 1 ? ",5,6" : ""));
  }
  lines.push_back(":NEXT");
  lines.push_back("9,9,9,9,9");
  return lines;
}

TEST_F(ChoicesTest, AClickMapReadsItsSectionAndTheListedItemsOnly) {
  test_pictures::add("BASE", 800, 600, 0xFF0000FFu);
  test_pictures::add("LIGHT", 800, 600, 0xFFFFFF00u);
  add_script("_MAP", map_lines(25));
  open(MAP_BLOCK);
  ASSERT_EQ(g_words.GameMode, GAME_MAP_CHOICE);
  ASSERT_EQ(g_choice.count, 3);  // 25 lines, a block of three (its CANCEL never counts)
  EXPECT_EQ(g_choices.ChoiceCancelTarget, 0);
  EXPECT_EQ((std::vector<int>{g_choice.x1[0], g_choice.x1[2], g_choice.y2[2]}), (std::vector<int>{10, 70, 40}));
  // Items without source fields use their own top-left, so item 0's source is 10,20.
  EXPECT_EQ((std::vector<int>{g_choice.source_x[0], g_choice.source_y[0], g_choice.source_x[1], g_choice.source_y[1]}),
            (std::vector<int>{10, 20, 5, 6}));
  EXPECT_EQ(g_choice.fade_out[0], 1);
  EXPECT_EQ(g_choice.fade_out[1], 0);

  // The first item fades out over 16 frames; the second drops at once.
  point_at(15, 25);
  draw_map_choice();
  point_at(45, 25);
  draw_map_choice();
  point_at(700, 500);
  draw_map_choice();
  EXPECT_EQ(g_choice.highlight[1], 0);
  for (int frame = 0; frame < 13; ++frame) draw_map_choice();
  EXPECT_EQ(g_choice.highlight[0], 1);
  draw_map_choice();
  EXPECT_EQ(g_choice.highlight[0], 0);

  click_choice(kit::MOUSE_INPUT_RIGHT);  // a map has no cancel
  EXPECT_EQ(g_words.GameMode, GAME_MAP_CHOICE);
  // x 75 lies in the third item, 70 to 90, so V5 becomes 3.
  point_at(75, 25);
  click_choice(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_choice.map_base.image, -1);
  // The map stays on screen as the background.
  kit::ClsDrawScreen();
  // The map's base picture stays drawn as the background even after map_base is freed.
  draw_background_layer(0, 0);
  EXPECT_EQ(screen_rgb(400, 300), 0x0000FFu);
  run_turns(3);
  EXPECT_EQ(get_variable(5), 3);
}

TEST_F(ChoicesTest, AMissingSectionIsReportedAndPlayGoesOn) {
  add_script("_MAP", map_lines(3));
  open({"@CLICKMAP nowhere", "{", "<a", "!V5=1", "}", "!V6=1", "@WHIPPER 0"});
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  // The report names the section upper-cased, and the script goes on past the block to V6=1.
  EXPECT_TRUE(has_error("CMAP NOWHERE"));
  run_turns(3);
  EXPECT_EQ(get_variable(6), 1);
}

TEST_F(ChoicesTest, WithoutTheFormatLineAMapHasNoItems) {
  Source lines = map_lines(3);
  // Swapping the format line for another rule keeps the sections but yields no items, while the
  // map still opens.
  lines[0] = "#RULE_ETC";
  add_script("_MAP", lines);
  open(MAP_BLOCK);
  EXPECT_EQ(g_words.GameMode, GAME_MAP_CHOICE);
  EXPECT_EQ(g_choice.count, 0);
}

// The mask field holds a picture name or a number; "+5" is a number, even
// where a picture has that name.
TEST_F(ChoicesTest, AMaskFieldWithAPlusIsANumber) {
  test_pictures::add("BASE", 800, 600, 0xFF0000FFu);
  test_pictures::add("LIGHT", 800, 600, 0xFFFFFF00u);
  test_pictures::add("+5", 800, 600, 0xFFFFFF00u);
  test_pictures::add("MASK", 800, 600, 0xFFFFFF00u);
  for (const auto& [field, masked] : {std::pair{"+5", false}, std::pair{"MASK", true}}) {
    SCOPED_TRACE(field);
    Source lines = map_lines(3);
    // The GRA line's third field is the mask.
    lines[4] = std::string("GRA:BASE,LIGHT,") + field + ",0";
    add_script("_MAP", lines);
    open(MAP_BLOCK);
    ASSERT_EQ(g_words.GameMode, GAME_MAP_CHOICE);
    EXPECT_EQ(g_choice.map_mask.image != -1, masked);
  }
}

TEST_F(ChoicesTest, AClickMapOpeningUnderTheRestingPointerHoversSilently) {
  test_pictures::add("BASE", 800, 600, 0xFF0000FFu);
  test_pictures::add("LIGHT", 800, 600, 0xFFFFFF00u);
  add_script("_MAP", map_lines(3));
  // The pointer rests at 45,25 inside the second item, 40 to 60 by 20 to 40, before the map opens.
  g_system.mouse_x = 45;
  g_system.mouse_y = 25;
  open(MAP_BLOCK);
  EXPECT_EQ(g_choice.hovered, 2);
  EXPECT_EQ(count("play_system_se(4)"), 0);
}

}  // namespace

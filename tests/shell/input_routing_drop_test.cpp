// A script file dropped on the window: the game jumps to the script of the
// file's name from an emptied scene and call stack.
#include <gtest/gtest.h>

#include "kit/headless.h"
#include "screens/credit_roll.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/interpreter_fixture.h"
#include "script/slot.h"
#include "shell/input_routing.h"
#include "shell/state.h"

namespace {

// Each test starts from a main script that calls its own label, so after one turn the call stack
// holds one entry for a drop to empty; SCENE2 is registered first as the jump target.
class DroppedFileTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    kit::set_headless(true);
    kit::reset_frame_state();
    add_script("SCENE2", {"!V1=1", "@STOP"});
    start({"@CALL MAIN:X", ":X", "@STOP"});
  }
  void TearDown() override { kit::reset_frame_state(); }
};

TEST_F(DroppedFileTest, JumpsToTheScriptOfTheFileName) {
  run_turn();
  g_words.GameMode = GAME_TEXT_CHOICE;
  g_interpreter.BlockDepth = 3;
  ASSERT_EQ(g_script.call_stack.depth, 1);
  // Two drops arrive before a single poll; the checks below show that the later path picks the
  // script and the earlier one is dropped, not queued.
  kit::inject_dropped_file("/home/player/game/other.s");
  kit::inject_dropped_file("/home/player/game/scene2.s");

  EXPECT_TRUE(poll_input());
  // The name loses its folder and extension and is upper-cased, so scene2.s becomes SCENE2 in slot
  // 0 at pc 0, with the choice mode and block depth reset.
  EXPECT_EQ(g_strings.script_slot_names[0], "SCENE2");
  EXPECT_EQ(g_script.slots[0].pc, 0);
  EXPECT_EQ(g_script.call_stack.depth, 0);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  // The other dropped path is forgotten.
  EXPECT_FALSE(poll_input());
}

TEST_F(DroppedFileTest, ANameWhoseCharacterEndsInABackslashByteIsKeptWhole) {
  const std::string so = "\x83\x5C";  // a katakana whose second byte is '\\'
  add_script(so + "TEST", {"@STOP"});
  mount();
  // Upper-casing must step over the two-byte character as one unit, so its second byte is never
  // taken as a folder separator and the name is not cut short.
  kit::inject_dropped_file("/home/player/" + so + "test.s");
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_strings.script_slot_names[0], so + "TEST");
}

TEST_F(DroppedFileTest, AFileThatNamesNoScriptStillCountsAsHandled) {
  kit::inject_dropped_file("/tmp/readme.txt");
  EXPECT_TRUE(poll_input());
  // An unknown name leaves MAIN in slot 0, yet the drop still counts as consumed, and the
  // upper-cased base name README appears in the reported error.
  EXPECT_EQ(g_strings.script_slot_names[0], "MAIN");
  EXPECT_TRUE(has_error("README"));
}

TEST_F(DroppedFileTest, ARunningCreditRollIsReleasedFirst) {
  g_system.game_height = 480;
  // A roll with one line is running when the file drops; the drop must end it, empty its slots,
  // clear GameState()[17] and return to GAME_PLAY before jumping.
  start_credit_roll(320, 3000, 30);
  add_credit_line("x");
  kit::inject_dropped_file("/home/player/game/scene2.s");
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(GameState()[17], 0);
  EXPECT_TRUE(g_credit_roll.slots.empty());
  EXPECT_EQ(g_strings.script_slot_names[0], "SCENE2");
}

}  // namespace

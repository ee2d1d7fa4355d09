// Loading scripts into slots, jumps and calls to "script:label" targets,
// label jumps and seeking by source line.
#include <gtest/gtest.h>

#include "script/banks.h"
#include "script/interpreter.h"
#include "script/interpreter_fixture.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/state.h"

namespace {

using script_test::ScriptFixture;

// Each test starts with MAIN loaded in slot 0 and SUB mounted but not loaded. MAIN holds label
// HERE after one record, and SUB holds ENTRY after two.
class LoaderTest : public ScriptFixture {
 protected:
  void SetUp() override {
    add_script("MAIN", {"!V1=1", ":HERE", "!V1=2", "@END"});
    add_script("SUB", {"!V2=1", "!V2=2", ":ENTRY", "!V2=3", "@RETURN"});
    mount();
    // A fatal failure in SetUp skips the test body, since every test assumes MAIN is in slot 0.
    ASSERT_TRUE(load_script("MAIN", 0));
  }

  // Maps a label through find_label to its code offset in slot 0. The offset comes from whatever
  // script slot 0 holds at the time of the call.
  int label_offset(const std::string& label) {
    return g_script.slots[0].label_offsets[find_label(0, label)];
  }
};

struct JumpCase {
  const char* target;
  // Nonzero makes the jump a call, which pushes a return point onto the call stack.
  int call_flag;
  bool expected_failed;
  const char* expected_script;  // in slot 0 afterwards
  const char* expected_label;   // where pc stands; "" for offset 0
  int expected_depth;
  const char* expected_error;  // part of a reported error, "" for none
};

class JumpTableTest : public LoaderTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTableTest, MovesSlotZeroAndTheCallStack) {
  const JumpCase& c = GetParam();
  // Each value is seeded away from what a successful jump leaves behind. pc 7 shows the reset to
  // the target, words 15 and 20 and TextState show they are cleared, and word 800 starts at 0 so a
  // call can be seen setting it.
  g_script.slots[0].pc = 7;
  GameState()[15] = 3;
  GameState()[20] = 4;
  GameState()[800] = 0;
  g_words.TextState = 2;

  // jump_to_script_label returns true on success, so its result is negated to compare with
  // expected_failed.
  EXPECT_EQ(!jump_to_script_label(c.target, c.call_flag), c.expected_failed);
  EXPECT_EQ(g_strings.script_slot_names[0], c.expected_script);
  // An empty label means the start of the script: "SUB" alone puts pc at 0. The label offset is
  // read after the jump, so it comes from the script then loaded.
  const int expected_pc = std::string(c.expected_label).empty() ? 0 : label_offset(c.expected_label);
  if (!c.expected_failed) {
    EXPECT_EQ(g_script.slots[0].pc, expected_pc);
  }
  EXPECT_EQ(g_script.call_stack.depth, c.expected_depth);
  // Word 800 ends as 1 only when a call succeeds. Plain jumps and failed calls leave it at 0.
  EXPECT_EQ(GameState()[800], c.call_flag && !c.expected_failed ? 1 : 0);
  if (std::string(c.expected_error).empty()) {
    EXPECT_TRUE(errors.empty()) << errors.front();
  } else {
    EXPECT_TRUE(has_error(c.expected_error));
  }
  if (!c.expected_failed) {
    EXPECT_EQ(g_words.TextState, 0);
    EXPECT_EQ(GameState()[15], 0);
    EXPECT_EQ(GameState()[20], 0);
  }
}

// "sub:entry" shows that script and label names match in any case. A missing script keeps MAIN
// loaded and fails. A missing label still loads SUB and counts as success, with pc at 0 and an
// error reported.
INSTANTIATE_TEST_SUITE_P(
    Targets, JumpTableTest,
    ::testing::Values(JumpCase{"SUB", 0, 0, "SUB", "", 0, ""},
                      JumpCase{"sub:entry", 0, 0, "SUB", "ENTRY", 0, ""},
                      JumpCase{"sub:entry", 1, 0, "SUB", "ENTRY", 1, ""},
                      JumpCase{"NOPE", 1, 1, "MAIN", "", 0, "スクリプト(NOPE)がない"},
                      JumpCase{"NOPE:X", 0, 1, "MAIN", "", 0, "スクリプト(NOPE)がない"},
                      JumpCase{"SUB:MISSING", 0, 0, "SUB", "", 0, "ラベル:MISSING"}));

TEST_F(LoaderTest, CallPushesTheReturnPointAndRestoresNothingOnFailure) {
  g_script.slots[0].pc = 9;
  g_interpreter.BlockDepth = 2;
  ASSERT_TRUE(jump_to_script_label("SUB", 1));
  // The return point records the caller's name and pc, and the block depth is stored at index 1,
  // the depth after the push.
  EXPECT_EQ(g_strings.call_stack_names[0], "MAIN");
  EXPECT_EQ(g_script.call_stack.return_pcs[0], 9);
  EXPECT_EQ(g_script.call_stack.block_depths[1], 2);

  // A failed call leaves the depth and S800 as they were.
  EXPECT_FALSE(jump_to_script_label("NOPE", 1));
  EXPECT_EQ(g_script.call_stack.depth, 1);
  EXPECT_EQ(GameState()[800], 1);

  // A failed jump still forgets every return point.
  EXPECT_FALSE(jump_to_script_label("NOPE", 0));
  // A failed plain jump empties the call stack and BlockDepth as well.
  EXPECT_EQ(g_script.call_stack.depth, 0);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
}

TEST_F(LoaderTest, AnEleventhCallIsRefusedAndChangesNothing) {
  // Ten nested calls of MAIN into itself fill the stack exactly, as the next assertion checks.
  for (int level = 1; level <= CALL_STACK_LEVELS; ++level) ASSERT_TRUE(jump_to_script_label("MAIN", 1));
  ASSERT_EQ(g_script.call_stack.depth, 10);
  GameState()[15] = 5;
  g_script.slots[0].pc = 3;
  // The eleventh call is refused before anything is touched, so the slot name, pc and word 15 all
  // keep their values.
  EXPECT_FALSE(jump_to_script_label("SUB", 1));
  EXPECT_EQ(g_script.call_stack.depth, 10);
  EXPECT_EQ(g_strings.script_slot_names[0], "MAIN");
  EXPECT_EQ(g_script.slots[0].pc, 3);
  EXPECT_EQ(GameState()[15], 5);
  EXPECT_FALSE(errors.empty());
}

TEST_F(LoaderTest, LoadScriptFailsWithoutTouchingTheSlot) {
  const int code_size = g_script.slots[0].code_size;
  g_script.slots[0].pc = 5;
  EXPECT_FALSE(load_script("nope", 0));
  EXPECT_TRUE(has_error("スクリプトnopeがない"));
  EXPECT_EQ(g_strings.script_slot_names[0], "MAIN");
  EXPECT_EQ(g_script.slots[0].code_size, code_size);
  EXPECT_EQ(g_script.slots[0].pc, 5);
  // Slot 4 is refused even though SUB exists.
  EXPECT_FALSE(load_script("SUB", 4));
}

TEST_F(LoaderTest, LoadingIntoSlotOneKeepsTheLineBase) {
  g_script.LineBase = 1234;
  // The slot name is stored upper-cased, so "sub" becomes "SUB", and LineBase is left alone.
  ASSERT_TRUE(load_script("sub", 1));
  EXPECT_EQ(g_strings.script_slot_names[1], "SUB");
  EXPECT_EQ(g_script.LineBase, 1234);
}

TEST_F(LoaderTest, JumpToLabelFindsLabelsInAnyCase) {
  EXPECT_TRUE(jump_to_label("here"));
  EXPECT_EQ(g_script.slots[0].pc, label_offset("HERE"));
  g_script.slots[0].pc = 1;
  EXPECT_FALSE(jump_to_label("THERE"));
  EXPECT_EQ(g_script.slots[0].pc, 1);
  EXPECT_TRUE(has_error("ラベル:THERE"));
}

TEST_F(LoaderTest, SeekToLineStopsAtTheFirstRecordOfThatLineOrTheEnd) {
  seek_to_line(0);
  EXPECT_EQ(g_script.slots[0].pc, 0);
  // Line 2 (0-based) is the record after the label "HERE".
  seek_to_line(2);
  EXPECT_EQ(g_script.slots[0].pc, label_offset("HERE"));
  EXPECT_EQ(g_script.ReadCursor, g_script.slots[0].pc);
  // A line past the last record leaves pc at code_size, the end of the script.
  seek_to_line(999);
  EXPECT_EQ(g_script.slots[0].pc, g_script.slots[0].code_size);
}

}  // namespace

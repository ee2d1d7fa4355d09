// The interpreter on compiled snippets: conditions, loops, choice blocks,
// calls and returns, the end of a script and the frame's script turn.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/opcodes.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "script/compiler/line_compiler.h"
#include "script/compiler/script_cache.h"
#include "script/interpreter.h"
#include "script/interpreter_fixture.h"
#include "script/operation_log.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/game_frame.h"
#include "shell/state.h"

namespace {

using script_test::ScriptFixture;
using script_test::Source;

class InterpreterTest : public ScriptFixture {
 protected:
  int V(int n) { return get_variable(n); }
};

struct ConditionCase {
  int v0;
  int expected_v10;
};

class IfElseTest : public InterpreterTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(IfElseTest, RunsOneOfTheTwoBlocks) {
  start({"@IF V0=1", "{", "!V10=1", "}", "@ELSE", "{", "!V10=2", "}", "!V11=1", "@STOP"});
  set_variable(0, GetParam().v0);
  run_turns(5);
  EXPECT_EQ(V(10), GetParam().expected_v10);
  EXPECT_EQ(V(11), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, IfElseTest, ::testing::Values(ConditionCase{1, 1}, ConditionCase{0, 2}));

TEST_F(InterpreterTest, StopEndsSkippingAndTheSkipButtonShowsIt) {
  start({"@STOP"});
  QuickButton& skip_button = g_quick_buttons.buttons[0];
  skip_button.state = QUICK_BUTTON_ACTIVE;
  g_words.SkipFlag = 1;
  run_turns(1);
  EXPECT_EQ(g_words.SkipFlag, 0);
  EXPECT_EQ(skip_button.state, QUICK_BUTTON_NORMAL);
}

TEST_F(InterpreterTest, AFalseIfOverASingleRecordAlsoSkipsTheElsePart) {
  start({"@IF V0=1", "!V10=1", "@ELSE", "{", "!V10=2", "}", "!V11=1", "@STOP"});
  run_turns(5);
  EXPECT_EQ(V(10), 0);
  EXPECT_EQ(V(11), 1);
}

TEST_F(InterpreterTest, LoopsCountAndBreakLeavesTheLoop) {
  start({"@LOOP V1<5", "{", "!V1=V1+1", "}",         // five passes
         "@LOOP V1<0", "{", "!V2=99", "}",           // never entered
         "@LOOP", "{", "!V3=V3+1", "@IF V3=3", "@BREAK", "}", "!V4=1", "@STOP"});
  run_turns(5);
  EXPECT_EQ(V(1), 5);
  EXPECT_EQ(V(2), 0);
  EXPECT_EQ(V(3), 3);
  EXPECT_EQ(V(4), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
}

TEST_F(InterpreterTest, ABareBlockAfterALoopRunsOnce) {
  start({"@LOOP V1<3", "{", "!V1=V1+1", "}", "{", "!V2=V2+1", "}", "!V3=1", "@STOP"});
  run_turns(5);
  EXPECT_EQ(V(1), 3);
  EXPECT_EQ(V(2), 1);
  EXPECT_EQ(V(3), 1);
}

TEST_F(InterpreterTest, BreakOrAnItemInACalledScriptNeverLeavesTheCallersBlocks) {
  add_script("SUB", {"@BREAK", "<stray", "!V3=V3+1", "@RETURN"});
  // The SWITCH leaves the end of a choice block at depth 1 behind.
  start({"@SWITCH", "{", "<(V0=1)x", "}", "@LOOP", "{", "@CALL SUB", "!V1=V1+1", "@IF V1=3", "@BREAK", "}", "!V2=1",
         "@STOP"});
  run_turns(10);
  EXPECT_EQ(V(3), 3);  // the callee's BREAK has no block of its own to leave
  EXPECT_EQ(V(1), 3);
  EXPECT_EQ(V(2), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
  EXPECT_TRUE(has_error("BREAKするブロックがない"));
  EXPECT_TRUE(has_error("選択肢ブロックの外"));
}

TEST_F(InterpreterTest, AChoiceBlockOfACalledScriptLeavesItsBodyAtTheNextItem) {
  add_script("SUB", {"@SWITCH", "{", "<(V0=0)zero", "!V3=1", "<one", "!V3=2", "}", "!V4=1", "@RETURN"});
  start({"{", "@CALL SUB", "}", "!V5=1", "@WHIPPER 0"});  // called from inside a block
  run_turns(10);
  EXPECT_EQ(V(3), 1);
  EXPECT_EQ(V(4), 1);
  EXPECT_EQ(V(5), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

struct SwitchCase {
  int v0;
  bool with_default;
  int expected_v5;
};

class SwitchTest : public InterpreterTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, TakesTheFirstTrueItemOrGoesOnAfterTheBlock) {
  Source lines = {"@SWITCH", "{", "<(V0=1)one", "!V5=1", "<(V0=2)two", "!V5=2"};
  if (GetParam().with_default) lines.insert(lines.end(), {"<other", "!V5=9"});
  lines.insert(lines.end(), {"}", "!V6=1", "@STOP"});
  start(lines);
  set_variable(0, GetParam().v0);
  run_turns(5);
  EXPECT_EQ(V(5), GetParam().expected_v5);
  EXPECT_EQ(V(6), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, SwitchTest,
                         ::testing::Values(SwitchCase{1, true, 1}, SwitchCase{2, true, 2}, SwitchCase{7, true, 9},
                                           SwitchCase{7, false, 0}));

const Source SELECT_BLOCK = {"@SELECT V7", "{", "<first", "!V5=1", "<second", "!V5=2", "<(V0=1)hidden", "!V5=4",
                             "<cancel", "!V5=3", "}", "!V6=1", "@WHIPPER 0"};

TEST_F(InterpreterTest, SelectListsTheShownItemsAndKeepsTheCancelItemApart) {
  start(SELECT_BLOCK);
  EXPECT_EQ(run_turn(), 1);
  const int depth = g_interpreter.BlockDepth;
  ASSERT_EQ(depth, 1);
  EXPECT_EQ(g_words.GameMode, GAME_TEXT_CHOICE);
  EXPECT_EQ(g_choices.ChoiceCounts[depth], 2);
  EXPECT_EQ(g_strings.choice_texts[depth * CHOICE_ITEM_LIMIT + 0], "first");
  EXPECT_EQ(g_strings.choice_texts[depth * CHOICE_ITEM_LIMIT + 1], "second");
  EXPECT_NE(g_choices.ChoiceCancelTarget, 0);
  EXPECT_EQ(g_choices.ChoiceItemShown[2], 0);
  EXPECT_EQ(g_choices.ChoiceItemShown[3], 0);
  EXPECT_FALSE(pick_choice_item(2));
}

TEST_F(InterpreterTest, AShorterBlockKeepsNoShownFlagOfALongerOne) {
  start({"@SELECT", "{", "<a", "!V1=1", "<b", "!V1=2", "<c", "!V1=3", "<d", "!V1=4", "}", "@SELECT", "{", "<x",
         "!V2=1", "<y", "!V2=2", "}", "@WHIPPER 0"});
  run_turn();
  EXPECT_EQ(g_choices.ChoiceItemShown[3], 1);
  ASSERT_TRUE(pick_choice_item(0));
  end_transition();
  run_turns(3);
  ASSERT_EQ(g_words.GameMode, GAME_TEXT_CHOICE);
  EXPECT_EQ((std::vector<int>(g_choices.ChoiceItemShown.begin(), g_choices.ChoiceItemShown.begin() + 4)),
            (std::vector<int>{1, 1, 0, 0}));
}

constexpr int NO_PICK = -2;
constexpr int CANCEL = -1;

struct SelectCase {
  const char* name;
  int v7;    // the SELECT variable
  int pick;  // the player's pick once the choice is open
  int expected_v5;
  bool error;
};

class SelectTest : public InterpreterTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, RunsTheChosenBodyThenGoesOnAfterTheBlock) {
  const SelectCase& c = GetParam();
  start(SELECT_BLOCK);
  set_variable(7, c.v7);
  run_turn();
  end_transition();  // the choice's opening transition, which frames would end
  if (c.pick == CANCEL) {
    ASSERT_TRUE(pick_choice_cancel());
  } else if (c.pick != NO_PICK) {
    ASSERT_TRUE(pick_choice_item(c.pick));
  }
  run_turns(5);
  EXPECT_EQ(V(5), c.expected_v5);
  EXPECT_EQ(V(6), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
  EXPECT_EQ(!errors.empty(), c.error) << ::testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(Picks, SelectTest,
                         ::testing::Values(SelectCase{"PickedSecond", 0, 1, 2, false},
                                           SelectCase{"RightClickTakesCancel", 0, CANCEL, 3, false},
                                           SelectCase{"VariableChoosesWithoutOpening", 2, NO_PICK, 2, false},
                                           SelectCase{"VariableOutOfRangeSkipsTheBlock", 9, NO_PICK, 0, true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A text choice whose items are all hidden would wait for ever: it does not
// open (no auto save, no transition) and the script goes on after the
// block. With a cancel item it still opens, as a right click can leave it.
TEST_F(InterpreterTest, ATextChoiceWithNothingListedIsPassedOver) {
  const struct {
    const char* name;
    Source source;
    bool opens;
  } cases[] = {
      {"all hidden", {"@SELECT", "{", "<(V0=1)a", "!V5=1", "<(V0=2)b", "!V5=2", "}", "!V6=1", "@WHIPPER 0"}, false},
      {"cancel only", {"@SELECT", "{", "<(V0=1)a", "!V5=1", "<cancel", "!V5=3", "}", "!V6=1", "@WHIPPER 0"}, true},
  };
  for (const auto& c : cases) {
    g_banks.V.fill(0);
    g_interpreter.BlockDepth = 0;
    start(c.source);
    std::vector<std::string> log;
    set_operation_log(&log);
    run_turns(3);
    set_operation_log(nullptr);
    const bool opened = std::find(log.begin(), log.end(), "start_text_choice()") != log.end();
    EXPECT_EQ(opened, c.opens) << c.name;
    EXPECT_EQ(g_words.GameMode, c.opens ? GAME_TEXT_CHOICE : GAME_PLAY) << c.name;
    EXPECT_EQ(V(6), c.opens ? 0 : 1) << c.name;
    EXPECT_EQ(g_interpreter.BlockDepth, c.opens ? 1 : 0) << c.name;
    EXPECT_EQ(V(5), 0) << c.name;
  }
}

// A choice header whose items stand without braces is a compile error, but
// its record is still written: a block with no items that ends at its first
// item. Such a record, or an empty block, is passed over with the block depth
// as it was, and no item record can send the script to itself.
TEST_F(InterpreterTest, AChoiceBlockWithoutItemsIsPassedOverAtItsDepth) {
  const struct {
    const char* name;
    Source source;
  } cases[] = {
      {"switch without braces", {"@SWITCH", "<a", "!V1=V1+1", "<b", "!V2=V2+1", "!V3=1", "@WHIPPER 0"}},
      {"select without braces", {"@SELECT", "<a", "!V1=V1+1", "<b", "!V2=V2+1", "!V3=1", "@WHIPPER 0"}},
      {"empty switch", {"@SWITCH", "{", "}", "!V3=1", "@WHIPPER 0"}},
      {"empty select on a variable", {"@SELECT V5", "{", "}", "!V3=1", "@WHIPPER 0"}},
      {"empty click map", {"@CLICKMAP MAP", "{", "}", "!V3=1", "@WHIPPER 0"}},
  };
  for (const auto& c : cases) {
    g_banks.V.fill(0);
    g_interpreter.BlockDepth = 0;
    compiler::compile_script_lines("MAIN", c.source);
    add_record("MAIN", compiler::build_script_record());
    mount();
    ASSERT_TRUE(load_script("MAIN", 0));
    g_words.GameMode = GAME_PLAY;
    run_turns(20);
    EXPECT_EQ(V(3), 1) << c.name;
    EXPECT_EQ(g_interpreter.BlockDepth, 0) << c.name;
    EXPECT_EQ(g_words.GameMode, GAME_PLAY) << c.name;
  }
}

// Whatever record a SWITCH header names as its block's end, and whether it
// lists its items or none, the script gets past the block: no record sends
// the cursor back to itself.
TEST_F(InterpreterTest, NoChoiceBlockEndHoldsTheScriptOnARecord) {
  const Source source = {"@SWITCH", "{", "<(V9=1)a", "!V1=V1+1", "<b", "!V2=V2+1", "@BREAK", "}", "!V3=1",
                         "@WHIPPER 0"};
  compiler::compile_script_lines("MAIN", source);
  const std::vector<uint8_t> record = compiler::build_script_record();
  add_record("MAIN", record);
  mount();
  ASSERT_TRUE(load_script("MAIN", 0));
  const std::vector<uint8_t> code(g_script.slots[0].code.begin(),
                                  g_script.slots[0].code.begin() + g_script.slots[0].code_size);
  // The header: line, length, opcode, count, the item offsets, the end offset.
  ASSERT_EQ(code[3], OP_SWITCH);
  for (const int items : {2, 0}) {
    for (int end = 0; end + 3 <= static_cast<int>(code.size()); end += 3 + code[end + 2]) {
      SCOPED_TRACE(testing::Message() << items << " items, end " << end);
      ScriptSlot& slot = g_script.slots[0];
      std::copy(code.begin(), code.end(), slot.code.begin());
      slot.code[4] = static_cast<uint8_t>(items);
      const int end_at = 5 + 2 * items;
      slot.code[end_at] = static_cast<uint8_t>(end & 0xFF);
      slot.code[end_at + 1] = static_cast<uint8_t>(end >> 8);
      slot.pc = 0;
      g_banks.V.fill(0);
      g_interpreter.BlockDepth = 0;
      g_interpreter.ConditionSkip = 0;
      g_words.GameMode = GAME_PLAY;
      run_turns(20);
      EXPECT_EQ(V(3), 1);
    }
  }
}

// A load restores the choice table as the save holds it: whatever record a
// damaged save names as the open block's end, a BREAK in the item's body
// never sends the script back into that body, and the story goes on.
TEST_F(InterpreterTest, NoSavedChoiceBlockEndHoldsABreakOnARecord) {
  start({"@SELECT", "{", "<a", "!V1=V1+1", "@BREAK", "<b", "!V2=1", "}", "!V3=1", "@WHIPPER 0"});
  const ScriptSlot& slot = g_script.slots[0];
  const std::vector<uint8_t> code(slot.code.begin(), slot.code.begin() + slot.code_size);
  for (int end = 0; end + 3 <= static_cast<int>(code.size()); end += 3 + code[end + 2]) {
    SCOPED_TRACE(testing::Message() << "end " << end);
    g_script.slots[0].pc = 0;
    g_banks.V.fill(0);
    g_interpreter.BlockDepth = 0;
    g_words.GameMode = GAME_PLAY;
    end_transition();  // what an earlier round left running
    run_turn();
    end_transition();
    ASSERT_EQ(g_words.GameMode, GAME_TEXT_CHOICE);
    g_choices.ChoiceBlockEnds[g_interpreter.BlockDepth] = end;
    ASSERT_TRUE(pick_choice_item(0));
    run_turns(20);
    EXPECT_EQ(V(1), 1);
    EXPECT_EQ(V(3), 1);
  }
}

TEST_F(InterpreterTest, AChoiceBlockWithADamagedItemIsPassedOverWhole) {
  start(SELECT_BLOCK);
  set_variable(7, 1);
  // The header's first item offset (after line, length, opcode, variable and
  // count) names the header itself instead of an item record.
  g_script.slots[0].code[7] = 0;
  g_script.slots[0].code[8] = 0;
  run_turns(5);
  EXPECT_EQ(V(5), 0);
  EXPECT_EQ(V(6), 1);
  EXPECT_EQ(g_interpreter.BlockDepth, 0);
  EXPECT_TRUE(has_error("選択肢がおかしい"));
}

TEST_F(InterpreterTest, AnItemOutsideAnyChoiceBlockIsPassedOver) {
  start({"!V1=V1+1", "<stray", "!V2=1", "@STOP"});
  run_turns(5);
  EXPECT_EQ(V(1), 1);  // the script does not start over
  EXPECT_EQ(V(2), 1);
  EXPECT_TRUE(has_error("選択肢ブロックの外"));
}

TEST_F(InterpreterTest, ACallReturnsToTheInstructionAfterIt) {
  add_script("SUB", {"!V2=V1", ":ENTRY", "!V3=1", "@RETURN"});
  start({"!V1=4", "@CALL sub:entry", "!V4=V3", "@STOP"});
  run_turns(5);
  EXPECT_EQ(V(2), 0);
  EXPECT_EQ(V(3), 1);
  EXPECT_EQ(V(4), 1);
  EXPECT_EQ(g_script.call_stack.depth, 0);
  EXPECT_EQ(g_strings.script_slot_names[0], "MAIN");
}

TEST_F(InterpreterTest, AReturnToAScriptThatIsGoneStopsTheStory) {
  // The caller resumes at offset 6, which in SUB is the record of "!V2=1".
  add_script("SUB", {"@MUSIC 1", "!V2=1", ":ENTRY", "!V1=1", "@SLEEP 10", "@RETURN"});
  start({"@CALL SUB:ENTRY", "!V5=1", "@STOP"});
  run_turn();
  ASSERT_EQ(g_strings.script_slot_names[0], "SUB");
  ASSERT_EQ(g_script.call_stack.return_pcs[0], 6);
  // A caller's name the archives do not hold, as a save of another version
  // of the game could bring.
  g_strings.call_stack_names[0] = "GONE";
  run_turns(5);
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(V(2), 0);  // nothing of the callee runs from the caller's offset
  EXPECT_EQ(V(5), 0);
  EXPECT_EQ(g_words.GameMode, GAME_STOPPED);
  EXPECT_EQ(g_script.call_stack.depth, 0);
  EXPECT_TRUE(has_error("リターン先のスクリプトがない"));
}

TEST_F(InterpreterTest, EndWithoutACallerStopsTheStory) {
  start({"!V1=1", "@END", "!V1=2"});
  run_turns(5);
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(g_words.GameMode, GAME_STOPPED);
  EXPECT_TRUE(has_error("ネストエラーでリターンできない"));
}

TEST_F(InterpreterTest, RunningPastTheCodeActsAsEnd) {
  add_script("SUB", {"@STOP", "!V1=1", "!V1=2"});
  start({"@CALL SUB", "!V2=1", "@STOP"});
  run_turn();
  // Cut the callee's code after "!V1=1": the rest is never run.
  ScriptSlot& slot = g_script.slots[0];
  const int second_record = 3 + slot.code[2];
  slot.code_size = second_record + 3 + slot.code[second_record + 2];
  run_turns(5);
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(V(2), 1);
  EXPECT_EQ(g_script.call_stack.depth, 0);
}

TEST_F(InterpreterTest, AMalformedRecordIsPassedOver) {
  start({"!V1=1", "!V2=1", "@STOP"});
  // The first record claims one operand byte too few for its expression.
  g_script.slots[0].code[2] -= 1;
  run_turns(5);
  EXPECT_FALSE(errors.empty());
}

TEST_F(InterpreterTest, CommentThenTextRunInOneChainAndEndTheTurn) {
  start({"; a comment", "Hello", "!V1=1"});
  EXPECT_EQ(run_turn(), 1);
  // The line is handed over and starts typing at once.
  EXPECT_EQ(g_text.PageLines, std::vector<std::string>{"Hello"});
  EXPECT_EQ(V(1), 0);
}

TEST_F(InterpreterTest, UnknownOpcodesArePassedOverWhole) {
  start({"@SPECIAL 7", "@XFADE ", "!V1=1", "@STOP"});
  run_turns(2);
  EXPECT_EQ(V(1), 1);
}

TEST_F(InterpreterTest, RandomCodeIsRunWithoutLeavingTheSlot) {
  start({"@STOP"});
  ScriptSlot& slot = g_script.slots[0];
  uint32_t seed = 12345;
  const auto next_random = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  for (int round = 0; round < 20; ++round) {
    slot.code_size = 200 + 97 * round;
    for (int i = 0; i < slot.code_size; ++i) slot.code[i] = static_cast<uint8_t>(next_random());
    slot.strings = {"A", "MAIN"};
    slot.pc = 0;
    g_script.call_stack.depth = 0;
    for (int step = 0; step < 2000; ++step) {
      g_words.GameMode = GAME_PLAY;
      g_words.BlockingEffect = 0;
      g_words.TextState = 0;
      script_step(0);
      ASSERT_GE(slot.pc, 0) << "round " << round << ", step " << step;
      ASSERT_LE(slot.pc, slot.code_size) << "round " << round << ", step " << step;
      // A jump may have loaded the real script: keep running the random one.
      if (g_strings.script_slot_names[0] != "MAIN" || slot.code_size == 0) break;
    }
  }
}

class FrameTurnTest : public InterpreterTest {
 protected:
  void SetUp() override {
    kit::set_headless(true);
    quiet_frame_hooks();
  }
  static void quiet_frame_hooks() {
    g_frame_hooks.poll_input = [] { return false; };
    g_frame_hooks.compose_frame = [] {};
  }
  // A fresh engine running these lines, for one case of a table.
  void restart(const Source& lines) {
    reset_engine_state();
    allocate_script_slots();
    quiet_frame_hooks();
    start(lines);
  }
  void run_frame() {
    g_system.frame_start_ms = kit::GetNowCount();
    run_game_frame();
  }
  // The code offset of the first record compiled from that source line of
  // slot 0's script.
  static int record_offset_of_line(int line) {
    const ScriptSlot& slot = g_script.slots[0];
    for (int at = 0; at + 3 <= slot.code_size; at += 3 + slot.code[at + 2]) {
      if (slot.code[at] + slot.code[at + 1] * 256 == line) return at;
    }
    ADD_FAILURE() << "no record of line " << line;
    return slot.code_size;
  }
};

TEST_F(FrameTurnTest, AnEndlessLoopRunsFrameAfterFrameWithinTheBudget) {
  start({"@LOOP", "{", "!V1=V1+1", "}"});
  run_frame();
  const int after_one = V(1);
  EXPECT_GT(after_one, 0);
  run_frame();
  EXPECT_GT(V(1), after_one);
}

TEST_F(FrameTurnTest, AReRunChainStopsAtAWait) {
  start({"@CHAR 0,A,0,0", "@SLEEP 100", "!V1=1", "@STOP"});
  run_frame();
  EXPECT_EQ(g_words.TimedWaitMs, 100);
  EXPECT_EQ(V(1), 0);
}

TEST_F(FrameTurnTest, AReRunChainStopsAtAChoice) {
  Source lines = {"@CHAR 0,A,0,0"};
  lines.insert(lines.end(), SELECT_BLOCK.begin(), SELECT_BLOCK.end());
  start(lines);
  run_frame();
  EXPECT_EQ(g_interpreter.BlockDepth, 1);
  EXPECT_EQ(V(6), 0);
}

// A re-run chain that ends on a step asking to stop leaves no re-run flag
// behind: whatever came before a wait, the instruction after it never runs in
// the frame in which the wait began, and a choice opens at depth 1.
TEST_F(FrameTurnTest, NothingRunsPastAWaitReachedThroughAReRunChain) {
  const struct {
    const char* what;
    Source lines;
    bool skip;
  } prefixes[] = {
      {"two comments", {"; one", "; two"}, false},
      {"a re-run command then a comment", {"@CHAR 0,A,0,0", "; c"}, false},
      {"skip mode", {"@CHAR 0,A,0,0", "Skipped.\\"}, true},
  };
  const Source waits[] = {{"@SLEEP 2000"}, {"@CLICK"}, {"="}, {"\\"}, {"@UNTIL"},
                          {"@SELECT", "{", "<a", "!V1=1", "<b", "!V1=1", "}"}};
  for (const auto& prefix : prefixes) {
    for (const Source& wait : waits) {
      const std::string what = std::string(prefix.what) + " before " + wait[0];
      Source lines = prefix.lines;
      lines.insert(lines.end(), wait.begin(), wait.end());
      lines.insert(lines.end(), {"!V1=1", "@STOP"});
      restart(lines);
      g_words.SkipFlag = prefix.skip ? 1 : 0;
      const int wait_at = record_offset_of_line(static_cast<int>(prefix.lines.size()));
      int frames = 0;
      while (g_script.slots[0].pc <= wait_at && frames++ < 5) run_frame();
      ASSERT_GT(g_script.slots[0].pc, wait_at) << what << ": the wait never ran";
      EXPECT_EQ(V(1), 0) << what;
      if (wait[0] == "@SELECT") {
        EXPECT_EQ(g_words.GameMode, GAME_TEXT_CHOICE) << what;
        EXPECT_EQ(g_interpreter.BlockDepth, 1) << what;
      }
    }
  }
}

}  // namespace

#include "present/choices.h"
#include "present/glyph_atlas.h"
#include "present/message_window.h"
#include "present/quick_buttons.h"
#include "present/small_text.h"
#include "present/text_engine.h"
#include "screens/gallery.h"
#include "script/interpreter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/sjis.h"
#include "present/graph_restore.h"
#include "screens/credit_roll.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/error_sink.h"
#include "script/expression.h"
#include "script/instruction_decoder.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/game_frame.h"
#include "shell/return_to_play.h"
#include "shell/state.h"

InterpreterWords g_interpreter;
ChoiceBlockTable g_choices;

namespace {

void reset_interpreter_words() {
  g_interpreter = InterpreterWords{};
  g_choices = ChoiceBlockTable{};
}

const bool interpreter_words_registered = register_state_reset(reset_interpreter_words);

bool depth_has_table_entry(int depth) { return depth >= 0 && depth < BLOCK_DEPTH_LIMIT; }

std::string& choice_text(int depth, int listed) {
  return g_strings.choice_texts[depth * CHOICE_ITEM_LIMIT + listed];
}

// Evaluates the expression that starts at `offset` of slot 0's code.
bool evaluate_at(int32_t offset, int mode) {
  const int32_t cursor = g_script.ReadCursor;
  g_script.ReadCursor = offset;
  const bool result = evaluate_expression(mode, 0);
  g_script.ReadCursor = cursor;
  return result;
}

void stop_story(std::string_view utf8_message) {
  report_script_problem(utf8_message);
  g_words.GameMode = GAME_STOPPED;
}

// --- Text and waits -------------------------------------------------------

StepFlow run_text(const DecodedInstruction& ins, ScriptSlot& slot) {
  const std::string text = substitute_names(slot_string(slot, ins[0]));
  slot.pc = ins.next;
  if (g_words.GameMode == GAME_CREDIT_ROLL) {
    RUN_OPERATION(add_credit_line, text);
    return StepFlow::hold;
  }
  g_strings.PendingLine = text;
  GameState()[RUNNING_PC] = ins.next;
  g_text.TextColour = static_cast<uint32_t>(check_line_read(0));
  if (g_words.SkipFlag) g_words.ScriptRerunFlag = 1;
  text_display_step();
  return StepFlow::hold;
}

StepFlow run_page_wait() {
  if (g_config.text_flow_mode != 0) auto_wait_frames(g_text.PageByteCount);
  g_text.PageByteCount = 0;
  g_words.TextState = 1;
  return StepFlow::end;
}

StepFlow run_click_wait() {
  start_click_wait();
  g_text.PageByteCount = 0;
  return StepFlow::end;
}

StepFlow run_speaker(const std::string& shown, const std::string& history) {
  RUN_OPERATION(draw_speaker_name, shown, check_line_read(0));
  g_strings.HistorySpeaker = history;
  return StepFlow::go;
}

// --- Blocks ---------------------------------------------------------------

StepFlow run_block_open(const DecodedInstruction& ins) {
  if (g_interpreter.ConditionSkip == 1) {
    g_script.ReadCursor = ins[1];
    g_interpreter.ConditionSkip = 2;
    return StepFlow::go;
  }
  g_interpreter.BlockDepth += 1;
  const int depth = g_interpreter.BlockDepth;
  if (depth_has_table_entry(depth)) {
    const bool loop = ins[0] == BLOCK_LOOP;
    g_interpreter.open_block_kinds[depth] = loop ? OPEN_BLOCK_LOOP : OPEN_BLOCK_PLAIN;
    if (loop) g_interpreter.loop_exits[depth] = ins[1];
  }
  return StepFlow::go;
}

StepFlow run_block_close(const DecodedInstruction& ins) {
  if (g_interpreter.BlockDepth <= 0) stop_story("ブロックネストエラー。停止します。");
  g_interpreter.BlockDepth -= 1;
  GameState()[BLOCK_DEPTH] = g_interpreter.BlockDepth;
  if (ins[0] == BLOCK_LOOP) g_script.ReadCursor = ins[1];
  return StepFlow::go;
}

// The caller's block depth, where the call stack keeps one.
int32_t caller_block_depth(int32_t fallback) {
  const int32_t depth = g_script.call_stack.depth;
  return depth < CALL_STACK_LEVELS ? g_script.call_stack.block_depths[depth] : fallback;
}

// The depth above which the running script's own blocks lie: a called
// script's blocks count on from its caller's, whose blocks lie in another
// script's code. The tenth level keeps no caller depth and counts from 0.
int32_t own_blocks_floor() { return g_script.call_stack.depth > 0 ? caller_block_depth(0) : 0; }

// The record after the one at `offset` when that one closes a block, as a
// choice block's end must: an end at an item record would send the script
// back to that item at every step.
std::optional<int32_t> after_block_close(const ScriptSlot& slot, int32_t offset) {
  DecodedInstruction close;
  if (decode_instruction(slot, offset, close) != DecodeResult::ok || close.opcode != OP_BLOCK_CLOSE) return std::nullopt;
  return close.next;
}

bool holds_block_close(const ScriptSlot& slot, int32_t offset) { return after_block_close(slot, offset).has_value(); }

// True when the running script has a choice block open at this depth, as
// far as the choice table knows.
bool choice_block_open_at(int depth) {
  return depth > own_blocks_floor() && depth_has_table_entry(depth) && g_choices.ChoiceBlockEnds[depth] != 0 &&
         holds_block_close(g_script.slots[0], g_choices.ChoiceBlockEnds[depth]);
}

// Leaves the body of the choice item being run: on to the block's closing
// record at the current depth. Where the script opened no choice block at
// this depth (an item line outside one), there is no end to go to, and the
// record is passed over rather than sending the script somewhere stray.
StepFlow leave_choice_body() {
  const int depth = g_interpreter.BlockDepth;
  if (!choice_block_open_at(depth)) {
    report_script_problem("選択肢ブロックの外の選択肢");
    return StepFlow::go;
  }
  g_script.ReadCursor = g_choices.ChoiceBlockEnds[depth];
  return StepFlow::go;
}

// BREAK leaves the innermost loop or choice block of the running script
// around it.
StepFlow run_break() {
  const int32_t floor = own_blocks_floor();
  for (int depth = std::min(g_interpreter.BlockDepth, BLOCK_DEPTH_LIMIT - 1); depth > floor; --depth) {
    const int32_t kind = g_interpreter.open_block_kinds[depth];
    if (kind == OPEN_BLOCK_LOOP) {
      g_interpreter.BlockDepth = depth - 1;
      GameState()[BLOCK_DEPTH] = g_interpreter.BlockDepth;
      g_script.ReadCursor = g_interpreter.loop_exits[depth];
      return StepFlow::go;
    }
    if (kind == OPEN_BLOCK_CHOICE) {
      // A loaded game's end is the save's word: one that closes no block
      // leaves nothing to break to.
      if (!choice_block_open_at(depth)) break;
      g_interpreter.BlockDepth = depth;
      g_script.ReadCursor = g_choices.ChoiceBlockEnds[depth];
      return StepFlow::go;
    }
  }
  // Without a block known to this run (after loading a save, say), the end
  // of the choice block at the current depth, as the saves keep it.
  if (choice_block_open_at(g_interpreter.BlockDepth)) return leave_choice_body();
  report_script_problem("BREAKするブロックがない");
  return StepFlow::go;
}

// --- Jumps, calls and returns -----------------------------------------------

bool recollection_running() { return GameState()[PLAY_STATE] == PLAY_RECOLLECTION; }

StepFlow run_jump(const DecodedInstruction& ins, ScriptSlot& slot) {
  const std::string target = slot_string(slot, ins[1]);
  if (ins[0] == 0) {
    RUN_OPERATION(reset_scene_resources, 0);
    RUN_OPERATION(restore_graphics, 1);
  }
  if (recollection_running()) {
    RUN_OPERATION(return_to_gallery);
    return StepFlow::hold;
  }
  if (jump_to_script_label(target, 0)) g_script.ReadCursor = g_script.slots[0].pc;
  return StepFlow::go;
}

StepFlow run_call(const DecodedInstruction& ins, ScriptSlot& slot) {
  const std::string target = slot_string(slot, ins[0]);
  slot.pc = g_script.ReadCursor;
  if (jump_to_script_label(target, 1)) g_script.ReadCursor = g_script.slots[0].pc;
  return StepFlow::go;
}

StepFlow run_go(const DecodedInstruction& ins, ScriptSlot& slot) {
  const std::string& label = slot_string(slot, ins[0]);
  const int index = find_label(0, label);
  if (index < 0) {
    report_script_problem("ラベル:", label);
    return StepFlow::go;
  }
  g_script.ReadCursor = slot.label_offsets[index];
  g_interpreter.BlockDepth = caller_block_depth(g_interpreter.BlockDepth);
  return StepFlow::go;
}

StepFlow run_return() {
  CallStack& stack = g_script.call_stack;
  if (stack.depth == 1 && recollection_running()) {
    RUN_OPERATION(return_to_gallery);
    return StepFlow::hold;
  }
  g_strings.ThumbnailPictureName.clear();
  if (stack.depth <= 0) {
    stop_story("ネストエラーでリターンできない");
    return StepFlow::go;
  }
  g_interpreter.BlockDepth = caller_block_depth(g_interpreter.BlockDepth);
  stack.depth -= 1;
  const int32_t return_pc = stack.return_pcs[stack.depth];
  if (!load_script(g_strings.call_stack_names[stack.depth], 0)) {
    // The caller's offset means nothing in the script still loaded: the
    // story stops rather than run that script from a stray offset.
    stop_story("リターン先のスクリプトがない");
    return StepFlow::hold;
  }
  debug_show_script();
  g_script.slots[0].pc = return_pc;
  return StepFlow::hold;
}

// --- Choice blocks ----------------------------------------------------------

struct ChoiceItem {
  std::string text;
  int32_t target = 0;        // the record after the item's own
  int32_t condition_at = 0;  // code offset of its condition
  bool has_condition = false;

  bool shown() const { return !has_condition || evaluate_at(condition_at, 1); }
};

// Reads the item record at `offset`: its text, its condition and the offset
// after it. False when the offset holds no item record.
bool read_choice_item(ScriptSlot& slot, int32_t offset, ChoiceItem& item) {
  DecodedInstruction record;
  if (decode_instruction(slot, offset, record) != DecodeResult::ok || record.opcode != OP_CHOICE_ITEM) return false;
  item.text = slot_string(slot, record[0]);
  item.condition_at = record[1];
  item.target = record.next;
  item.has_condition = slot.code[item.condition_at] != expr::END;
  return true;
}

// A refused block is passed over: the script goes on at `after_block`, the
// record after the block's closing record.
StepFlow refuse_choice_block(ScriptSlot& slot, int32_t after_block, std::string_view utf8_message) {
  report_script_problem(utf8_message);
  slot.pc = after_block;
  return StepFlow::jumped;
}

StepFlow run_choice_block(const DecodedInstruction& ins, ScriptSlot& slot) {
  // SWITCH has no first operand; SELECT has a variable, CLICKMAP a name.
  const int first = ins.opcode == OP_SWITCH ? 0 : 1;
  const int n = ins[first];
  const int32_t end_offset = ins[first + 1 + n];
  // The compiler ends every block at its closing record, after the header.
  const std::optional<int32_t> after_block =
      end_offset > ins.start ? after_block_close(slot, end_offset) : std::nullopt;
  if (!after_block) {
    report_script_problem("選択肢ブロックの終わりがない");
    slot.pc = ins.next;
    return StepFlow::jumped;
  }
  // A block with no items has nothing to offer: passed over whole, with the
  // block depth as it was.
  if (n == 0) {
    slot.pc = *after_block;
    return StepFlow::jumped;
  }
  const int depth = g_interpreter.BlockDepth + 1;
  if (!depth_has_table_entry(depth)) return refuse_choice_block(slot, *after_block, "ブロックネストが10段を超えた");
  if (n > CHOICE_ITEM_LIMIT) return refuse_choice_block(slot, *after_block, "選択肢が多すぎる");
  int32_t value = 0;
  if (ins.opcode == OP_SELECT && ins[0] != VARIABLE_NONE) value = get_variable_or_random(ins[0]);
  if (value < 0 || value > n) return refuse_choice_block(slot, *after_block, "選択肢の番号が範囲外");
  // Every item is read before anything changes, so a damaged one leaves the
  // whole block unopened.
  std::array<ChoiceItem, CHOICE_ITEM_LIMIT> items;
  for (int i = 0; i < n; ++i) {
    if (!read_choice_item(slot, ins[first + 1 + i], items[i]))
      return refuse_choice_block(slot, *after_block, "選択肢がおかしい");
  }

  if (g_text.SpeakerState == 2) {
    g_text.SpeakerState = 0;
    g_strings.SpeakerName.clear();
  }
  g_choices.ChoiceCancelTarget = 0;
  g_interpreter.BlockDepth = depth;
  g_interpreter.open_block_kinds[depth] = OPEN_BLOCK_CHOICE;
  GameState()[BLOCK_DEPTH] = depth;

  // A longer earlier block's flags must not count for this one's click map.
  g_choices.ChoiceItemShown.fill(0);
  int listed = 0;
  int switch_choice = n;
  for (int i = 0; i < n; ++i) {
    const ChoiceItem& item = items[i];
    const bool shown = item.shown();
    g_choices.ChoiceItemShown[i] = shown ? 1 : 0;
    if (!shown) continue;
    choice_text(depth, listed) = item.text;
    g_choices.ChoiceTargets[depth][listed] = item.target;
    if (ins.opcode == OP_SWITCH && item.has_condition && switch_choice == n) switch_choice = i;
    listed += 1;
    if (platform::sjis_upper(item.text) == "CANCEL") {
      g_choices.ChoiceItemShown[i] = 0;
      g_choices.ChoiceCancelTarget = item.target;
      listed -= 1;
    }
  }
  g_choices.ChoiceBlockEnds[depth] = end_offset;

  if (ins.opcode == OP_SWITCH) {
    slot.pc = switch_choice < n ? items[switch_choice].target : end_offset;
    return StepFlow::jumped;
  }
  if (value != 0) {
    slot.pc = items[value - 1].target;
    return StepFlow::jumped;
  }
  g_choices.ChoiceCounts[depth] = listed;
  // A text choice with nothing listed and no cancel could never be left:
  // the block is passed over without opening.
  if (ins.opcode == OP_SELECT && listed == 0 && g_choices.ChoiceCancelTarget == 0) {
    slot.pc = end_offset;
    return StepFlow::jumped;
  }
  slot.pc = ins.next;
  if (ins.opcode == OP_SELECT) {
    RUN_OPERATION(start_text_choice);
  } else {
    RUN_OPERATION(start_map_choice, slot_string(slot, ins[0]));
  }
  return StepFlow::hold;
}

StepFlow run_flow_instruction(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    case OP_TEXT:
      return run_text(ins, slot);
    case OP_COMMENT:
      g_words.ScriptRerunFlag = 1;
      return StepFlow::end;
    case OP_EMPTY_LINE:
      if (g_words.GameMode == GAME_CREDIT_ROLL) RUN_OPERATION(add_credit_line, "");
      return StepFlow::go;
    case OP_PAGE_WAIT:
      return run_page_wait();
    case OP_CLICK_WAIT:
      return run_click_wait();
    case OP_CALC:
      evaluate_at(ins[0], 0);
      return StepFlow::go;
    case OP_BLOCK_OPEN:
      return run_block_open(ins);
    case OP_BLOCK_CLOSE:
      return run_block_close(ins);
    case OP_CHOICE_ITEM:
      return leave_choice_body();
    case OP_SPEAKER_NAME: {
      const int n = ins[0];
      if (n > 3) {
        report_script_problem("名前番号範囲外");
        return StepFlow::go;
      }
      return run_speaker(g_strings.names[n], g_strings.names[n]);
    }
    case OP_SPEAKER: {
      const std::string& name = slot_string(slot, ins[0]);
      return run_speaker(substitute_names(name), name);
    }
    case OP_JMP:
      return run_jump(ins, slot);
    case OP_CALL:
      return run_call(ins, slot);
    case OP_GO:
      return run_go(ins, slot);
    case OP_IF:
    case OP_LOOP:
      g_interpreter.ConditionSkip = evaluate_at(ins[0], 1) ? 0 : 1;
      return StepFlow::go;
    case OP_ELSE:
      g_interpreter.ConditionSkip = g_interpreter.ConditionSkip == 2 ? 0 : 1;
      return StepFlow::go;
    case OP_END:
      return run_return();
    case OP_STOP:
      set_skip_flag(0);
      return StepFlow::end;
    case OP_SELECT:
    case OP_CLICKMAP:
    case OP_SWITCH:
      return run_choice_block(ins, slot);
    case OP_BREAK:
      return run_break();
    default:
      return run_command(ins, slot);
  }
}

// Effects the script waits for before its next instruction, by S12.
bool waiting_for_effect() {
  const int32_t policy = GameState()[EFFECT_WAIT_POLICY];
  if (policy == WAIT_FOR_ANY_EFFECT) return g_words.BlockingEffect != 0;
  // Policy 1 waits for the effects a script starts itself, not for the
  // transition that laying out the characters starts.
  if (policy == WAIT_FOR_OWN_EFFECTS) return g_words.BlockingEffect == 1 || g_words.BlockingEffect == 2;
  return false;
}

int finish_step(StepFlow flow, ScriptSlot& slot) {
  switch (flow) {
    case StepFlow::go:
      slot.pc = g_script.ReadCursor;
      return GameState()[STEP_MODE] != 0 ? 1 : 0;
    case StepFlow::end:
      slot.pc = g_script.ReadCursor;
      return 1;
    case StepFlow::jumped:
      return 0;
    case StepFlow::hold:
      break;
  }
  return 1;
}

}  // namespace

int script_step(int slot_number) {
  if (slot_number < 0 || slot_number >= SCRIPT_SLOT_COUNT) return 1;
  if (g_text.TypingState != 0) return 1;
  if (waiting_for_effect()) return 1;
  if (g_window_fade.frames_left != 0) return 1;

  ScriptSlot& slot = g_script.slots[slot_number];
  g_script.ReadCursor = slot.pc;
  GameState()[RUNNING_PC] = slot.pc;
  DecodedInstruction ins;
  const DecodeResult decoded = decode_instruction(slot, slot.pc, ins);
  if (decoded == DecodeResult::past_end) {
    // Running off the end of the code acts as END, and ends the run.
    finish_step(run_return(), slot);
    return 1;
  }
  slot.current_line = map_script_line(ins.line);
  if (g_interpreter.ConditionSkip == 1 && ins.opcode != OP_BLOCK_OPEN) {
    g_interpreter.ConditionSkip = 0;
    slot.pc = ins.next;
    return 0;
  }
  g_script.ReadCursor = ins.next;
  if (decoded == DecodeResult::malformed) {
    report_script_problem("命令の長さがおかしい");
    slot.pc = ins.next;
    return 0;
  }
  const SceneMark mark = mark_scene();
  const StepFlow flow = run_flow_instruction(ins, slot);
  // A modal frame of the instruction loaded a game, went back to the title
  // or quit: the script already stands where that put it, and runs on from
  // the next frame.
  if (scene_replaced_since(mark)) {
    g_words.ScriptRerunFlag = 0;
    return 1;
  }
  const int stop = finish_step(flow, slot);
  // A stopped story runs nothing more, not even in this frame.
  return g_words.GameMode == GAME_STOPPED ? 1 : stop;
}

namespace {

bool take_choice(int32_t target) {
  if (target <= 0) return false;
  g_script.slots[0].pc = target;
  g_words.GameMode = GAME_PLAY;
  return true;
}

}  // namespace

bool pick_choice_item(int listed_position) {
  const int depth = g_interpreter.BlockDepth;
  if (!depth_has_table_entry(depth) || listed_position < 0 || listed_position >= g_choices.ChoiceCounts[depth])
    return false;
  return take_choice(g_choices.ChoiceTargets[depth][listed_position]);
}

bool pick_choice_cancel() { return take_choice(g_choices.ChoiceCancelTarget); }

namespace {

struct EnclosingBlock {
  int32_t kind = OPEN_BLOCK_PLAIN;
  int32_t exit = 0;  // the record after the block's close
};

bool opens_choice(int32_t opcode) { return opcode == OP_SELECT || opcode == OP_SWITCH || opcode == OP_CLICKMAP; }

// The blocks of slot 0's code that enclose pc, outermost first: every block
// open record before pc whose matching close lies after it. The block that
// follows a choice opening is that choice's block.
std::vector<EnclosingBlock> blocks_enclosing(int32_t pc) {
  const ScriptSlot& slot = g_script.slots[0];
  std::vector<EnclosingBlock> blocks;
  DecodedInstruction ins;
  int32_t previous_opcode = -1;
  for (int32_t offset = 0; offset < pc; offset = ins.next) {
    if (decode_instruction(slot, offset, ins) != DecodeResult::ok) break;
    if (ins.opcode == OP_BLOCK_OPEN && ins[1] > pc) {
      const int32_t kind = opens_choice(previous_opcode) ? OPEN_BLOCK_CHOICE
                           : ins[0] == BLOCK_LOOP        ? OPEN_BLOCK_LOOP
                                                         : OPEN_BLOCK_PLAIN;
      blocks.push_back({kind, ins[1]});
    }
    previous_opcode = ins.opcode;
  }
  return blocks;
}

}  // namespace

bool starts_record(int32_t pc) {
  const ScriptSlot& slot = g_script.slots[0];
  DecodedInstruction ins;
  int32_t offset = 0;
  while (offset < pc && decode_instruction(slot, offset, ins) == DecodeResult::ok) offset = ins.next;
  return offset == pc;
}

void rebuild_open_blocks(int32_t pc) {
  g_interpreter.open_block_kinds = {};
  g_interpreter.loop_exits = {};
  const std::vector<EnclosingBlock> blocks = blocks_enclosing(pc);
  const int32_t floor = own_blocks_floor();
  int32_t depth = std::min(g_interpreter.BlockDepth, BLOCK_DEPTH_LIMIT - 1);
  for (auto block = blocks.rbegin(); block != blocks.rend() && depth > floor; ++block, --depth) {
    g_interpreter.open_block_kinds[depth] = block->kind;
    if (block->kind == OPEN_BLOCK_LOOP) g_interpreter.loop_exits[depth] = block->exit;
  }
}

#include "script/script_loader.h"

#include <algorithm>

#include "base/little_endian.h"
#include "platform/sjis.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/interpreter.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/script_entry.h"
#include "shell/state.h"

bool load_script(const std::string& name, int slot) {
  if (slot < 0 || slot >= SCRIPT_SLOT_COUNT) {
    report_script_problem("スクリプトスロット範囲外:", name);
    return false;
  }
  const std::string upper = platform::sjis_upper(name);
  if (!load_script_record(upper, slot)) {
    report_script_problem("スクリプト", name, "がない");
    return false;
  }
  g_script.slots[slot].pc = 0;
  g_strings.script_slot_names[slot] = upper;
  return true;
}

bool load_optional_script(const std::string& name, int slot) {
  if (find_script_entry(name)) return load_script(name, slot);
  report_script_note("optional script ", name, " is absent");
  return false;
}

int find_label(int slot, const std::string& label) {
  const ScriptSlot& s = g_script.slots[slot];
  const int count = std::min<int>(static_cast<int>(s.labels.size()), SCRIPT_LABEL_CAPACITY);
  for (int i = 0; i < count; ++i) {
    if (platform::sjis_equal_nocase(s.labels[i], label)) return i;
  }
  return -1;
}

namespace {

// Pushes slot 0's return point; the caller has already set pc to the
// instruction after its CALL.
void push_return_point() {
  CallStack& stack = g_script.call_stack;
  g_strings.call_stack_names[stack.depth] = g_strings.script_slot_names[0];
  stack.return_pcs[stack.depth] = g_script.slots[0].pc;
  stack.depth += 1;
  // The tenth level has no entry for a caller block depth.
  if (stack.depth < CALL_STACK_LEVELS) stack.block_depths[stack.depth] = g_interpreter.BlockDepth;
  GameState()[CALL_DEPTH] = stack.depth;
}

}  // namespace

bool jump_to_script_label(const std::string& target, int call_flag) {
  CallStack& stack = g_script.call_stack;
  if (call_flag && stack.depth >= CALL_STACK_LEVELS) {
    // No room for an eleventh return point: refused, nothing changes.
    report_script_problem("CALLのネストが10段を超えた:", target);
    return false;
  }
  const std::string upper = platform::sjis_upper(target);
  GameState()[COLOUR_FILTER] = 0;
  GameState()[FORCED_AUTO_SPEED] = 0;
  const int32_t saved_call_depth = GameState()[CALL_DEPTH];
  if (call_flag) {
    push_return_point();
  } else {
    g_interpreter.BlockDepth = 0;
    stack.depth = 0;
  }
  const size_t colon = upper.find(':');
  const std::string script = upper.substr(0, colon);
  const std::string caller = g_strings.script_slot_names[0];
  if (!load_script(script, 0)) {
    if (call_flag) {
      stack.depth -= 1;
      GameState()[CALL_DEPTH] = saved_call_depth;
    }
    report_script_problem("スクリプト(", script, ")がない");
    return false;
  }
  ScriptSlot& slot0 = g_script.slots[0];
  slot0.pc = 0;
  if (colon != std::string::npos) {
    const std::string label = upper.substr(colon + 1);
    const int index = find_label(0, label);
    if (index < 0) {
      // The script starts from its beginning when the label is missing; the
      // jump is the caller's error.
      report_script_problem_in(caller, "ラベル:", label);
    } else {
      slot0.pc = slot0.label_offsets[index];
    }
  }
  g_words.TextState = 0;
  return true;
}

bool jump_to_label(const std::string& label) {
  const int index = find_label(0, label);
  if (index < 0) {
    report_script_problem("ラベル:", label);
    return false;
  }
  g_script.slots[0].pc = g_script.slots[0].label_offsets[index];
  return true;
}

void seek_to_line(int line) {
  const ScriptSlot& slot0 = g_script.slots[0];
  int32_t offset = 0;
  while (offset + 3 <= slot0.code_size) {
    const int16_t record_line = static_cast<int16_t>(read_le16(&slot0.code[offset]));
    if (record_line >= line) break;
    offset += 3 + slot0.code[offset + 2];
  }
  // A line past every record leaves pc at the code's end, where the script
  // ends as at its last instruction.
  if (offset + 3 > slot0.code_size) offset = slot0.code_size;
  g_script.slots[0].pc = offset;
  g_script.ReadCursor = offset;
}

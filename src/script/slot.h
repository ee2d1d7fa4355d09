// The four script slots, the call stack and the words the loader and the
// interpreter share. Slot 0 runs the game; slot 1 holds scripts read as data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int SCRIPT_SLOT_COUNT = 4;
constexpr int SCRIPT_CODE_CAPACITY = 60000;
constexpr int SCRIPT_LABEL_CAPACITY = 256;
constexpr int CALL_STACK_LEVELS = 10;

struct ScriptSlot {
  std::vector<uint8_t> code;  // SCRIPT_CODE_CAPACITY bytes, allocated at start-up
  int32_t code_size = 0;
  std::vector<std::string> strings;
  std::vector<std::string> labels;
  std::array<int32_t, SCRIPT_LABEL_CAPACITY> label_offsets{};
  int32_t pc = 0;
  int32_t current_line = 0;
  // The slot's name lives in g_strings.script_slot_names.
};

// The caller names of the levels live in g_strings.call_stack_names, the one
// store the saves read them from.
struct CallStack {
  int32_t depth = 0;
  std::array<int32_t, CALL_STACK_LEVELS> return_pcs{};
  std::array<int32_t, CALL_STACK_LEVELS> block_depths{};
};

struct ScriptWords {
  std::array<ScriptSlot, SCRIPT_SLOT_COUNT> slots;
  CallStack call_stack;
  int32_t ReadCursor = 0;
  // Added to the current line to index the read-text flags; set whenever a
  // record is loaded into slot 0. Negative: the lines are not tracked.
  int32_t LineBase = 0;
};

extern ScriptWords g_script;

// Allocates the code buffers of the four slots (start-up).
void allocate_script_slots();

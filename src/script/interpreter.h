// The interpreter: runs one instruction record of slot 0 at a time, with the
// flow instructions (text and waits, blocks, conditions, loops, jumps, calls,
// returns and choice blocks). The command instructions live in commands*.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/opcodes.h"

// The items of the open choice blocks, by the block depth d the block's
// opening gives (1 to 9) and the listed position k (0 to 19). The item texts
// are g_strings.choice_texts[d * CHOICE_ITEM_LIMIT + k].
struct ChoiceBlockTable {
  std::array<int32_t, BLOCK_DEPTH_LIMIT> ChoiceCounts{};
  std::array<std::array<int32_t, CHOICE_ITEM_LIMIT>, BLOCK_DEPTH_LIMIT> ChoiceTargets{};
  std::array<int32_t, BLOCK_DEPTH_LIMIT> ChoiceBlockEnds{};
  // Per item of the latest block, by position in the block: 1 listed.
  std::array<int32_t, CHOICE_ITEM_LIMIT> ChoiceItemShown{};
  int32_t ChoiceCancelTarget = 0;
};

// What kind of block was opened at a depth, so that BREAK finds the loop or
// the choice it leaves.
enum OpenBlockKind : int32_t {
  OPEN_BLOCK_PLAIN = 0,
  OPEN_BLOCK_LOOP = 1,
  OPEN_BLOCK_CHOICE = 2,
};

struct InterpreterWords {
  int32_t BlockDepth = 0;
  // 0 run normally; 1 skip the next record (or block); 2 a block was just
  // skipped, so an ELSE that follows runs its part.
  int32_t ConditionSkip = 0;
  // The blocks this run opened, by depth. Whoever sets BlockDepth from
  // outside (loading a save) clears these, so that BREAK falls back to the
  // choice block ends the save keeps instead of a loop of another script.
  std::array<int32_t, BLOCK_DEPTH_LIMIT> open_block_kinds{};
  std::array<int32_t, BLOCK_DEPTH_LIMIT> loop_exits{};  // record after a loop's close
};

extern InterpreterWords g_interpreter;
extern ChoiceBlockTable g_choices;

// Runs at most one instruction record of the slot (only slot 0 is run).
// Returns 1 when the frame's script run must stop, 0 when it may go on.
int script_step(int slot);

// The player's pick of an open choice: listed item k of the block at the
// current depth, or the block's CANCEL item. Writes the item's body into the
// pc of slot 0 and returns to play mode. Returns false (and changes nothing)
// for an item that is not listed or a block without a CANCEL item.
bool pick_choice_item(int listed_position);
bool pick_choice_cancel();

// For a saved game resumed in slot 0: whether pc starts one of its records,
// and the kinds of the blocks open around pc, found from the code, at the
// depths from BlockDepth down to the running script's floor.
bool starts_record(int32_t pc);
void rebuild_open_blocks(int32_t pc);

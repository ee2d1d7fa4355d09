// Commands on the character layer: the layout of up to five characters and
// single character slots.
#include "present/characters.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/error_sink.h"
#include "formats/opcodes.h"
#include "script/state_words.h"
#include "shell/state.h"

namespace {

// DEL_CHAR with this number skips the slot range check and goes straight to hide_character.
constexpr int ALL_SLOTS = 255;
// BRING adds 64 per step to this natural zoom: a step of 2 gives 384, and -1 gives 192.
constexpr int NATURAL_ZOOM = 256;

bool character_slot_valid(int slot) {
  if (slot >= 0 && slot < CHARACTER_SLOTS) return true;
  report_script_problem("キャラクタ番号範囲外");
  return false;
}

// Moves and fades reach only the characters of a layout.
bool layout_character_valid(int i) {
  if (i >= 0 && i < LAYOUT_CHARACTERS) return true;
  report_script_problem("キャラクタ番号範囲外");
  return false;
}

// A count above LAYOUT_CHARACTERS is reported and the whole command ignored. Otherwise the speaker
// plate is cleared and the source line kept. Each of the first count names comes from a string
// reference: a negative reference empties that name, "-" keeps the old one, and anything else
// replaces it. Only then does set_characters run with ins[0].
StepFlow run_layout(const DecodedInstruction& ins, ScriptSlot& slot) {
  const int count = ins[1];
  if (count > LAYOUT_CHARACTERS) {
    report_script_problem("キャラクタ数範囲外");
    return StepFlow::go;
  }
  // A layout after slot mode starts from empty slots, as leaving slot mode
  // must: the slot-mode characters would otherwise come back with the next
  // CHAR, wearing whatever their cache slots hold by then.
  if (g_characters.count == SLOT_MODE) RUN_OPERATION(clear_characters, 0);
  g_command_words.CharacterLayoutLine = slot.current_line;
  g_text.SpeakerState = 0;
  g_strings.SpeakerName.clear();
  g_characters.count = count;
  for (int i = 0; i < count; ++i) {
    const int32_t reference = ins[2 + i];
    if (reference < 0) {
      g_strings.character_names[i].clear();
      continue;
    }
    const std::string& name = slot_string(slot, reference);
    if (name != "-") g_strings.character_names[i] = name;  // "-" keeps the character
  }
  RUN_OPERATION(set_characters, ins[0]);
  return StepFlow::go;
}

StepFlow run_bring(const DecodedInstruction& ins) {
  const int count = ins[1];
  if (count > CHARACTER_SLOTS) {
    report_script_problem("キャラクタ数範囲外");
    return StepFlow::go;
  }
  // A count of 0 puts the first five slots back to natural zoom and leaves BRING_COUNT as it was.
  if (count == 0) {
    for (int i = 0; i < 5; ++i) g_characters.slots[i].zoom = NATURAL_ZOOM;
    return StepFlow::go;
  }
  GameState()[BRING_COUNT] = count;
  for (int i = 0; i < count; ++i) g_characters.slots[i].zoom = NATURAL_ZOOM + 64 * ins[2 + i];
  return StepFlow::go;
}

StepFlow run_move(const DecodedInstruction& ins) {
  // A bad index ends the frame's run just as a valid move does. The move kind is the opcode's
  // distance from OP_IN_SPR.
  if (!layout_character_valid(ins[0])) return StepFlow::end;
  RUN_OPERATION(move_character, ins.opcode - OP_IN_SPR, ins[0], ins[1], ins[2], ins[3]);
  return StepFlow::end;
}

}  // namespace

StepFlow run_character_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    case OP_SPR:
      return run_layout(ins, slot);
    case OP_CLRS:
      RUN_OPERATION(clear_characters, ins[0]);
      return StepFlow::go;
    case OP_BRING:
      return run_bring(ins);
    case OP_IN_SPR:
    case OP_OUT_SPR:
    case OP_MOV_SPR:
      return run_move(ins);
    case OP_POS_SPR:
      // The single-slot commands return rerun even when the slot check fails, so the next
      // instruction still runs in this frame.
      if (character_slot_valid(ins[0])) RUN_OPERATION(set_character_position, ins[0], ins[1], ins[2]);
      return rerun();
    case OP_CHAR:
      if (character_slot_valid(ins[0])) RUN_OPERATION(show_character, ins[0], slot_string(slot, ins[1]), ins[2], ins[3]);
      return rerun();
    case OP_DEL_CHAR:
      if (ins[0] == ALL_SLOTS || character_slot_valid(ins[0])) RUN_OPERATION(hide_character, ins[0]);
      return rerun();
    case OP_TRANS_SPR:
      // Alpha and zoom are stored as given, with no range kept on the value.
      if (character_slot_valid(ins[0])) g_characters.slots[ins[0]].alpha = ins[1];
      return rerun();
    case OP_ZOOM_SPR:
      if (character_slot_valid(ins[0])) g_characters.slots[ins[0]].zoom = ins[1];
      return rerun();
    default:
      return StepFlow::go;
  }
}

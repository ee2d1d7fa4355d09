/*
 * Routes each decoded command opcode through one switch to the handler of its area: scene,
 * character, sprite, sound, text or system. Opcodes with no area are passed over with
 * StepFlow::go. It also owns the command words, zeroed by a registered state reset. It provides
 * rerun, which handlers return so the next instruction may run in the same frame.
 */
#include "script/commands.h"

#include "formats/opcodes.h"
#include "shell/state.h"

CommandWords g_command_words;

namespace {

void reset_command_words() { g_command_words = CommandWords{}; }

const bool command_words_registered = register_state_reset(reset_command_words);

using CommandArea = StepFlow (*)(const DecodedInstruction&, ScriptSlot&);

// The area whose handler runs an opcode; nullptr for none (no action).
CommandArea area_of(int opcode) {
  // A case label can appear only once in a switch, so each opcode belongs to a single area. An
  // opcode not listed here falls to default and does nothing, so a new command must be added to
  // its area's list as well as handled in that area's own switch.
  switch (opcode) {
    case OP_BG:
    case OP_BGKEEP:
    case OP_SHAKE:
    case OP_MASK:
    case OP_OVR:
    case OP_ANIM:
    case OP_MAKE_MASK:
    case OP_FACE:
    case OP_SCROLL:
    case OP_UPDATE:
    case OP_MFADE:
    case OP_MEMCLR:
    case OP_BGZOOM:
      return run_scene_command;
    case OP_SPR:
    case OP_CLRS:
    case OP_BRING:
    case OP_IN_SPR:
    case OP_OUT_SPR:
    case OP_MOV_SPR:
    case OP_POS_SPR:
    case OP_CHAR:
    case OP_DEL_CHAR:
    case OP_TRANS_SPR:
    case OP_ZOOM_SPR:
      return run_character_command;
    case OP_SPRITE_RESET:
    case OP_OBJ_SET:
    case OP_OBJ_DEL:
    case OP_OBJ_MOVE:
    case OP_SPRITE_POINT:
    case OP_OBJ:
      return run_sprite_command;
    case OP_CV:
    case OP_SE:
    case OP_SELOOP:
    case OP_SEOFF:
    case OP_MUSIC:
    case OP_MULTI:
    case OP_LPSEFO:
    case OP_LPSEFI:
    case OP_LPSEXF:
      return run_sound_command;
    case OP_WIN_OPEN:
    case OP_WIN_CLOSE:
    case OP_SLEEP:
    case OP_UNTIL:
    case OP_TW_SET:
    case OP_CLICK:
    case OP_CLS:
    case OP_CHG_TW:
    case OP_TW_MODE:
    case OP_SAVE_THMB:
    case OP_VSYNC:
      return run_text_command;
    case OP_GAMEINIT:
    case OP_TITLE:
    case OP_SAVECTRL:
    case OP_MAP:
    case OP_GAMECLR:
    case OP_EXITGAME:
    case OP_LOAD:
    case OP_WHIPPER:
    case OP_SETNAME:
    case OP_CONFIG:
    case OP_VIEWER:
    case OP_MAINTENANCE:
    case OP_WEB:
    case OP_ROLLMODE:
    case OP_GRA_ENTRY:
    case OP_GAME:
    case OP_DICT:
      return run_system_command;
    default:
      return nullptr;
  }
}

}  // namespace

StepFlow run_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  const CommandArea area = area_of(ins.opcode);
  // Opcodes without an action (among them XFADE, WATCH, SPECIAL, DBG_MODE
  // and unknown commands) are passed over whole.
  return area != nullptr ? area(ins, slot) : StepFlow::go;
}

StepFlow rerun() {
  // The flag is set but the step still ends as go, so pc moves on to ReadCursor as usual.
  g_words.ScriptRerunFlag = 1;
  return StepFlow::go;
}

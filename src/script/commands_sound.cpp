// Commands on voices, sound effects, looping effects and music.
#include "script/banks.h"
#include "script/commands.h"
#include "formats/opcodes.h"
#include "present/sound.h"
#include "script/state_words.h"
#include "shell/state.h"

namespace {

StepFlow run_voice(const std::string& voice) {
  // No voice plays while SkipFlag is set, but the name is still stored in last_voice_name.
  if (!g_words.SkipFlag) RUN_OPERATION(play_voice, voice);
  g_strings.last_voice_name = voice;
  // HistoryVoices changes only during play; with PLAY_STATE at PLAY_NONE it keeps its old voice.
  if (GameState()[PLAY_STATE] != PLAY_NONE) g_strings.HistoryVoices = voice;
  return StepFlow::go;
}

StepFlow run_music(int n) {
  // A negative number fades out instead: -500 calls start_bgm_fade_out(500), while 0 and up go to
  // play_bgm unchanged.
  if (n < 0) {
    RUN_OPERATION(start_bgm_fade_out, -n);
  } else {
    RUN_OPERATION(play_bgm, n);
  }
  return StepFlow::go;
}

}  // namespace

StepFlow run_sound_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    case OP_CV:
      return run_voice(slot_string(slot, ins[0]));
    case OP_SE:
      RUN_OPERATION(play_se, slot_string(slot, ins[0]));
      break;
    case OP_SELOOP: {
      // A sound named "0" stops the channel like an empty one.
      const std::string& sound = slot_string(slot, ins[0]);
      RUN_OPERATION(play_loop_se, sound == "0" ? std::string() : sound, ins[1]);
      break;
    }
    case OP_SEOFF:
      // Besides stopping the given loop channel, this also calls fade_out_se with no channel.
      RUN_OPERATION(stop_loop_se, ins[0]);
      RUN_OPERATION(fade_out_se);
      break;
    case OP_MUSIC:
      return run_music(ins[0]);
    case OP_MULTI:
      RUN_OPERATION(play_pooled_sound, slot_string(slot, ins[0]));
      break;
    case OP_LPSEFO:
      // The operands are passed in reverse order: ins[1] first, then ins[0].
      RUN_OPERATION(fade_out_loop_se, ins[1], ins[0]);
      break;
    case OP_LPSEFI:
      // As with fade-out, the numeric operands go in reverse order: ins[2] before ins[1].
      RUN_OPERATION(fade_in_loop_se, slot_string(slot, ins[0]), ins[2], ins[1]);
      break;
    case OP_LPSEXF:
      RUN_OPERATION(crossfade_loop_se, slot_string(slot, ins[0]), ins[1]);
      break;
    default:
      break;
  }
  // Every case that does not return early, unknown opcodes included, lets the script go on.
  return StepFlow::go;
}

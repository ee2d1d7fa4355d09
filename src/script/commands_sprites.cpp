// Commands on the 32 free sprites and their words in the game state.
#include "present/layer_common.h"
#include "present/sprites.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/error_sink.h"
#include "formats/opcodes.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "platform/sjis.h"
#include "shell/state.h"

namespace {

constexpr int ALL_SPRITES = 255;

// Accepts 0 to SPRITE_COUNT - 1. Any other number is reported and returns false, so the caller
// skips its operation.
bool sprite_valid(int k) {
  if (k >= 0 && k < SPRITE_COUNT) return true;
  report_script_problem("スプライト番号範囲外");
  return false;
}

// The opcode without a command word that sets the re-run mode word S199, or
// drops every sprite.
StepFlow run_sprite_reset(int n) {
  auto& state = GameState();
  // A mode above 3 hides every sprite (255), zeroes SPRITE_COUNT * SPRITE_WORDS words from
  // SPRITE_WORD_BASE and clears RERUN_MODE.
  if (n > 3) {
    hide_sprite(ALL_SPRITES);
    std::fill(state.begin() + SPRITE_WORD_BASE, state.begin() + SPRITE_WORD_BASE + SPRITE_COUNT * SPRITE_WORDS, 0);
    state[RERUN_MODE] = 0;
    return StepFlow::go;
  }
  state[RERUN_MODE] = n;
  // A mode below 2 is stored and reruns at once; modes 2 and 3 are only stored.
  return n < 2 ? rerun() : StepFlow::go;
}

StepFlow run_sprite_point(const DecodedInstruction& ins) {
  // Each point takes 20 words, so sprite 2 starts at SPRITE_POINT + 40. The check covers the last
  // of its three words.
  const int word = SPRITE_POINT + 20 * ins[0];
  if (word + 2 >= static_cast<int>(GameState().size())) {
    report_script_problem("スプライト番号範囲外");
    return StepFlow::go;
  }
  auto& state = GameState();
  // A nonzero first word is kept as it is; only 0 becomes 1.
  if (state[word] == 0) state[word] = 1;
  state[word + 1] = get_variable(ins[1]);
  state[word + 2] = get_variable(ins[2]);
  return StepFlow::go;
}

StepFlow run_sprite_words(const DecodedInstruction& ins) {
  const int n = ins[0];
  // n counts the sprite field too, so words 1 to n - 1 of sprite k are written and word 0 stays
  // unchanged. For example, n = 3 writes word 1 from ins[2] and word 2 from ins[3].
  if (n == 0) return StepFlow::go;
  const int k = get_variable(ins[1]);
  if (!sprite_valid(k)) return StepFlow::go;
  if (n > SPRITE_WORDS) {
    report_script_problem("スプライト変数が多すぎる");
    return StepFlow::go;
  }
  for (int i = 1; i < n; ++i) GameState()[SPRITE_WORD_BASE + SPRITE_WORDS * k + i] = get_variable(ins[1 + i]);
  return StepFlow::go;
}

}  // namespace

StepFlow run_sprite_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    case OP_SPRITE_RESET:
      return run_sprite_reset(ins[0]);
    case OP_OBJ_SET:
      if (sprite_valid(ins[0])) RUN_OPERATION(show_sprite, ins[0], platform::sjis_upper(slot_string(slot, ins[1])), ins[2], ins[3]);
      // The rerun happens even when the sprite number was rejected.
      return rerun();
    case OP_OBJ_DEL:
      // 255 skips the range check and hides all sprites.
      if (ins[0] == ALL_SPRITES || sprite_valid(ins[0])) RUN_OPERATION(hide_sprite, ins[0]);
      return rerun();
    case OP_OBJ_MOVE:
      // The motion kind must lie from MOTION_FADE_IN to MOTION_MOVE; any other kind is reported
      // before the sprite is checked.
      if (ins[0] < MOTION_FADE_IN || ins[0] > MOTION_MOVE) {
        report_script_problem("スプライト動作種別範囲外");
        return StepFlow::go;
      }
      if (sprite_valid(ins[1])) RUN_OPERATION(move_sprite, ins[0], ins[1], ins[2], ins[3], ins[4]);
      return StepFlow::go;
    case OP_SPRITE_POINT:
      return run_sprite_point(ins);
    case OP_OBJ:
      return run_sprite_words(ins);
    default:
      return StepFlow::go;
  }
}

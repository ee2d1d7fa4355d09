// Commands on the message window, the text page and the script's waits.
#include "present/message_window.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/commands.h"
#include "formats/opcodes.h"
#include "present/sound.h"
#include "screens/credit_roll.h"
#include "script/state_words.h"
#include "shell/state.h"

namespace {

StepFlow run_sleep(int ms) {
  // The timed wait is set only when not skipping and when the SKIP_EFFECTS setting is 0. Either
  // way the step ends, and during the credit roll the roll is paused.
  if (!g_words.SkipFlag && SettingsBlock()[SKIP_EFFECTS] == 0) g_words.TimedWaitMs = ms;
  if (g_words.GameMode == GAME_CREDIT_ROLL) RUN_OPERATION(pause_credit_roll);
  return StepFlow::end;
}

StepFlow run_until(int kind) {
  // Kind 0 waits on a voice or an effect (TextState 5), kind 1 on a voice (3) and kind 2 on an
  // effect (4). When nothing of that kind is playing, TextState is left as it is and the step just
  // ends.
  if (g_words.SkipFlag) return StepFlow::end;
  const bool voice = is_voice_playing();
  const bool effect = is_se_playing();
  if (kind == 0 && (voice || effect)) g_words.TextState = 5;
  if (kind == 1 && voice) g_words.TextState = 3;
  if (kind == 2 && effect) g_words.TextState = 4;
  return StepFlow::end;
}

// The alternate window style: its picture and text area.
StepFlow run_change_window(const DecodedInstruction& ins, ScriptSlot& slot) {
  // The order matches ins[1] to ins[10]: ins[1] goes to WINDOW_X and ins[10] to TEXT_END_Y.
  constexpr int WORDS[10] = {WINDOW_X,         WINDOW_Y, TEXT_AREA_X, TEXT_AREA_Y, TEXT_AREA_WIDTH,
                             TEXT_AREA_HEIGHT, PLATE_X,  PLATE_Y,     TEXT_END_X,  TEXT_END_Y};
  g_strings.alternate_window_picture_name = slot_string(slot, ins[0]);
  for (int i = 0; i < 10; ++i) GameState()[WORDS[i]] = ins[1 + i];
  RUN_OPERATION(set_window_style, WINDOW_STYLE_ALTERNATE);
  return StepFlow::go;
}

}  // namespace

StepFlow run_text_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    // Opening and closing both end the step, so the script resumes on a later step.
    case OP_WIN_OPEN:
      RUN_OPERATION(start_window_show, ins[0]);
      return StepFlow::end;
    case OP_WIN_CLOSE:
      RUN_OPERATION(start_window_hide, ins[0]);
      return StepFlow::end;
    case OP_SLEEP:
      return run_sleep(ins[0]);
    case OP_UNTIL:
      return run_until(ins[0]);
    case OP_TW_SET:
      // Only the word is stored; no window operation runs here.
      GameState()[WINDOW_SHOWN] = ins[0];
      return StepFlow::go;
    case OP_CLICK:
      RUN_OPERATION(start_click_wait);
      return StepFlow::end;
    case OP_CLS:
      RUN_OPERATION(end_text_page);
      return StepFlow::end;
    case OP_CHG_TW:
      return run_change_window(ins, slot);
    case OP_TW_MODE:
      RUN_OPERATION(set_window_style, ins[0]);
      return StepFlow::go;
    case OP_SAVE_THMB:
      g_strings.ThumbnailPictureName = slot_string(slot, ins[0]);
      return StepFlow::go;
    case OP_VSYNC:
      // Clearing ScriptRerunFlag and ending the step lets the script resume on a later step.
      g_words.ScriptRerunFlag = 0;
      return StepFlow::end;
    default:
      return StepFlow::go;
  }
}

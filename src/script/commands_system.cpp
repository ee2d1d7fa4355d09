// Commands that reach the system screens, saves, the credit roll and the
// world outside the game.
#include "kit/headless.h"
#include "platform/url_opener.h"
#include "present/graph_restore.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "screens/gallery.h"
#include "screens/gallery_list.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/maintenance.h"
#include "formats/opcodes.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "shell/new_game.h"
#include "present/sound.h"
#include "screens/screen_mode.h"
#include "screens/credit_roll.h"
#include "shell/return_to_play.h"
#include "shell/state.h"
#include "screens/save_screen.h"
#include "screens/system_menus.h"

namespace {

constexpr int CLEARED_FLAG = 999;

// The game is cleared: the flag is kept in the system data file at once.
StepFlow run_game_cleared(const DecodedInstruction& ins, ScriptSlot& slot) {
  RUN_OPERATION(set_global_flag, CLEARED_FLAG);
  RUN_OPERATION(write_save, 0);
  RUN_OPERATION(return_to_script_mode);
  RUN_OPERATION(reset_scene_resources, 0);
  slot.pc = ins.next;
  RUN_OPERATION(restore_graphics, 1);
  return StepFlow::hold;
}

// Loading puts its own position into pc, so pc moves on first.
StepFlow run_load(const DecodedInstruction& ins, ScriptSlot& slot) {
  slot.pc = ins.next;
  if (ins[0] != 0) {
    RUN_OPERATION(load_save, ins[0]);
  } else {
    RUN_OPERATION(open_save_load_screen, 0);
  }
  return StepFlow::hold;
}

// A headless run (tests, CI) never starts a browser.
bool open_web_page(const std::string& address) { return !kit::is_headless() && platform::open_url(address); }

StepFlow run_web(const DecodedInstruction& ins, ScriptSlot& slot) {
  if (g_words.ScreenMode != 0) RUN_OPERATION(set_screen_mode, 0);
  const std::string& address = slot_string(slot, ins[0]);
  // Only http and https addresses are opened, and never through a shell.
  if (!address.empty()) RUN_OPERATION(open_web_page, address);
  return StepFlow::end;
}

StepFlow run_roll_mode(const DecodedInstruction& ins) {
  RUN_OPERATION(stop_voice);
  if (ins[0] != 0) {
    RUN_OPERATION(start_credit_roll, ins[1], ins[2], ins[3]);
  } else {
    RUN_OPERATION(end_credit_roll);
  }
  return StepFlow::go;
}

}  // namespace

StepFlow run_system_command(const DecodedInstruction& ins, ScriptSlot& slot) {
  switch (ins.opcode) {
    case OP_GAMEINIT:
      RUN_OPERATION(reset_game_variables);
      return StepFlow::go;
    case OP_TITLE:
      g_strings.names[9] = slot_string(slot, ins[0]);
      RUN_OPERATION(reset_scene_resources, 0);
      return StepFlow::go;
    case OP_SAVECTRL:
      GameState()[SAVE_LOCK] = ins[0];
      RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
      return StepFlow::go;
    case OP_MAP:
      RUN_OPERATION(start_cs_screen, slot_string(slot, ins[0]));
      return StepFlow::end;
    case OP_GAMECLR:
      return run_game_cleared(ins, slot);
    case OP_EXITGAME:
      RUN_OPERATION(write_save, 0);
      RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_EXIT], CONFIRM_KIND_QUIT);
      return StepFlow::end;
    case OP_LOAD:
      return run_load(ins, slot);
    case OP_WHIPPER:
      // The script stays on this record until something else moves pc.
      return StepFlow::hold;
    case OP_SETNAME:
      RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[CONFIRM_CHANGE_NAME], CONFIRM_KIND_NAME_ENTRY);
      return StepFlow::end;
    case OP_CONFIG:
      RUN_OPERATION(open_config_screen);
      return StepFlow::end;
    case OP_VIEWER:
      slot.pc = ins.next;
      RUN_OPERATION(open_gallery, ins[0]);
      return StepFlow::hold;
    case OP_MAINTENANCE:
      RUN_OPERATION(run_maintenance, ins[0]);
      return StepFlow::end;
    case OP_WEB:
      return run_web(ins, slot);
    case OP_ROLLMODE:
      return run_roll_mode(ins);
    case OP_GRA_ENTRY:
      RUN_OPERATION(mark_cg_seen, slot_string(slot, ins[0]));
      return StepFlow::go;
    case OP_GAME:
      return StepFlow::end;
    case OP_DICT:
      RUN_OPERATION(open_dictionary_at, ins[0]);
      return StepFlow::go;
    default:
      return StepFlow::go;
  }
}

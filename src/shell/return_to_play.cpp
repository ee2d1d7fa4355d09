#include "present/choices.h"
#include "present/compositor.h"
#include "present/message_window.h"
#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "screens/gallery.h"
#include "script/state_words.h"
#include "shell/return_to_play.h"

#include "present/background.h"
#include "present/characters.h"
#include "present/overlay_face.h"
#include "present/sprites.h"
#include "present/picture_cache.h"
#include "present/small_text.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "present/sound.h"
#include "screens/backlog.h"
#include "screens/history_replay.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "shell/state.h"
#include "screens/save_screen.h"
#include "screens/system_menus.h"

namespace {

void close_overlay_screen() {
  switch (g_words.OverlayMode) {
    case OVERLAY_WINDOW_HIDDEN:
      g_words.OverlayMode = OVERLAY_NONE;
      refresh_window_menu_enable();
      break;
    case OVERLAY_BACKLOG:
      RUN_OPERATION(close_backlog);
      break;
    case OVERLAY_HISTORY_REPLAY:
      RUN_OPERATION(leave_history_replay);
      break;
    case OVERLAY_CONFIG:
      RUN_OPERATION(close_config_screen, 1);  // the cancel variant: settings as they were
      break;
    case OVERLAY_SAVE_LOAD:
      RUN_OPERATION(close_save_load_screen);
      break;
    case OVERLAY_DICTIONARY:
      RUN_OPERATION(close_dictionary);
      break;
    default:
      break;  // none, or the panic picture, which stays until clicked
  }
}

void stop_sounds(bool stop_music) {
  RUN_OPERATION(stop_voice);
  RUN_OPERATION(stop_se);
  if (stop_music) RUN_OPERATION(play_bgm, 0);
  RUN_OPERATION(stop_loop_se, 0);
}

void leave_special_game_mode() {
  switch (g_words.GameMode) {
    case GAME_TEXT_CHOICE:
      RUN_OPERATION(end_text_choice);
      break;
    case GAME_MAP_CHOICE:
      RUN_OPERATION(end_map_choice);
      break;
    case GAME_CS_SCREEN:
      RUN_OPERATION(end_cs_screen);
      break;
    case GAME_GALLERY:
      RUN_OPERATION(close_gallery);
      break;
    default:
      return;  // stopped, play and the credit roll keep their mode
  }
  g_words.GameMode = GAME_PLAY;
}

void return_to_play(bool stop_music) {
  // Nothing of the scene thrown away stays in front of the next one: a panel
  // (a script file may be dropped while one asks) or the right-click menu
  // with the old scene's greying.
  if (g_words.ConfirmKind != 0) RUN_OPERATION(close_confirm_panel);
  RUN_OPERATION(close_system_menu);
  close_overlay_screen();
  RUN_OPERATION(clear_background);
  RUN_OPERATION(hide_character, -1);
  g_words.ScriptRerunFlag = 0;
  RUN_OPERATION(hide_sprite, -1);
  // A shake of the scene thrown away does not go on over the next one.
  RUN_OPERATION(end_shake);
  RUN_OPERATION(load_overlay_picture, "", -1);
  RUN_OPERATION(load_face, "", 0);
  stop_sounds(stop_music);
  auto& state = GameState();
  g_choices.ChoiceCancelTarget = 0;
  // A record the script left was to be passed over (its frame ended on a
  // failed condition); that must not fall on the first record of whatever
  // runs next.
  g_interpreter.ConditionSkip = 0;
  state[COLOUR_FILTER] = 0;
  state[FORCED_AUTO_SPEED] = 0;
  state[WINDOW_SHOWN] = 0;
  state[WINDOW_STYLE] = WINDOW_STYLE_NONE;
  RUN_OPERATION(set_window_style, WINDOW_STYLE_MESSAGE);
  if (state[PLAY_STATE] == PLAY_RECOLLECTION) {
    RUN_OPERATION(close_gallery);
    state[PLAY_STATE] = PLAY_NONE;
  }
  leave_special_game_mode();
  // A wait of the script thrown away must not hold back the next one, nor
  // a skip armed there start on the next one's first read line, nor its
  // auto mode run the next one's pages.
  g_words.TimedWaitMs = 0;
  end_auto_and_armed_skip();
  g_words.TextState = 0;
  RUN_OPERATION(end_text_page);
}

}  // namespace

void return_to_script_mode() { return_to_play(true); }

void return_to_script_mode_keeping_music() { return_to_play(false); }

void reset_scene_resources(int) {
  RUN_OPERATION(load_picture_cached_flush);
  create_debug_panes();
}

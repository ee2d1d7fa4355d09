#include "shell/return_to_play.h"

#include "present/background.h"
#include "present/picture_cache.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "shell/placeholders.h"
#include "shell/state.h"

namespace {

void close_overlay_screen() {
  switch (g_words.OverlayMode) {
    case OVERLAY_WINDOW_HIDDEN:
      g_words.OverlayMode = OVERLAY_NONE;
      break;
    case OVERLAY_BACKLOG:
      close_backlog();
      break;
    case OVERLAY_HISTORY_REPLAY:
      leave_history_replay();
      break;
    case OVERLAY_CONFIG:
      close_config_screen(1);  // the cancel variant: settings as they were
      break;
    case OVERLAY_SAVE_LOAD:
      close_save_load_screen();
      break;
    case OVERLAY_DICTIONARY:
      close_dictionary();
      break;
    default:
      break;  // none, or the panic picture, which stays until clicked
  }
}

void stop_every_sound() {
  stop_voice();
  stop_se();
  play_bgm(0);
  stop_loop_se(0);
}

void leave_special_game_mode() {
  switch (g_words.GameMode) {
    case GAME_TEXT_CHOICE:
      end_text_choice();
      break;
    case GAME_MAP_CHOICE:
      end_map_choice();
      break;
    case GAME_CS_SCREEN:
      end_cs_screen();
      break;
    case GAME_GALLERY:
      close_gallery();
      break;
    default:
      return;  // stopped, play and the credit roll keep their mode
  }
  g_words.GameMode = GAME_PLAY;
}

}  // namespace

void return_to_script_mode() {
  close_overlay_screen();
  clear_background();
  hide_character(-1);
  g_words.ScriptRerunFlag = 0;
  hide_sprite(-1);
  load_face("", 0);
  stop_every_sound();
  auto& state = GameState();
  g_choices.ChoiceCancelTarget = 0;
  state[15] = 0;
  state[20] = 0;
  state[14] = 0;
  state[803] = -1;
  set_window_style(0);
  if (state[1] == 2) {
    close_gallery();
    state[1] = 0;
  }
  leave_special_game_mode();
  g_words.TextState = 0;
  end_text_page();
}

void reset_scene_resources(int) { load_picture_cached_flush(); }

/*
 * Remakes every graph of the scene after the kit's graphs were lost or reset. restore_graphics
 * first re-initialises the kit's graph store, then asks each scene layer in a fixed order to
 * rebuild, passing full on to the layers that take it. The confirm panel is rebuilt only while a
 * confirm is open. With full = 1 it then rebuilds the open overlay screen and the current
 * game-mode screen, each picked by a switch on its mode word.
 */
#include "present/graph_restore.h"

#include "kit/costly_work.h"
#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/overlay_face.h"
#include "present/picture_cache.h"
#include "present/quick_buttons.h"
#include "present/choices.h"
#include "present/message_window.h"
#include "present/sprites.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "present/transitions.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "screens/backlog.h"
#include "screens/credit_roll.h"
#include "screens/gallery.h"
#include "shell/state.h"
#include "screens/save_screen.h"

namespace {

void rebuild_overlay_screen_graphs() {
  switch (g_words.OverlayMode) {
    case OVERLAY_BACKLOG: rebuild_backlog_graphs(); break;
    case OVERLAY_CONFIG: rebuild_config_graphs(); break;
    case OVERLAY_SAVE_LOAD: rebuild_save_screen_graphs(); break;
    case OVERLAY_DICTIONARY: restore_dictionary_graphics(); break;
    default: break;
  }
}

void rebuild_game_mode_graphs() {
  switch (g_words.GameMode) {
    case GAME_CS_SCREEN: restore_cs_graphics(); break;
    case GAME_GALLERY: rebuild_gallery_graphs(); break;
    case GAME_CREDIT_ROLL: rebuild_credit_roll_graphs(); break;
    default: break;
  }
}

}  // namespace

void restore_graphics(int full) {
  const MissingPicturesUnreported rebuilding;
  kit::charge_costly_work();
  kit::InitGraph();
  rebuild_message_window_graphs();
  rebuild_page_glyph_graphs();
  rebuild_choice_graphs(full);
  // Cleared here because a running transition's captured screen does not survive the restore.
  g_transition.capture_graph = -1;
  restore_rule_mask_graph();
  rebuild_background_graphs(full);
  rebuild_character_graphs(full);
  rebuild_overlay_and_face_graphs(full);
  if (g_words.ConfirmKind != 0) rebuild_confirm_panel_graphs();
  rebuild_sprite_graphs();
  rebuild_panic_picture_graph();
  restore_title_module_state();
  // Only full = 1 goes on to the open screens; 0 or any other value stops here.
  if (full != 1) return;
  rebuild_overlay_screen_graphs();
  rebuild_game_mode_graphs();
}

void restore_graphics_callback() { restore_graphics(1); }

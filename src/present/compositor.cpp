/*
 * Draws each game frame. compose_frame clears the screen, and draw_frame_content then takes one
 * path: a playing movie, the panic picture, a full screen, or the scene of background, sprites,
 * characters and message window. The overlay screens, panels and transition follow, and the
 * letterbox bars come last. The shake advances once per frame inside draw_scene, so it only moves
 * while the scene path is drawn. compose_scene_image builds a separate soft image of the scene for
 * thumbnails, and every drawing step can be named into an optional compose log.
 */
#include "present/compositor.h"

#include <cstdlib>

#include "kit/movie.h"
#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/choices.h"
#include "present/overlay_face.h"
#include "present/quick_buttons.h"
#include "present/sprites.h"
#include "present/transitions.h"
#include "screens/backlog.h"
#include "screens/credit_roll.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "present/message_window.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "screens/gallery.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/media_files.h"
#include "shell/state.h"
#include "screens/save_screen.h"
#include "screens/system_menus.h"

// Layer code reads offset_x and offset_y from here during the same frame in which advance_shake
// sets them.
ShakeState g_shake;
CompositorState g_compositor;

namespace {

// Not owned; null means no logging, and the caller keeps the vector alive while it is set.
std::vector<std::string>* compose_log = nullptr;

// One shaken offset: the amplitude fading with the steps left.
int shake_offset(int swing) {
  if (g_shake.total_steps <= 0) return 0;
  // The swing shrinks linearly with the steps left. For example, amplitude 8 with 5 of 10 steps
  // left gives 4. The product is computed in long long.
  return static_cast<int>(static_cast<long long>(swing) * g_shake.steps_left / g_shake.total_steps);
}

int random_swing() {
  const int amplitude = g_shake.amplitude;
  if (amplitude == 0) return 0;
  // For a positive amplitude the swing lies in -amplitude to amplitude-1; amplitude 5 gives -5 to
  // 4.
  return std::rand() % (2 * amplitude) - amplitude;
}

void advance_shake() {
  ShakeState& shake = g_shake;
  shake.offset_x = 0;
  shake.offset_y = 0;
  // The sign flips each step: odd step counts push negative and even ones positive.
  const int alternating = shake.steps_left % 2 != 0 ? -shake.amplitude : shake.amplitude;
  if (shake.mode == 1) shake.offset_x = shake_offset(alternating);
  if (shake.mode == 2) shake.offset_y = shake_offset(alternating);
  if (shake.mode == 3) {
    shake.offset_x = shake_offset(random_swing());
    shake.offset_y = shake_offset(random_swing());
  }
  // Offsets are computed before the count drops, so the last step still moves, and at 0 steps
  // shake_offset gives 0.
  if (shake.steps_left <= 0) return;
  // Each step lasts three frames (tick 0, 1, 2), so a shake of 10 steps runs 30 frames.
  if (shake.tick == 2) {
    shake.tick = 0;
    shake.steps_left -= 1;
  } else {
    shake.tick += 1;
  }
  if (shake.steps_left == 0) {
    // The shake ends on its own, and BlockingEffect is cleared so the script's wait on it ends.
    shake.mode = 0;
    g_words.BlockingEffect = 0;
  }
}

void draw_overlay_at(int depth) {
  // Each of the three call sites draws only when OVERLAY_DEPTH names its depth, so the overlay
  // appears at most once a frame.
  if (GameState()[OVERLAY_DEPTH] != depth) return;
  log_compose_step("overlay");
  draw_overlay_picture();
}

void draw_sprites(int state) {
  // Indexed by sprite state 1 to 3; entry 0 is never used.
  static const char* const names[] = {"", "sprites 1", "sprites 2", "sprites 3"};
  log_compose_step(names[state]);
  draw_sprites_in_state(state);
}

// Returns true while a movie fills the screen. The movie fills the game
// picture at the drawing offset, beside the letterbox bars, not under them.
bool draw_movie() {
  int& movie_graph = g_compositor.movie_graph;
  if (movie_graph == -1) return false;
  // Once the movie no longer reports state 1, the graph and temporary media files are deleted and
  // the script's wait is released. The function still returns true for this frame, so the scene
  // resumes from the next frame.
  if (kit::GetMovieStateToGraph(movie_graph) != 1) {
    kit::DeleteGraph(movie_graph);
    movie_graph = -1;
    g_words.BlockingEffect = 0;
    delete_temp_media_files();
  }
  log_compose_step("movie");
  const int x = g_system.draw_offset_x;
  const int y = g_system.draw_offset_y;
  kit::DrawExtendGraph(x, y, x + g_system.game_width, y + g_system.game_height, movie_graph, 0);
  return true;
}

// Background, characters, message window and the layers between them.
// Returns false when the history replay ends the frame here.
bool draw_scene() {
  advance_shake();
  log_compose_step("background");
  draw_background_layer(g_system.draw_offset_x + g_shake.offset_x, g_system.draw_offset_y + g_shake.offset_y);
  draw_overlay_at(OVERLAY_UNDER_SPRITES);
  draw_sprites(1);
  log_compose_step("characters");
  draw_characters();
  draw_overlay_at(OVERLAY_OVER_CHARACTERS);
  draw_sprites(2);
  // The backlog hides the message window and everything above it, but keeps the scene behind.
  if (g_words.OverlayMode == OVERLAY_BACKLOG) return true;

  log_compose_step("message window");
  draw_message_window();
  // Resets the blend after the window, so the click-wait icon and later layers start from full
  // alpha.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  log_compose_step("click-wait icon");
  draw_click_wait_icon();
  draw_sprites(3);
  draw_overlay_at(OVERLAY_OVER_WINDOW);
  // History replay stops here, and draw_frame_content then skips the overlay screens and the
  // transition.
  if (g_words.OverlayMode == OVERLAY_HISTORY_REPLAY) return false;
  // The text choice is the top layer of the scene.
  if (g_words.GameMode == GAME_TEXT_CHOICE) {
    log_compose_step("text choice");
    draw_text_choice();
  }
  return true;
}

// The confirmation panel and the system menu, over every screen.
void draw_panels() {
  // Panels are drawn after any overlay screen, so they sit above it.
  if (g_words.ConfirmKind != 0) {
    log_compose_step("confirm panel");
    draw_confirm_panel();
  }
  if (system_menu_open()) {
    log_compose_step("system menu");
    draw_system_menu();
  }
}

void draw_overlay_screens() {
  switch (g_words.OverlayMode) {
    case OVERLAY_BACKLOG: log_compose_step("backlog"); draw_backlog(); break;
    case OVERLAY_CONFIG: log_compose_step("config screen"); draw_config_screen(); break;
    case OVERLAY_SAVE_LOAD: log_compose_step("save screen"); draw_save_load_screen(); break;
    case OVERLAY_DICTIONARY: log_compose_step("dictionary"); draw_dictionary(); break;
    default: break;
  }
  draw_panels();
}

void draw_transition() {
  log_compose_step("transition");
  draw_transition_frame();
  // Resets the blend after the transition, so the bars that follow are drawn opaque.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
}

// Black bars over the letterbox margins, in screen coordinates.
void draw_bars() {
  const SystemState& system = g_system;
  const unsigned int black = kit::GetColor(0, 0, 0);
  // Bit 0 covers the side margins, each draw_offset_x wide. With a screen 1280 wide and an offset
  // of 160, the boxes span 0 to 160 and 1120 to 1280.
  if (g_compositor.bar_flags & 1) {
    kit::DrawBox(0, 0, system.draw_offset_x, system.screen_height, black, 1);
    kit::DrawBox(system.screen_width - system.draw_offset_x, 0, system.screen_width, system.screen_height,
                 black, 1);
  }
  if (g_compositor.bar_flags & 2) {
    // Bit 1 covers the top and bottom margins, each draw_offset_y high.
    kit::DrawBox(0, 0, system.screen_width, system.draw_offset_y, black, 1);
    kit::DrawBox(0, system.screen_height - system.draw_offset_y, system.screen_width, system.screen_height,
                 black, 1);
  }
}

// Everything between the cleared screen and the bars. Screens that replace
// the scene return early; the order is fixed by the modes.
void draw_frame_content() {
  // A movie or the panic picture replaces everything, including the overlay screens, panels and
  // transition.
  if (draw_movie()) return;
  if (g_words.OverlayMode == OVERLAY_PANIC) {
    log_compose_step("panic picture");
    kit::DrawGraph(g_system.draw_offset_x, g_system.draw_offset_y, g_panic_picture.graph, 0);
    return;
  }
  switch (g_words.GameMode) {
    case GAME_MAP_CHOICE: log_compose_step("map choice"); draw_map_choice(); break;
    case GAME_CS_SCREEN: log_compose_step("cs screen"); draw_cs_screen(); break;
    case GAME_GALLERY: log_compose_step("gallery"); draw_gallery(); break;
    case GAME_CREDIT_ROLL:
      log_compose_step("credit roll");
      draw_credit_roll();
      // The credit roll returns before the overlay screens and transition, so it draws the panels
      // itself.
      draw_panels();  // a panel or menu opened from the window menu stays visible
      return;
    default:
      if (!draw_scene()) return;
      break;
  }
  draw_overlay_screens();
  draw_transition();
}

}  // namespace

void end_shake() {
  // BlockingEffect is cleared only while a shake is still running, so ending an idle shake leaves
  // other waits alone.
  if (g_shake.steps_left > 0) g_words.BlockingEffect = 0;
  g_shake = ShakeState{};
}

namespace {

void reset_compositor() {
  // The owned scene image and movie graph are freed before the state is replaced with defaults.
  if (g_compositor.scene_image != -1) kit::DeleteSoftImage(g_compositor.scene_image);
  if (g_compositor.movie_graph != -1) kit::DeleteGraph(g_compositor.movie_graph);
  g_shake = ShakeState{};
  g_compositor = CompositorState{};
}

const bool compositor_registered = register_state_reset(reset_compositor);

}  // namespace

std::vector<std::string>* set_compose_log(std::vector<std::string>* log) {
  // Returning the previous log lets a caller restore it once tracing ends.
  std::vector<std::string>* previous = compose_log;
  compose_log = log;
  return previous;
}

void log_compose_step(std::string_view step) {
  if (compose_log) compose_log->emplace_back(step);
}

void compose_frame() {
  // The history text graph is refreshed before the screen is cleared, so it is ready for this
  // frame.
  if (g_words.OverlayMode == OVERLAY_HISTORY_REPLAY) refresh_history_text_graph();
  kit::ClsDrawScreen();
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_frame_content();
  // Resetting the blend again keeps a mode left by the content from affecting the bars.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_bars();
  // Each composed frame clears the count of lagged frames.
  g_system.lag_frames = 0;
}

void compose_scene_image() {
  int& image = g_compositor.scene_image;
  // The previous scene image is deleted, so each call builds a fresh one.
  if (image != -1) kit::DeleteSoftImage(image);
  image = kit::MakeARGB8ColorSoftImage(g_system.game_width, g_system.game_height);
  // A click map contributes only its base picture and the sprites of states 1 and 2.
  if (g_words.GameMode == GAME_MAP_CHOICE) {
    compose_map_choice_image(image);
    compose_sprites_in_state(image, 1);
    compose_sprites_in_state(image, 2);
    return;
  }
  if (g_words.GameMode == GAME_CS_SCREEN) {
    compose_cs_screen_image(image);
    return;
  }
  // The full scene is built in drawing order without shake, from the background up to the sprites
  // of state 2, with the choice buttons added only during a text choice.
  compose_background_into(image, g_strings.background_name);
  compose_overlay_image(image);
  compose_sprites_in_state(image, 1);
  compose_characters_image(image);
  compose_message_window_image(image);
  compose_face_image(image);
  if (g_words.GameMode == GAME_TEXT_CHOICE) compose_choice_buttons_image(image);
  compose_sprites_in_state(image, 2);
}

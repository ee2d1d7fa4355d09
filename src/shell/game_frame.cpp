#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "shell/game_frame.h"

#include "kit/frame.h"
#include "kit/headless.h"
#include "script/interpreter.h"
#include "present/compositor.h"
#include "screens/system_menus.h"
#include "shell/input_routing.h"
#include "present/sound.h"
#include "screens/backlog.h"
#include "screens/credit_roll.h"
#include "screens/config_screen.h"
#include "screens/gallery.h"
#include "shell/state.h"

FrameHooks g_frame_hooks = default_frame_hooks();
GameFrameState g_game_frame;

FrameHooks default_frame_hooks() {
  return FrameHooks{
      .poll_input = poll_input,
      .sound_frame_update = sound_frame_update,
      .script_step = script_step,
      .text_display_step = text_display_step,
      .end_text_page = end_text_page,
      .rework_hover_from_pointer = rework_hover_from_pointer,
      .is_voice_playing = is_voice_playing,
      .is_se_playing = is_se_playing,
      .backlog_hold_repeat = backlog_hold_repeat,
      .tick_config_cooldown = tick_config_cooldown,
      .hold_dictionary_scroll = hold_dictionary_scroll,
      .tick_cs_screen = tick_cs_screen,
      .tick_credit_roll = tick_credit_roll,
      .gallery_hit_test = gallery_hit_test,
      .compose_frame = compose_frame,
  };
}

namespace {

void reset_game_frame() {
  g_game_frame = GameFrameState{};
  g_frame_hooks = default_frame_hooks();
}

const bool game_frame_registered = register_state_reset(reset_game_frame);

// Milliseconds since the frame began. Unsigned arithmetic keeps the difference
// right when the millisecond count wraps.
int elapsed_since_frame_start() {
  return static_cast<int>(static_cast<unsigned>(kit::GetNowCount()) -
                          static_cast<unsigned>(g_system.frame_start_ms));
}

// Counts a timed wait down by the time of this frame and of its lag; a wait
// that would go below zero ends.
void count_down_timed_wait() {
  const int step_ms = LAG_PERIOD_MS * (1 + g_system.lag_frames);
  g_words.TimedWaitMs = g_words.TimedWaitMs > step_ms ? g_words.TimedWaitMs - step_ms : 0;
}

// The open overlay screen's per-frame step. Returns true when the screen took
// the frame, false when the game mode runs (no overlay, or the panic picture,
// under which the game keeps running).
bool step_overlay_screen() {
  switch (g_words.OverlayMode) {
    case OVERLAY_WINDOW_HIDDEN:
    case OVERLAY_HISTORY_REPLAY:
    case OVERLAY_SAVE_LOAD:
      return true;
    case OVERLAY_BACKLOG:
      g_frame_hooks.backlog_hold_repeat();
      return true;
    case OVERLAY_CONFIG:
      g_frame_hooks.tick_config_cooldown();
      return true;
    case OVERLAY_DICTIONARY:
      g_frame_hooks.hold_dictionary_scroll();
      return true;
    default:
      return false;
  }
}

// The script's turn: instructions run until one asks to stop, a blocking
// effect starts, or the frame's script budget is spent. An instruction that
// sets ScriptRerunFlag gets the next one run at once, even past the budget,
// and the chain goes on while the flag is set again, so the flag never
// outlives the turn (it would run the instruction after a wait in the next
// frame). A step of the chain that asks to stop (a wait, a click wait, a
// choice, a comment) ends the turn once the chain is done.
void run_script_turn() {
  for (int instructions_run = 0;;) {
    bool stop = g_frame_hooks.script_step(0) == 1;
    instructions_run += 1;
    while (g_words.ScriptRerunFlag != 0) {
      g_words.ScriptRerunFlag = 0;
      if (g_frame_hooks.script_step(0) == 1) stop = true;
      instructions_run += 1;
    }
    if (g_words.BlockingEffect != 0 || stop) return;
    if (script_turn_budget_spent(kit::is_headless(), instructions_run, elapsed_since_frame_start())) return;
  }
}

// A click wait under auto mode: the counter runs down, held at 1 while the
// voice still plays; when it runs out the page ends as if clicked. Without
// auto mode the wait is for a click alone. Auto switched on while a voiced
// line was still typing leaves the counter at 0, so the voice is waited for
// also then.
void step_auto_click_wait() {
  if (g_words.AutoSpeed == 0) return;
  if (g_words.AutoCounter != 0) g_words.AutoCounter -= 1;
  if (g_words.AutoCounter == 0 && g_frame_hooks.is_voice_playing()) g_words.AutoCounter = 1;
  if (g_words.AutoCounter != 0) return;
  if (g_words.TextState == 1) g_frame_hooks.end_text_page();
  g_words.TextState = 0;
}

void step_play_mode() {
  if (g_words.SkipFlag != 0) {
    if (g_words.TextState == 1) {
      g_frame_hooks.end_text_page();
      g_words.TextState = 0;
    } else if (g_words.TextState == 2) {
      g_words.TextState = 0;
    }
  }
  switch (g_words.TextState) {
    case 0:
      run_script_turn();
      break;
    case 1:
    case 2:
      step_auto_click_wait();
      break;
    case 3:
      if (!g_frame_hooks.is_voice_playing()) g_words.TextState = 0;
      break;
    case 4:
      if (!g_frame_hooks.is_se_playing()) g_words.TextState = 0;
      break;
    case 5:
      if (!g_frame_hooks.is_voice_playing() && !g_frame_hooks.is_se_playing()) g_words.TextState = 0;
      break;
    default:
      break;
  }
  g_frame_hooks.text_display_step();
}

// The game mode's per-frame step. Choices advance through their input
// handlers and the compositor alone; the gallery tests the pointer every
// frame, so a second click on a control without a move still hits it.
void step_game_mode() {
  switch (g_words.GameMode) {
    case GAME_PLAY:
      step_play_mode();
      break;
    case GAME_GALLERY:
      g_frame_hooks.gallery_hit_test();
      break;
    case GAME_CS_SCREEN:
      g_frame_hooks.tick_cs_screen();
      break;
    case GAME_CREDIT_ROLL:
      if (g_words.CreditLineRequest != 0) g_frame_hooks.script_step(0);
      g_frame_hooks.tick_credit_roll();
      break;
    default:
      break;
  }
}

// Everything of a game frame before the drawing.
void advance_game_frame() {
  follow_game_state_in_menus();
  if (g_frame_hooks.poll_input()) return;
  g_frame_hooks.sound_frame_update();
  if (g_words.TimedWaitMs != 0) {
    count_down_timed_wait();
    return;
  }
  if (g_words.BlockingEffect != 0 || g_words.ConfirmKind != 0) return;
  // An overlay screen closed since the last frame that got here: the pointer
  // may now rest on a quick button or another choice item.
  if (g_words.OverlayMode == OVERLAY_NONE && g_game_frame.PrevOverlayMode != OVERLAY_NONE) {
    g_frame_hooks.rework_hover_from_pointer();
  }
  g_game_frame.PrevOverlayMode = g_words.OverlayMode;
  if (step_overlay_screen()) return;
  step_game_mode();
}

// A screen opened this frame (by a window-menu item, a key, a script) covers
// the popup or the menu bar: it closes, so the screen takes the next click.
void close_system_menu_under_screen() {
  const int overlay = g_words.OverlayMode;
  if (overlay >= OVERLAY_BACKLOG && overlay <= OVERLAY_DICTIONARY && system_menu_open()) close_system_menu();
}

}  // namespace

// In a window the turn's budget is time. The virtual clock of a headless run
// stands still within a frame, so there the budget is a count of
// instructions instead.
bool script_turn_budget_spent(bool headless, int instructions_run, int elapsed_ms) {
  return headless ? instructions_run >= HEADLESS_SCRIPT_BUDGET_INSTRUCTIONS : elapsed_ms > SCRIPT_BUDGET_MS;
}

int lag_frames_for(int elapsed_ms) {
  if (elapsed_ms < LAG_PERIOD_MS) return 0;
  const int periods = elapsed_ms / LAG_PERIOD_MS;
  return periods > 8 ? 0 : periods;
}

void run_game_frame() {
  advance_game_frame();
  close_system_menu_under_screen();
  g_frame_hooks.compose_frame();
}

void note_scene_replaced() { g_game_frame.scene_generation += 1; }

SceneMark mark_scene() { return SceneMark{g_game_frame.scene_generation, g_words.QuitFlag != 0}; }

bool scene_replaced_since(const SceneMark& mark) {
  return g_game_frame.scene_generation != mark.generation || (g_words.QuitFlag != 0 && !mark.quitting);
}

int run_modal_frame() {
  g_system.frame_start_ms = kit::GetNowCount();
  g_frame_hooks.poll_input();
  g_frame_hooks.sound_frame_update();
  g_frame_hooks.compose_frame();
  g_system.lag_frames = lag_frames_for(elapsed_since_frame_start());
  kit::ScreenFlip();
  return g_system.lag_frames;
}

bool run_frame_pass() {
  g_system.frame_start_ms = kit::GetNowCount();
  run_game_frame();
  if (kit::ProcessMessage() == -1) return false;
  g_system.lag_frames = lag_frames_for(elapsed_since_frame_start());
  kit::ScreenFlip();
  g_system.frame_counter += 1;
  return true;
}

void run_frame_loop() {
  while (g_words.QuitFlag == 0) {
    if (!run_frame_pass()) return;
  }
}

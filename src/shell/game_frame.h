// The engine's heartbeat: the frame loop, the game frame that each pass runs,
// and the reduced modal frame that blocking animations run while they wait.
#pragma once

#include <cstdint>

// The other parts' operations that a frame calls. The frame calls them through
// this table so that tests can watch and steer a frame; the engine keeps the
// defaults, which are the real operations.
struct FrameHooks {
  bool (*poll_input)();
  void (*sound_frame_update)();
  int (*script_step)(int slot);
  void (*text_display_step)();
  void (*end_text_page)();
  void (*rework_hover_from_pointer)();
  bool (*is_voice_playing)();
  bool (*is_se_playing)();
  void (*backlog_hold_repeat)();
  void (*tick_config_cooldown)();
  void (*hold_dictionary_scroll)();
  void (*tick_cs_screen)();
  void (*tick_credit_roll)();
  void (*gallery_hit_test)();
  void (*compose_frame)();
};

// The frame's own words.
struct GameFrameState {
  int PrevOverlayMode = 0;  // the OverlayMode that the previous game frame saw
  // Counts the times the scene or the script's place was replaced (a load,
  // the return to the title, a dropped script).
  int scene_generation = 0;
};

extern FrameHooks g_frame_hooks;
extern GameFrameState g_game_frame;

// The real operations; reset_engine_state() puts g_frame_hooks back to these.
FrameHooks default_frame_hooks();

// Scripts run at most this long per frame, measured from the frame's start.
constexpr int SCRIPT_BUDGET_MS = 10;
// In a headless run, whose clock moves only when a frame is presented, a
// frame's script turn also ends after this many instructions: a computing
// loop of a few thousand instructions ends in its frame, while a loop that
// never ends still gives the frame back.
constexpr int HEADLESS_SCRIPT_BUDGET_INSTRUCTIONS = 20000;
// A piece of costly work (a picture decoded, a sound opened, the screen
// captured, every graph rebuilt) takes this share of that count, so a turn
// holds at most this many of them; a scene's set-up needs a few.
constexpr int HEADLESS_COSTLY_WORK_PER_TURN = 32;
constexpr int HEADLESS_INSTRUCTIONS_PER_COSTLY_WORK =
    HEADLESS_SCRIPT_BUDGET_INSTRUCTIONS / HEADLESS_COSTLY_WORK_PER_TURN;
// What a script turn has spent so far.
struct TurnSpent {
  int instructions = 0;
  uint64_t costly_work = 0;  // pieces charged since the turn began
  int elapsed_ms = 0;        // since the frame began
};
// Whether a script turn has spent its budget.
bool script_turn_budget_spent(bool headless, const TurnSpent& spent);
// Time-based work advances in periods of this length.
constexpr int LAG_PERIOD_MS = 16;

// The lag count for a frame that took elapsed_ms: whole 16 ms periods, 0
// under 16 ms, and 0 again from 144 ms on so a long stall does not make
// animations jump.
int lag_frames_for(int elapsed_ms);

// One game frame; run once per pass of the frame loop.
void run_game_frame();
// One reduced frame (input, sound, drawing, flip); returns the new lag_frames.
int run_modal_frame();

// A load, the return to the title or a dropped script replaced the scene and
// the script's place; called by each of them.
void note_scene_replaced();
// What a blocking loop or an instruction notes before it runs.
struct SceneMark {
  int generation = 0;
  bool quitting = false;
};
SceneMark mark_scene();
// True when the scene was replaced, or QuitFlag was set, since the mark was
// taken: a blocking animation then ends at once without its end values, and
// the instruction that ran it does not move on, since the script now stands
// where the replacement put it (or the engine ends).
bool scene_replaced_since(const SceneMark& mark);
// One pass of the frame loop: the game frame, the window's messages, the lag
// measure, the flip and the count. Returns false when the window was closed
// (the pass then neither flips nor counts).
bool run_frame_pass();
// Runs passes while QuitFlag is 0 at the top of a pass and the window is open.
void run_frame_loop();

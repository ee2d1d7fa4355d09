// The program's entry, split into its phases so that the command line and
// the test driver run the engine through the same code: start, frames (see
// shell/game_frame.h), end.
#pragma once

#include <string>

// How the start went.
enum class EngineStart {
  RUNNING,       // the kit and the engine are up; run the frame loop
  START_FAILED,  // the start-up set QuitFlag (no kit, no archives, no first script)
  SECOND_COPY,   // a windowed run while another holds the instance lock; nothing was started
  NO_CONFIG,     // the configuration file cannot be opened; nothing was started
  BAD_CONFIG,    // the configuration file cannot run a game; nothing was started
};

// The other parts' operations that the exit sequence calls, through this
// table so that tests can watch them; the engine keeps the real operations.
struct ExitHooks {
  bool (*set_screen_mode)(int mode);
  bool (*write_save)(int slot);
};
extern ExitHooks g_exit_hooks;

// The name of the single-instance lock.
inline constexpr const char* INSTANCE_LOCK_NAME = "KARU_EXEC";

// Makes dir the current folder, as the game's working folder, which then wins
// over the stored one. False (with a line on stderr) when it cannot be entered.
[[nodiscard]] bool enter_game_folder(const std::string& dir);

// Takes the instance lock (windowed runs only), loads the settings, configures
// and starts the kit and the engine, whose start-up takes the save folder's
// lock (refused, the start fails). After SECOND_COPY, NO_CONFIG or BAD_CONFIG
// nothing is held and end_engine must not be called; after RUNNING and
// START_FAILED it must.
EngineStart start_engine();

// The exit sequence: restores the display, writes the system data file (only
// when the start-up completed, so nothing that was never loaded is written),
// ends the kit and releases the save folder's and the instance lock.
void end_engine(EngineStart how);

// The program's entry: `emaki [GAME_DIR]` plays the game in GAME_DIR (else the
// current folder); `emaki --headless --frames N [--click-every K]
// [--input EVENTS.txt] [--screenshot out.png] GAME_DIR` runs N frames without
// a window (shell/input_script.h describes the input file); `emaki --help`
// prints the usage.
int engine_main(int argc, char** argv);

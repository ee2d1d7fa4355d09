/*
 * Drives the engine inside the test process. The constructor resets engine, kit and text store
 * state, switches on headless mode, enters the game folder and starts the engine. run_frames then
 * runs one frame-loop pass at a time, first calling any actions scheduled under that frame's
 * number. The input helpers only schedule actions, so they must name frames not yet run. The
 * presented observer lives in a namespace-scope function that the kit reaches through a plain
 * function pointer, so one observer serves all drivers at a time. end runs the engine's exit once;
 * the destructor then returns to the starting folder and resets state again.
 */
#include "support/engine_driver.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "kit/frame.h"
#include "kit/headless.h"
#include "platform/text_store.h"
#include "present/choices.h"
#include "script/script_loader.h"
#include "shell/game_frame.h"
#include "shell/startup.h"
#include "shell/state.h"

namespace {

std::function<void()> presented_observer;

void call_presented_observer() { presented_observer(); }

// Puts the kit, the text store and every engine word back to start values.
void reset_everything() {
  presented_observer = nullptr;
  reset_engine_state();
  kit::reset_frame_state();
  platform::reset_text_store();
}

}  // namespace

EngineDriver::EngineDriver(const std::string& game_dir, const std::function<void()>& prepare)
    : previous_folder_(current_folder()) {
  reset_everything();
  kit::set_headless(true);
  if (!enter_game_folder(game_dir)) {
    // A throwing constructor runs no destructor, so the folder and the engine state are put back
    // here by hand.
    clean_up();
    throw std::runtime_error("cannot enter " + game_dir);
  }
  // prepare sees the reset state from inside the game folder, before start_engine reads anything.
  if (prepare) prepare();
  start_ = start_engine();
}

EngineDriver::~EngineDriver() {
  // end does nothing if the engine never started or was already ended.
  end();
  clean_up();
}

void EngineDriver::clean_up() {
  if (chdir(previous_folder_.c_str()) != 0) {
    // The folder we came from is gone; stay where we are.
  }
  reset_everything();
}

void EngineDriver::on_presented(std::function<void()> observer) {
  presented_observer = std::move(observer);
  // An empty observer clears the kit callback rather than leaving it pointed at the forwarding
  // function.
  kit::set_presented_callback(presented_observer ? call_presented_observer : nullptr);
}

void EngineDriver::at_frame(int frame, std::function<void()> action) {
  // Actions for one frame run in the order they were added. A frame number below frames_run_ is
  // never reached again, so its actions never run.
  scheduled_[frame].push_back(std::move(action));
}

void EngineDriver::click_at(int frame, int x, int y, int buttons) {
  at_frame(frame, [x, y, buttons] {
    kit::inject_mouse_move(x, y);
    kit::inject_click(buttons);
  });
}

bool EngineDriver::click_choice_item(int item, int max_frames) {
  const auto ready = [item] {
    const bool open = g_words.GameMode == GAME_TEXT_CHOICE || g_words.GameMode == GAME_MAP_CHOICE;
    return open && g_words.BlockingEffect == 0 && item >= 0 && item < g_choice.count;
  };
  // Readiness is checked before each frame, so a choice that is already open costs no frames.
  // run_frames returning 0 means the loop has ended or the engine is not running.
  for (int frame = 0; frame < max_frames && !ready(); ++frame) {
    if (run_frames(1) == 0) return false;
  }
  if (!ready()) return false;
  const size_t i = static_cast<size_t>(item);
  // The centre of the item's box: x1 = 100 and x2 = 300 give x = 200.
  const int x = (g_choice.x1[i] + g_choice.x2[i]) / 2;
  const int y = (g_choice.y1[i] + g_choice.y2[i]) / 2;
  // The pointer moves onto the item first: a choice notices the pointer
  // only when it moves.
  at_frame(frames_run_, [x, y] { kit::inject_mouse_move(x + 1, y); });
  // Frame N moves the pointer to x + 1, and frame N + 1 moves it to x and clicks, so the pointer
  // moves in both frames. The choice has closed when the mode is back to GAME_PLAY.
  click_at(frames_run_ + 1, x, y);
  run_frames(2);
  return g_words.GameMode == GAME_PLAY;
}

bool EngineDriver::run_until(const std::function<bool()>& condition, int limit) {
  // Once the loop has ended, run_frames returns 0 without running anything and this loop goes on
  // to limit. The result is the condition checked once more.
  for (int frame = 0; frame < limit && !condition(); ++frame) run_frames(1);
  return condition();
}

void EngineDriver::key_at(int frame, int key_code) {
  at_frame(frame, [key_code] { kit::inject_key(key_code, true); });
  at_frame(frame + 1, [key_code] { kit::inject_key(key_code, false); });
}

void EngineDriver::wheel_at(int frame, int notches) {
  at_frame(frame, [notches] { kit::inject_wheel(notches); });
}

void EngineDriver::run_scheduled(int frame) {
  const auto found = scheduled_.find(frame);
  if (found == scheduled_.end()) return;
  for (const auto& action : found->second) action();
}

bool EngineDriver::loop_ended() const { return window_closed_ || g_words.QuitFlag != 0; }

int EngineDriver::run_frames(int n) {
  // Frame numbers keep counting across calls, so scheduled frame numbers are absolute. Scheduled
  // input goes in just before the pass that should see it.
  if (start_ != EngineStart::RUNNING || ended_) return 0;
  int run = 0;
  while (run < n && !loop_ended()) {
    run_scheduled(frames_run_);
    window_closed_ = !run_frame_pass();
    ++frames_run_;
    ++run;
  }
  return run;
}

kit::BackBuffer EngineDriver::back_buffer() const { return kit::back_buffer(); }

void EngineDriver::end() {
  // A failed start still runs end_engine; any other start result that is not RUNNING skips it.
  // ended_ is set first, so a second call or the destructor does nothing.
  const bool started = start_ == EngineStart::RUNNING || start_ == EngineStart::START_FAILED;
  if (!started || ended_) return;
  ended_ = true;
  end_engine(start_);
}

bool reach_demo_title(EngineDriver& engine) {
  // Jumps to the title only when script slot 0 is not already STITLE. A failed jump returns false
  // at once.
  if (g_strings.script_slot_names[0] != "STITLE" && !jump_to_script_label("stitle", 0)) return false;
  // The check comes before each frame, so a title already waiting returns true with no frame run.
  // 2000 frames bound the wait.
  for (int frame = 0; frame < 2000; ++frame) {
    if (g_words.GameMode == GAME_TEXT_CHOICE && g_strings.script_slot_names[0] == "STITLE") return true;
    engine.run_frames(1);
  }
  return false;
}

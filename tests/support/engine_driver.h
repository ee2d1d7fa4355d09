// Runs the engine in-process, headless, on a game folder: start, frames with
// injected input at chosen frames, exit. The engine's state words stay the
// plain globals (g_words, g_system, the banks), so a test reads them
// directly; the driver puts every word back to its start values when it ends.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "shell/entry.h"
#include "support/game_builder.h"

class EngineDriver {
 public:
  // Starts the engine on game_dir with the same start as the program's entry,
  // headless, so it takes no instance lock. The text store lives in a fresh
  // temporary folder, so runs never meet each other or the player's own files.
  // prepare runs after every word was put back and before the start, for a
  // test that replaces hooks, holds keys or sets words the start reads.
  explicit EngineDriver(const std::string& game_dir, const std::function<void()>& prepare = {});
  // Ends the engine (if it started and was not ended), returns to the
  // previous folder and puts all engine state back.
  ~EngineDriver();
  EngineDriver(const EngineDriver&) = delete;
  EngineDriver& operator=(const EngineDriver&) = delete;

  EngineStart start_result() const { return start_; }

  // Input for the frame with that number (counted from 0 since the start),
  // injected just before the frame runs.
  void click_at(int frame, int x, int y, int buttons = 1);
  void key_at(int frame, int key_code);  // pressed, then released one frame later
  void wheel_at(int frame, int notches);
  void at_frame(int frame, std::function<void()> action);
  // Runs frames until a text or map choice is open and its opening
  // transition has ended, then clicks the centre of its item (from 0) as
  // the player would. True when the click closed the choice.
  bool click_choice_item(int item, int max_frames = 300);

  // Runs up to n passes of the frame loop; fewer when QuitFlag is set at the
  // top of a pass or the window closes. Returns the passes run.
  int run_frames(int n);
  // Runs frames until the condition holds; false when it still does not
  // after limit frames.
  bool run_until(const std::function<bool()>& condition, int limit = 300);
  int frames_run() const { return frames_run_; }
  // Calls observer after every presented frame, also those a blocking move
  // or transition presents while one pass of the frame loop waits for it;
  // the picture is still in the back buffer. Replaces an earlier observer.
  void on_presented(std::function<void()> observer);
  // True once the frame loop would end: QuitFlag set or the window closed.
  bool loop_ended() const;

  // The last composed picture.
  kit::BackBuffer back_buffer() const;
  // Runs the exit sequence now (the destructor then only cleans up).
  void end();

 private:
  void run_scheduled(int frame);
  void clean_up();

  EngineStart start_ = EngineStart::NO_CONFIG;
  bool ended_ = false;
  bool window_closed_ = false;
  int frames_run_ = 0;
  std::string previous_folder_;
  test_support::PrivateTextStore text_store_;
  std::map<int, std::vector<std::function<void()>>> scheduled_;
};

// Runs frames until the demo's title menu waits for a choice; the first
// time, the story jumps to the title at once instead of playing the demo's
// scenes. False when the title never comes.
bool reach_demo_title(EngineDriver& engine);

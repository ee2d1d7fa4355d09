// Running the engine without a window from the command line, for smoke tests
// and machines without a display.
#pragma once

#include <memory>
#include <string>

#include "shell/input_script.h"

struct HeadlessRun {
  int frames = 0;
  int click_every = 0;     // 0: no clicks; else a left click before every K-th frame
  std::string screenshot;  // empty: none; else the back buffer is written here as PNG
  std::string input_name;  // the input file as given; empty: none
  std::shared_ptr<InputEventReader> input;  // its timed events; none without a file
};

// Runs the frame loop for run.frames presented frames (fewer when QuitFlag
// is set or the window closes); every frame the engine presents counts, also
// those of a blocking loop (a move, a fade, a scroll, the wait for a
// transition). A frame's input events are injected before it runs, its
// screenshots taken once it is presented, and the screenshot after the last
// frame; the run then ends as a closed window would. Returns false when a
// screenshot could not be written.
[[nodiscard]] bool run_headless_frames(const HeadlessRun& run);

// Writes the kit's back buffer as an RGB PNG file. False (with a line on
// stderr) when there is no back buffer or the file cannot be written.
[[nodiscard]] bool write_back_buffer_png(const std::string& path);

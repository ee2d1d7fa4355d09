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

// Runs up to run.frames passes of the frame loop (fewer when QuitFlag is set
// or the window closes), then writes the screenshot. A frame's input events
// are injected before it runs, its screenshots taken after it is presented.
// Returns false when a screenshot could not be written.
[[nodiscard]] bool run_headless_frames(const HeadlessRun& run);

// Writes the kit's back buffer as an RGB PNG file. False (with a line on
// stderr) when there is no back buffer or the file cannot be written.
[[nodiscard]] bool write_back_buffer_png(const std::string& path);

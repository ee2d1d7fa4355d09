// Running the engine without a window from the command line, for smoke tests
// and machines without a display.
#pragma once

#include <string>

struct HeadlessRun {
  int frames = 0;
  int click_every = 0;     // 0: no clicks; else a left click before every K-th frame
  std::string screenshot;  // empty: none; else the back buffer is written here as PNG
};

// Runs up to run.frames passes of the frame loop (fewer when QuitFlag is set
// or the window closes), then writes the screenshot. Returns false when the
// screenshot could not be written.
bool run_headless_frames(const HeadlessRun& run);

// Writes the kit's back buffer as an RGB PNG file. False (with a line on
// stderr) when there is no back buffer or the file cannot be written.
bool write_back_buffer_png(const std::string& path);

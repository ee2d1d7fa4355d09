// The real window: SDL video, one window with a renderer and a streaming
// texture the back buffer is uploaded to, and SDL events turned into the
// kit's input state. Only used outside headless mode.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Starts SDL video once; false (after falling back to headless mode with
// one line on stderr) when there is no usable display.
bool start_sdl_video();
void stop_sdl_video();

// Opens the window for the stored settings; false with one stderr line
// when the window or its renderer cannot be made.
bool open_window();
void close_window();
bool window_is_open();

// Window settings changed after the start.
void apply_window_size();
void apply_window_title();
void apply_window_resizable();
// Window or full screen, captioned or borderless; false when the display
// refuses full screen.
bool apply_window_mode();
void apply_window_position();
void apply_cursor();

// Feeds every pending SDL event into the input state.
void pump_window_events();
// Blocks until a key goes down or the window is closed.
void wait_for_window_key();
// Shows the back buffer scaled into the window, then paces the frame.
void present_window();

// The window's size over the game's size when the player resized the
// window; false while it has the size the kit asked for.
bool player_window_rate(double* x_rate, double* y_rate);

// What the window shows, for tests on a real display: its place and size,
// whether it has a frame, whether it covers the screen, and the presented
// picture (B, G, R, A rows).
struct WindowFacts {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool bordered = false;
  bool full_screen = false;
};
bool window_facts(WindowFacts* facts);
bool read_presented_pixels(std::vector<uint32_t>* pixels, int* width, int* height);

// Display facts; false or 0 when SDL does not say.
bool display_desktop_size(int* width, int* height);
int display_work_area_height();
int display_refresh_rate();

}  // namespace kit

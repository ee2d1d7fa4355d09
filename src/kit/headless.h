// Headless mode: no window, no audio device, a virtual clock and input that
// a test driver injects. Used by tests, benchmarks, CI and machines without
// a display.
#pragma once

#include <string>

namespace kit {

// Turned on by EMAKI_HEADLESS=1 in the environment, by the engine's
// --headless option, or by a test; must be chosen before DxLib_Init.
void set_headless(bool on);
bool is_headless();
// True when a window was asked for but no display could show one, so the kit
// fell back to headless mode.
bool display_missing();

// The virtual clock: only ScreenFlip advances it, by one refresh of a 60 Hz
// display (17, 17, 16 ms in turn); GetNowCount reads it. Tests that need lag
// set it by hand.
void set_virtual_clock(int ms);
int virtual_clock();

// Injected input, seen by the next reads exactly as real events would be.
// The pointer starts at the centre of the graph mode's picture.
void inject_mouse_move(int x, int y);
void inject_mouse_button(int button_bits, bool down);
void inject_click(int button_bits);  // press and release before the next read
void inject_wheel(int notches);
void inject_key(int key_code, bool down);
void inject_dropped_file(const std::string& cp932_path);
void inject_active(bool active);
// Text typed into the active text input (and, for composition, what the
// input method is composing), UTF-8.
void inject_text(const std::string& utf8);
void inject_composition(const std::string& utf8);
void inject_window_close();

// The display a headless run reports: the desktop, the height of its work
// area, and whether it refuses to leave the window for full screen.
struct HeadlessDisplay {
  int desktop_width = 1920;
  int desktop_height = 1080;
  int work_area_height = 1040;
  bool refuses_full_screen = false;
};
void set_headless_display(const HeadlessDisplay& display);

// Called after every ScreenFlip of a headless run, once the frame is
// presented (its picture still in the back buffer); nullptr for none.
void set_presented_callback(void (*callback)());

// Puts the kit's frame and input state back to its start values.
void reset_frame_state();

}  // namespace kit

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

// The virtual clock: GetNowCount advances it by 1 ms per call and ScreenFlip
// by 16 ms. Tests that need lag set it by hand.
void set_virtual_clock(int ms);
int virtual_clock();

// Injected input, seen by the next reads exactly as real events would be.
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

// Puts the kit's frame and input state back to its start values.
void reset_frame_state();

}  // namespace kit

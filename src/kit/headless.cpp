#include "kit/headless.h"

#include <cstdlib>
#include <cstring>

#include "kit/frame_state.h"

namespace kit {

int g_virtual_clock_ms = 0;

namespace {

// The headless choice is not frame state: a reset keeps it.
enum class HeadlessChoice { from_environment, on, off };
HeadlessChoice choice = HeadlessChoice::from_environment;
bool no_display = false;

// Read once: the clock asks on every call, and the environment does not
// change under a running engine.
bool environment_asks_headless() {
  static const bool asks = [] {
    const char* value = std::getenv("EMAKI_HEADLESS");
    return value && std::strcmp(value, "1") == 0;
  }();
  return asks;
}

}  // namespace

void set_headless(bool on) {
  choice = on ? HeadlessChoice::on : HeadlessChoice::off;
  // Asking for a window again allows another try at the display.
  if (!on) no_display = false;
}

bool is_headless() {
  if (choice == HeadlessChoice::on || no_display) return true;
  if (choice == HeadlessChoice::off) return false;
  return environment_asks_headless();
}

void fall_back_to_headless() { no_display = true; }

bool display_missing() { return no_display; }

void set_virtual_clock(int ms) { g_virtual_clock_ms = ms; }

int virtual_clock() { return g_virtual_clock_ms; }

void inject_mouse_move(int x, int y) { input_mouse_moved(x, y); }

void inject_mouse_button(int button_bits, bool down) { input_mouse_button(button_bits, down); }

void inject_click(int button_bits) {
  input_mouse_button(button_bits, true);
  input_mouse_button(button_bits, false);
}

void inject_wheel(int notches) { input_wheel(notches); }

void inject_key(int key_code, bool down) { input_key(key_code, down); }
void inject_text(const std::string& utf8) { input_text(utf8); }
void inject_composition(const std::string& utf8) { input_composition(utf8); }

void inject_dropped_file(const std::string& cp932_path) { input_file_dropped(cp932_path); }

void inject_active(bool active) { input_focus(active); }

void inject_window_close() { input_close_requested(); }

}  // namespace kit

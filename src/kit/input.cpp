/*
 * Keeps one shared input state that event sources write through the input_* functions (the
 * window's event pump, or the inject_* calls of a headless run) and that the engine's read
 * functions consume. Presses are latched: a button or key pressed and released between two reads
 * still shows once, because only GetMouseInput and GetHitKeyStateAll clear the pressed sets. Wheel
 * notches add up until read, and dropped paths queue until taken newest first or cleared.
 * CheckHitKey pumps window events first once the frame loop has started.
 */
#include <cstring>
#include <utility>

#include "kit/frame.h"
#include "kit/frame_state.h"
#include "kit/headless.h"
#include "kit/sdl_window.h"

namespace kit {

InputState g_input;

namespace {

// The size GetDragFilePath assumes for the caller's buffer, terminator included.
constexpr size_t kDragPathBuffer = 1024;

// Key codes index 256-entry tables, so a code outside 0..255 is ignored on write and reads as not
// pressed.
bool valid_key(int key_code) { return key_code >= 0 && key_code < 256; }

// In a window the state only changes when events are pumped; reads that
// happen outside the frame loop (at start-up) pump first.
void pump_if_windowed() {
  if (!is_headless() && g_frame_settings.started) pump_window_events();
}

}  // namespace

void input_mouse_moved(int x, int y) {
  g_input.mouse_x = x;
  g_input.mouse_y = y;
}

// A press sets both the held and the pressed bits, but a release clears only the held bits, so a
// click inside one frame still reads as down once.
void input_mouse_button(int button_bits, bool down) {
  if (down) {
    g_input.held_buttons |= button_bits;
    g_input.pressed_buttons |= button_bits;
  } else {
    g_input.held_buttons &= ~button_bits;
  }
}

void input_wheel(int notches) { g_input.wheel_notches += notches; }

// A release clears only the held flag and leaves the pressed latch set; only presses reach
// text_input_key.
void input_key(int key_code, bool down) {
  if (!valid_key(key_code)) return;
  size_t index = static_cast<size_t>(key_code);
  g_input.held_keys[index] = down ? 1 : 0;
  if (down) {
    g_input.pressed_keys[index] = 1;
    text_input_key(key_code);
  }
}

// Drops are ignored unless SetDragFileValidFlag turned acceptance on.
void input_file_dropped(const std::string& cp932_path) {
  if (g_frame_settings.accept_dropped_files) g_input.dropped_files.push_back(cp932_path);
}

void input_focus(bool active) { g_input.active = active; }

void input_close_requested() { g_input.close_requested = true; }

int GetMousePoint(int* x, int* y) {
  if (x) *x = g_input.mouse_x;
  if (y) *y = g_input.mouse_y;
  return 0;
}

// Held buttons plus latched presses, and the latch is cleared: a click injected between reads
// gives its bit once, then 0.
int GetMouseInput() {
  int buttons = g_input.held_buttons | g_input.pressed_buttons;
  g_input.pressed_buttons = 0;
  return buttons;
}

// Returns the sum of the notches since the last read and resets it to zero.
int GetMouseWheelRotVol() {
  int notches = g_input.wheel_notches;
  g_input.wheel_notches = 0;
  return notches;
}

// The caller must supply 256 bytes; each is 1 when the key is held or was pressed since the last
// call, and the press latch is then cleared.
int GetHitKeyStateAll(char* key_state) {
  if (!key_state) return -1;
  for (size_t i = 0; i < 256; ++i) key_state[i] = static_cast<char>(g_input.held_keys[i] | g_input.pressed_keys[i]);
  g_input.pressed_keys.fill(0);
  return 0;
}

// Unlike GetHitKeyStateAll, this leaves the pressed latch set, so a tapped key keeps reading 1
// until a full-state read clears it.
int CheckHitKey(int key_code) {
  if (!valid_key(key_code)) return 0;
  pump_if_windowed();
  size_t index = static_cast<size_t>(key_code);
  return (g_input.held_keys[index] | g_input.pressed_keys[index]) ? 1 : 0;
}

// Returns at once when headless or before the frame loop has started.
int WaitKey() {
  if (is_headless() || !g_frame_settings.started) return 0;
  wait_for_window_key();
  return 0;
}

int GetActiveFlag() { return g_input.active ? 1 : 0; }

int SetDragFileValidFlag(int flag) {
  g_frame_settings.accept_dropped_files = flag != 0;
  return 0;
}

int GetDragFileNum() { return static_cast<int>(g_input.dropped_files.size()); }

// Hands over the newest dropped path, as the engine takes the latest drop.
// A path too long for the buffer is dropped and reported as not handed over.
int GetDragFilePath(char* cp932_path_out) {
  if (!cp932_path_out || g_input.dropped_files.empty()) return -1;
  std::string path = std::move(g_input.dropped_files.back());
  g_input.dropped_files.pop_back();
  // size() + 1 bytes are copied, so the longest path handed over is 1023 bytes.
  if (path.size() >= kDragPathBuffer) return -1;
  std::memcpy(cp932_path_out, path.c_str(), path.size() + 1);
  return 0;
}

int DragFileInfoClear() {
  g_input.dropped_files.clear();
  return 0;
}

}  // namespace kit

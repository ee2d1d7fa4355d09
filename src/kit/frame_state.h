// The kit's frame, window and input words, shared by its frame, input,
// window and headless files. Real SDL events and injected input both feed
// InputState through the same entry points, so both latch alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// The refresh rate assumed where the display does not say.
constexpr int kDefaultRefreshRate = 60;

// What the settings calls stored, and whether the kit has started.
struct FrameSettings {
  int graph_width = 640;
  int graph_height = 480;
  bool resizable = false;
  bool windowed = true;
  double extend_rate_x = 1.0;
  double extend_rate_y = 1.0;
  std::string title;  // CP932
  std::string archive_extension;
  void (*restore_callback)() = nullptr;
  bool accept_dropped_files = true;
  bool started = false;
};

struct InputState {
  int mouse_x = 0;  // in back-buffer pixels
  int mouse_y = 0;
  int held_buttons = 0;
  int pressed_buttons = 0;  // pressed since the last GetMouseInput
  int wheel_notches = 0;    // since the last GetMouseWheelRotVol
  std::array<uint8_t, 256> held_keys{};
  std::array<uint8_t, 256> pressed_keys{};  // pressed since the last GetHitKeyStateAll
  bool active = true;
  bool close_requested = false;
  std::vector<std::string> dropped_files;  // CP932, oldest first
};

extern FrameSettings g_frame_settings;
extern InputState g_input;
extern int g_virtual_clock_ms;
// Frames presented by ScreenFlip since the start of the run.
uint64_t presented_frame_count();

// Entry points of every input event, real or injected.
void input_mouse_moved(int x, int y);
void input_mouse_button(int button_bits, bool down);
void input_wheel(int notches);
void input_key(int key_code, bool down);
void input_file_dropped(const std::string& cp932_path);
void input_focus(bool active);
void input_close_requested();
// Typed text and input-method composition for the active text input.
void input_text(const std::string& utf8);
void input_composition(const std::string& utf8);
// A key going down, as the active text input sees it.
void text_input_key(int key_code);

// Switches to headless mode for the rest of the run: there is no display.
void fall_back_to_headless();

}  // namespace kit

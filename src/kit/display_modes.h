// The display modes the screen can be switched to in full screen, as the
// video driver lists them.
#pragma once

#include <vector>

namespace kit {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // 32 or 16; 24-bit modes count as 32
};

// At most this many modes are listed.
constexpr int MAX_DISPLAY_MODES = 1000;

// The mode at index (0-based) in the driver's order; false past the last
// mode, and for every index while no display is open.
bool EnumDisplaySettingsA(const char* device_name, int index, DisplayMode* out);

// Whether the list holds a mode of exactly that size.
bool display_lists_size(int width, int height);

// Tests (and headless runs) give the list themselves; an empty list means
// the driver's own again.
void set_display_modes(std::vector<DisplayMode> modes);

}  // namespace kit

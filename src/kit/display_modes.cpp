/*
 * Answers mode queries from a list given through set_display_modes or, while that list is empty,
 * from the video driver's modes of display 0, read again on every query. The state reset empties
 * the given list.
 */
#include "kit/display_modes.h"

#include <SDL.h>

#include "base/state_reset.h"

namespace kit {

namespace {

std::vector<DisplayMode> given_modes;

const bool display_modes_registered = register_state_reset([] { given_modes.clear(); });

// Formats of 24 bits or more count as 32, so a 24-bit mode reports 32; lower depths stand as they
// are.
int counted_bits(Uint32 format) {
  const int bits = SDL_BITSPERPIXEL(format);
  return bits >= 24 ? 32 : bits;
}

std::vector<DisplayMode> driver_modes() {
  std::vector<DisplayMode> modes;
  // Without initialised video the list is empty, so every index answers false.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return modes;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count && i < MAX_DISPLAY_MODES; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0) modes.push_back({mode.w, mode.h, counted_bits(mode.format)});
  }
  return modes;
}

std::vector<DisplayMode> current_modes() { return given_modes.empty() ? driver_modes() : given_modes; }

}  // namespace

bool EnumDisplaySettingsA(const char* /*device_name*/, int index, DisplayMode* out) {
  const std::vector<DisplayMode> modes = current_modes();
  if (index < 0 || index >= static_cast<int>(modes.size()) || index >= MAX_DISPLAY_MODES || !out) return false;
  *out = modes[index];
  return true;
}

bool display_lists_size(int width, int height) {
  for (const DisplayMode& mode : current_modes()) {
    if (mode.width == width && mode.height == height) return true;
  }
  return false;
}

void set_display_modes(std::vector<DisplayMode> modes) { given_modes = std::move(modes); }

}  // namespace kit

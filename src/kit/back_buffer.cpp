#include <algorithm>
#include <cstddef>
#include <vector>

#include "kit/blend_kernels.h"
#include "kit/draw_state.h"
#include "kit/picture.h"

namespace kit {

namespace {
std::vector<uint32_t> back_pixels;
BackBuffer current;
// ClsDrawScreen only marks the screen: the clear is done when the screen is
// next read or drawn on, unless that draw writes every pixel anyway.
bool clear_pending = false;

void settle_clear() {
  if (!clear_pending) return;
  clear_pending = false;
  std::fill(back_pixels.begin(), back_pixels.end(), kernels::kAlphaMask);
}
}  // namespace

BackBuffer back_buffer() {
  settle_clear();
  return current;
}

ScreenSize back_buffer_size() { return {current.width, current.height}; }

BackBuffer back_buffer_to_draw(int64_t left, int64_t top, int64_t right, int64_t bottom, bool writes_opaque) {
  if (writes_opaque && left <= 0 && top <= 0 && right >= current.width && bottom >= current.height) {
    clear_pending = false;
  }
  return back_buffer();
}

void clear_back_buffer() { clear_pending = true; }

void resize_back_buffer(int width, int height) {
  clear_pending = false;
  if (width <= 0 || height <= 0) {
    back_pixels.clear();
    current = BackBuffer{};
    return;
  }
  back_pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
  current = BackBuffer{width, height, back_pixels.data()};
}

}  // namespace kit

#include <cstddef>
#include <vector>

#include "kit/picture.h"

namespace kit {

namespace {
std::vector<uint32_t> back_pixels;
BackBuffer current;
}  // namespace

BackBuffer back_buffer() { return current; }

void resize_back_buffer(int width, int height) {
  if (width <= 0 || height <= 0) {
    back_pixels.clear();
    current = BackBuffer{};
    return;
  }
  back_pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
  current = BackBuffer{width, height, back_pixels.data()};
}

}  // namespace kit

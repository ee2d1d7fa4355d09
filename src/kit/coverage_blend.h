// Text laid over 32-bit pixels: a coverage bitmap (one byte a pixel, 0 clear
// to 255 full) mixes a colour into 0xAARRGGBB pixels, which come out opaque.
// The plain strings of the back buffer and the window menu's captions both
// draw through it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

struct CoverageBitmap {
  const uint8_t* bytes = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t pitch = 0;  // bytes from one row to the next
};

// Each pixel channel becomes (under * (255 - cover) + colour * cover) / 255.
inline uint32_t mix_by_coverage(uint32_t under, uint32_t colour, unsigned cover) {
  uint32_t mixed = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned a = (under >> shift) & 0xFF;
    const unsigned b = (colour >> shift) & 0xFF;
    mixed |= ((a * (255 - cover) + b * cover) / 255) << shift;
  }
  return mixed;
}

// Mixes the colour into width x height pixels (rows top-down) through the
// coverage, its top-left at (left, top), clipped to the pixels.
inline void blend_coverage(uint32_t* pixels, int width, int height, const CoverageBitmap& coverage, int left,
                           int top, uint32_t colour) {
  for (int row = 0; row < coverage.height; ++row) {
    const int y = top + row;
    if (y < 0 || y >= height) continue;
    const uint8_t* cover = coverage.bytes + row * coverage.pitch;
    for (int column = 0; column < coverage.width; ++column) {
      const int x = left + column;
      if (x < 0 || x >= width) continue;
      uint32_t& pixel = pixels[static_cast<size_t>(y) * width + x];
      pixel = mix_by_coverage(pixel, colour, cover[column]);
    }
  }
}

}  // namespace kit

// Small helpers for the kit's picture and drawing tests: graphs made from
// pixel lists and a back buffer read as words.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/picture.h"
#include "shell/state.h"

namespace kit_test {

// BGRA word helpers: 0xAARRGGBB.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A straight-alpha soft image holding the given pixels, rows top-down.
inline int soft_image_of(int width, int height, const std::vector<uint32_t>& pixels) {
  const int image = kit::MakeARGB8ColorSoftImage(width, height);
  std::memcpy(kit::GetImageAddressSoftImage(image), pixels.data(), pixels.size() * 4);
  return image;
}

inline int graph_of(int width, int height, const std::vector<uint32_t>& pixels) {
  const int image = soft_image_of(width, height, pixels);
  const int graph = kit::CreateGraphFromSoftImage(image);
  kit::DeleteSoftImage(image);
  return graph;
}

inline int solid_graph(int width, int height, uint32_t pixel) {
  return graph_of(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel));
}

inline uint32_t screen_pixel(int x, int y) {
  const kit::BackBuffer screen = kit::back_buffer();
  return screen.pixels[static_cast<size_t>(y) * screen.width + x];
}

inline std::vector<uint32_t> screen_pixels() {
  const kit::BackBuffer screen = kit::back_buffer();
  return {screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height};
}

inline void fill_screen(uint32_t pixel) {
  const kit::BackBuffer screen = kit::back_buffer();
  std::fill(screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height, pixel);
}

// Starts every test from a clean kit with a small back buffer.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    kit::resize_back_buffer(8, 6);
    fill_screen(kBlue);
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  }
  void TearDown() override { reset_engine_state(); }
};

}  // namespace kit_test

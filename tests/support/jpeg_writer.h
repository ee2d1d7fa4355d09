// JPEG pictures for tests, made with libjpeg in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

// A width x height JPEG of one colour at the highest quality, so decoded
// pixels land within a few levels of (red, green, blue).
std::vector<uint8_t> encode_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace test_support

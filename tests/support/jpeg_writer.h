// JPEG pictures for tests, made with libjpeg in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

// A width x height JPEG of one colour at the highest quality, so decoded
// pixels land within a few levels of (red, green, blue).
std::vector<uint8_t> encode_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

// The same colour as a CMYK JPEG, which the engine's reader cannot show.
std::vector<uint8_t> encode_cmyk_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

// One scan of a progressive JPEG: the components it carries (0 luma, 1 and
// 2 chroma), its band of coefficients and its successive-approximation bits.
struct JpegScan {
  std::vector<int> components;
  int first = 0;
  int last = 0;
  int high_bit = 0;
  int low_bit = 0;
};

// The same picture written as a progressive JPEG with these scans.
std::vector<uint8_t> encode_progressive_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                                                  const std::vector<JpegScan>& scans);

}  // namespace test_support

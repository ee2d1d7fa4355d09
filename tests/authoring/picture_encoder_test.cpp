#include "authoring/picture_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t crc32_of(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

void put_be32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The signature and header of an 8-bit RGBA PNG of that size; the reader
// learns the size from these alone, so no pixel data needs to follow.
void put_chunk(Bytes& png, const char* type, const Bytes& data) {
  put_be32(png, uint32_t(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put_be32(png, crc32_of(&png[start], png.size() - start));
}

// An 8-bit RGBA PNG of that size without pixel data: the reader learns the
// size before it reads any.
Bytes png_header_only(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // depth, RGBA, methods
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", {});
  put_chunk(png, "IEND", {});
  return png;
}

// Pictures the format cannot hold or the engine would refuse to decode are
// refused when packing, never packed to fail at play time.
TEST(PictureEncoderTest, PicturesTooLargeForTheEngineAreRefused) {
  test_support::TempFolder folder;
  for (const auto& [width, height] : {std::pair{70000u, 1u}, std::pair{1u, 70000u}, std::pair{20000u, 4000u}}) {
    const std::string path = folder.file("big.png");
    test_support::write_bytes(folder.path(), "big.png", png_header_only(width, height));
    authoring::PixelImage image;
    std::string error;
    EXPECT_FALSE(authoring::read_png_file(path, image, error)) << width << "x" << height;
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
  }
}

}  // namespace

#include "authoring/picture_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/picture_decoder.h"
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

// A picture larger than the sample the stages are chosen on decodes to its
// own pixels, and packs within a few percent of the best of every stage
// combination tried on the whole picture.
TEST(PictureEncoderTest, LargePicturesChooseTheirStagesOnASample) {
  struct Case {
    bool flat;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    authoring::PixelImage image{700, 500, std::vector<uint8_t>(700 * 500 * 4)};
    uint32_t noise = 1;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        uint8_t* p = &image.bgra[(size_t(y) * 700 + size_t(x)) * 4];
        noise = noise * 1103515245u + 12345u;
        const int grain = c.flat ? 0 : int(noise >> 16) % 5 - 2;
        p[0] = uint8_t(c.flat ? (x < 350 ? 20 : 200) : x / 3 + grain);
        p[1] = uint8_t(c.flat ? 90 : y / 2 + grain);
        p[2] = uint8_t(c.flat ? (y < 250 ? 30 : 130) : (x + y) / 5 + grain);
        p[3] = uint8_t(c.flat && x > 600 ? 0 : 255);
      }
    }
    const Bytes entry = authoring::encode_picture_smallest(image);
    size_t smallest = SIZE_MAX;
    for (uint8_t flags : {0, 0x40, 0x80, 0xC0})
      smallest = std::min(smallest, authoring::encode_picture(image, flags).size());
    EXPECT_LE(entry.size(), smallest * 105 / 100) << "flat " << c.flat;
    const std::optional<PictureHeader> header = parse_picture_header(entry.data(), entry.size());
    ASSERT_TRUE(header.has_value());
    Bytes pixels(header->raw_size());
    ASSERT_TRUE(decode_picture_pixels(entry.data(), *header, pixels.data()));
    EXPECT_EQ(pixels, image.bgra) << "flat " << c.flat;
  }
}

}  // namespace

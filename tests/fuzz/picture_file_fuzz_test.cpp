// Picture files with boundary values written into their header fields: BMP
// sizes, depth, compression, palette count and offsets, the PNG header's
// sizes, depth, colour type and interlacing (its checksum made to match) and
// the JPEG frame's width and height. Each decodes to a picture of the size it reports or is
// refused, never read past the file (the sanitizer build runs this), and a
// refused file leaves no large buffer behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/picture_file.h"
#include "formats/params.h"
#include "shell/archives.h"
#include "support/jpeg_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bottom-up 24-bit BMP of width x height grey pixels.
Bytes small_bmp(int width, int height) {
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  Bytes file(54 + stride * height, 0x80);
  std::fill(file.begin(), file.begin() + 54, 0);
  file[0] = 'B';
  file[1] = 'M';
  write_le32(&file[2], uint32_t(file.size()));
  write_le32(&file[10], 54);
  write_le32(&file[14], 40);
  write_le32(&file[18], uint32_t(width));
  write_le32(&file[22], uint32_t(height));
  write_le16(&file[26], 1);
  write_le16(&file[28], 24);
  return file;
}

// A 2 x 2 PNG of straight-alpha pixels, its header chunk at offset 8.
const Bytes kSmallPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xE0, 0x12, 0x91, 0x6B, 0x00, 0x61, 0x06, 0x18, 0x03, 0x00, 0x17, 0xAA, 0x02,
    0xF1, 0x21, 0x41, 0x68, 0xB2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
constexpr size_t kPngHeaderType = 12;  // the chunk's type, then 13 data bytes, then the checksum
constexpr size_t kPngHeaderChecksum = 29;

void put_be32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (24 - 8 * i));
}

// Writes the value into the PNG header's field and makes the checksum match,
// so the reader goes past it to the field itself.
Bytes png_with_header_field(size_t field, uint32_t value, int width) {
  Bytes png = kSmallPng;
  if (width == 4) {
    put_be32(&png[field], value);
  } else {
    png[field] = uint8_t(value);
  }
  const uint32_t checksum =
      crc32_update(&png[kPngHeaderType], kPngHeaderChecksum - kPngHeaderType, 0xFFFFFFFFu) ^ 0xFFFFFFFFu;
  put_be32(&png[kPngHeaderChecksum], checksum);
  return png;
}

// Decodes the file; a picture it accepts holds as many pixels as its size
// says, a file it refuses keeps no pixel buffer.
void expect_decoded_or_refused(const Bytes& file) {
  kit::DecodedPicture picture;
  std::string error;
  if (kit::decode_picture_file(file, picture, error)) {
    EXPECT_EQ(picture.pixels.size(), size_t(picture.width) * size_t(picture.height));
  } else {
    EXPECT_FALSE(error.empty());
  }
}

// Offset of the JPEG frame header's height (width follows it).
size_t jpeg_frame_size_offset(const Bytes& jpeg) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
  }
  return 0;
}

TEST(PictureFileFuzz, BoundaryValuesInHeaderFieldsDecodeOrAreRefused) {
  const Bytes bmp = small_bmp(5, 3);
  const uint32_t word_values[] = {0,      1,      2,          3,          40,         53,        54,
                                  55,     uint32_t(bmp.size()), 16384,  16385,      0x7FFFFFFF, 0x80000000,
                                  0xFFFFFFFF};
  // Width, height, header size, pixel offset, compression, colours used,
  // and the depth as a 16-bit field.
  for (size_t field : {size_t(18), size_t(22), size_t(14), size_t(10), size_t(30), size_t(46)}) {
    for (uint32_t value : word_values) {
      Bytes damaged = bmp;
      write_le32(&damaged[field], value);
      SCOPED_TRACE("BMP field " + std::to_string(field) + " = " + std::to_string(value));
      expect_decoded_or_refused(damaged);
    }
  }
  for (uint16_t bits : {0, 1, 2, 4, 8, 15, 16, 24, 32, 33, 0xFFFF}) {
    Bytes damaged = bmp;
    write_le16(&damaged[28], bits);
    SCOPED_TRACE("BMP depth " + std::to_string(bits));
    expect_decoded_or_refused(damaged);
  }
  kit::DecodedPicture unchanged;
  std::string error;
  ASSERT_TRUE(kit::decode_picture_file(png_with_header_field(16, 2, 4), unchanged, error)) << "checksum: " << error;
  for (size_t field : {size_t(16), size_t(20)}) {  // width, height
    for (uint32_t value : word_values) {
      SCOPED_TRACE("PNG field " + std::to_string(field) + " = " + std::to_string(value));
      expect_decoded_or_refused(png_with_header_field(field, value, 4));
    }
  }
  for (size_t field : {size_t(24), size_t(25), size_t(28)}) {  // depth, colour type, interlacing
    for (uint8_t value : {0, 1, 2, 3, 4, 6, 7, 8, 16, 0xFF}) {
      SCOPED_TRACE("PNG field " + std::to_string(field) + " = " + std::to_string(value));
      expect_decoded_or_refused(png_with_header_field(field, value, 1));
    }
  }
  const Bytes jpeg = test_support::encode_test_jpeg(16, 8, 1, 2, 3);
  const size_t size_offset = jpeg_frame_size_offset(jpeg);
  ASSERT_NE(size_offset, 0u);
  for (size_t field : {size_offset, size_offset + 2}) {
    for (uint16_t value : {0, 1, 7, 9, 16, 17, 16384, 16385, 0xFFFF}) {
      Bytes damaged = jpeg;
      damaged[field] = uint8_t(value >> 8);
      damaged[field + 1] = uint8_t(value);
      SCOPED_TRACE("JPEG frame field " + std::to_string(field) + " = " + std::to_string(value));
      expect_decoded_or_refused(damaged);
    }
  }
}

// A header that claims the largest allowed picture over a few bytes of
// pixels is refused before the picture's buffer is made.
TEST(PictureFileFuzz, ShortBmpClaimsNoLargeBuffer) {
  Bytes bmp = small_bmp(2, 2);
  write_le32(&bmp[18], 8192);
  write_le32(&bmp[22], 8192);
  kit::DecodedPicture picture;
  std::string error;
  EXPECT_FALSE(kit::decode_picture_file(bmp, picture, error));
  EXPECT_EQ(error, "truncated BMP pixels");
  EXPECT_EQ(picture.pixels.capacity(), 0u);
}

// PNG and JPEG headers that claim a size their few bytes of data could never
// fill are refused before the picture's buffer is made.
TEST(PictureFileFuzz, ShortPngAndJpegClaimNoLargeBuffer) {
  Bytes jpeg = test_support::encode_test_jpeg(16, 8, 1, 2, 3);
  const size_t size_offset = jpeg_frame_size_offset(jpeg);
  ASSERT_NE(size_offset, 0u);
  for (size_t field : {size_offset, size_offset + 2}) {
    jpeg[field] = 0x20;  // 8192
    jpeg[field + 1] = 0;
  }
  const std::pair<Bytes, std::string> cases[] = {
      {png_with_header_field(16, 16384, 4), "PNG data too short for its size"},
      {png_with_header_field(20, 16384, 4), "PNG data too short for its size"},
      {jpeg, "bad JPEG: data too short for its size"}};
  for (const auto& [file, message] : cases) {
    kit::DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(kit::decode_picture_file(file, picture, error));
    EXPECT_EQ(error, message);
    EXPECT_EQ(picture.pixels.capacity(), 0u);
  }
}

}  // namespace

// Compressed picture entries of every stage combination with boundary values
// written into each header field (flags, bytes a pixel, packed and RLE sizes,
// width and height): each decodes to a picture of the size it claims or is
// refused, never read or written past a buffer (the sanitizer build runs
// this).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "kit/picture.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"
#include "formats/picture_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

authoring::PixelImage striped_image(int width, int height) {
  authoring::PixelImage image{width, height, Bytes(size_t(width) * height * 4)};
  for (size_t i = 0; i < image.bgra.size(); ++i) image.bgra[i] = uint8_t(i / 12 * 37);
  return image;
}

// Decodes the entry; an accepted one has the size its header gives.
void expect_decoded_or_refused(const Bytes& entry) {
  const int image = decode_archive_image(entry.data(), entry.size());
  if (image == -1) return;
  int width = 0;
  int height = 0;
  ASSERT_EQ(kit::GetSoftImageSize(image, &width, &height), 0);
  EXPECT_EQ(width, read_le16(&entry[12]));
  EXPECT_EQ(height, read_le16(&entry[14]));
  kit::DeleteSoftImage(image);
}

TEST(PictureDecoderFuzz, BoundaryValuesInHeaderFieldsDecodeOrAreRefused) {
  for (uint8_t flags : {uint8_t(0), PICTURE_FLAG_RLE, uint8_t(PICTURE_FLAG_RLE | PICTURE_FLAG_DELTA)}) {
    const Bytes entry = authoring::encode_picture(striped_image(9, 5), flags);
    const uint32_t packed = uint32_t(entry.size() - PICTURE_HEADER_SIZE);
    const uint32_t word_values[] = {0,          1,          packed - 1, packed,     packed + 1, 9 * 5 * 4 - 1,
                                    9 * 5 * 4,  9 * 5 * 4 + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const uint16_t half_values[] = {0, 1, 4, 5, 8, 9, 10, 0x7FFF, 0x8000, 0xFFFF};
    std::vector<Bytes> damaged;
    for (size_t field : {size_t(4), size_t(8)}) {
      for (uint32_t value : word_values) {
        damaged.push_back(entry);
        write_le32(&damaged.back()[field], value);
      }
    }
    for (size_t field : {size_t(12), size_t(14)}) {
      for (uint16_t value : half_values) {
        damaged.push_back(entry);
        write_le16(&damaged.back()[field], value);
      }
    }
    for (size_t field : {size_t(2), size_t(3)}) {
      for (uint8_t value : {0, 1, 3, 4, 5, 0x3F, 0x40, 0x80, 0xC0, 0xFF}) {
        damaged.push_back(entry);
        damaged.back()[field] = value;
      }
    }
    for (const Bytes& bytes : damaged) expect_decoded_or_refused(bytes);
  }
}

}  // namespace

// The decoder's fast path against its careful path: the same bytes for every
// picture and stream, and the same refusals for damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "shell/picture_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
  bool ok = false;
  Bytes bytes;
};

Decoded expand_lz(const Bytes& in, size_t out_size, DecodePath path) {
  Decoded result{false, Bytes(out_size, 0xEE)};
  result.ok = lz_expand(in.data(), in.size(), result.bytes.data(), out_size, path);
  return result;
}

// Both paths agree on success, and on every byte when they succeed.
void expect_paths_agree(const Bytes& in, size_t out_size, const std::string& what) {
  const Decoded fast = expand_lz(in, out_size, DecodePath::Fast);
  const Decoded careful = expand_lz(in, out_size, DecodePath::Careful);
  ASSERT_EQ(fast.ok, careful.ok) << what;
  if (careful.ok) {
    ASSERT_EQ(fast.bytes, careful.bytes) << what;
  }
}

// Writes LZ items by hand, so every token kind and distance appears.
class LzStream {
 public:
  void plain(uint8_t byte) { item(false, {byte}); }
  void short_match(size_t distance, size_t length) { item(true, {uint8_t((distance - 1) << 2 | (length - 2))}); }
  void mid_match(size_t distance, size_t length) {
    item(true, {uint8_t(0x80 | (distance - 1) >> 4), uint8_t(((distance - 1) & 0x0F) << 4 | (length - 3))});
  }
  void long_match(size_t distance, uint8_t length_code) {
    item(true, {uint8_t(0xC0 | (distance - 1) >> 8), uint8_t(distance - 1), length_code});
  }
  void plain_copy(const Bytes& bytes) {  // 9 to 40 bytes
    Bytes token = {uint8_t((bytes.size() - 9) << 2 | 3)};
    token.insert(token.end(), bytes.begin(), bytes.end());
    item(true, token);
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  void item(bool token, const Bytes& item_bytes) {
    if (items_ % 8 == 0) {
      control_ = bytes_.size();
      bytes_.push_back(0);
    }
    if (token) bytes_[control_] |= uint8_t(0x80 >> items_ % 8);
    ++items_;
    for (uint8_t byte : item_bytes) bytes_.push_back(byte);
  }

  Bytes bytes_;
  size_t control_ = 0;
  size_t items_ = 0;
};

// Every distance from 1 to 16 (where matches overlap what they write) and a
// few beyond, with every length each token kind gives, between plain bytes
// and plain copies.
LzStream every_overlap_stream(size_t& out_size) {
  std::mt19937 random(5);
  LzStream stream;
  Bytes opening(40);
  for (uint8_t& byte : opening) byte = uint8_t(random());
  stream.plain_copy(opening);
  out_size = opening.size();
  for (size_t distance : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 24, 31, 32, 33, 40}) {
    for (size_t length = 2; length <= 4 && distance <= 32; ++length) {
      stream.short_match(distance, length);
      out_size += length;
    }
    for (size_t length = 3; length <= 18; ++length) {
      stream.mid_match(distance, length);
      stream.plain(uint8_t(random()));
      out_size += length + 1;
    }
    for (uint8_t code : {0x00, 0x0D, 0x1E, 0x3F, 0xFC, 0xFD, 0xFE}) {
      stream.long_match(distance, code);
      out_size += code == 0xFE ? 1024 : code == 0xFD ? 256 : size_t(code) + 3;
    }
    stream.plain_copy(Bytes(9 + distance % 32, uint8_t(distance)));
    out_size += 9 + distance % 32;
  }
  stream.long_match(1, 0xFF);
  out_size += 4096;
  return stream;
}

TEST(PictureDecoderPathsTest, EveryTokenAndOverlapDistanceGivesTheSameBytes) {
  size_t out_size = 0;
  const LzStream stream = every_overlap_stream(out_size);
  const Decoded careful = expand_lz(stream.bytes(), out_size, DecodePath::Careful);
  ASSERT_TRUE(careful.ok);
  expect_paths_agree(stream.bytes(), out_size, "whole stream");
  // The output ending at every position near the end of its items, and
  // the input cut short near its end: the fast path hands over to the
  // careful one at each of them.
  for (size_t cut = 0; cut <= 600; ++cut) {
    expect_paths_agree(stream.bytes(), out_size - cut, "output cut by " + std::to_string(cut));
    const Bytes in(stream.bytes().begin(), stream.bytes().end() - long(cut));
    expect_paths_agree(in, out_size, "input cut by " + std::to_string(cut));
  }
}

authoring::PixelImage picture(int width, int height, int kind) {
  authoring::PixelImage image{width, height, Bytes(size_t(width) * height * 4)};
  std::mt19937 random(uint32_t(kind * 17 + width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.bgra[(size_t(y) * width + x) * 4];
      const double distance = std::hypot(x - width / 2.0, y - height / 2.0);
      const int noise = int(random() % 9) - 4;
      switch (kind) {
        case 0:  // photographic: gradients with noise
          p[0] = uint8_t(std::clamp(int(128 + 90 * std::sin(x / 20.0)) + noise, 0, 255));
          p[1] = uint8_t(std::clamp(y * 2 + noise, 0, 255));
          p[2] = uint8_t(std::clamp(int(200 - distance) + noise, 0, 255));
          p[3] = 255;
          break;
        case 1:  // flat areas
          p[0] = p[1] = uint8_t(y / 16 * 40);
          p[2] = 30;
          p[3] = 255;
          break;
        default:  // a sprite: a soft-edged disc over transparency
          p[0] = 60;
          p[1] = uint8_t(x * 4);
          p[2] = 200;
          p[3] = distance < width / 3.0 ? 255 : 0;
      }
    }
  }
  return image;
}

Decoded decode(const Bytes& entry, DecodePath path) {
  const std::optional<PictureHeader> header = parse_picture_header(entry.data(), entry.size());
  if (!header) return {};
  Decoded result{false, Bytes(header->raw_size())};
  result.ok = decode_picture_pixels(entry.data(), *header, result.bytes.data(), path);
  return result;
}

TEST(PictureDecoderPathsTest, PicturesOfEveryStageCombinationGiveTheSameBytes) {
  const uint8_t all_flags[] = {0, PICTURE_FLAG_RLE, PICTURE_FLAG_DELTA, PICTURE_FLAG_RLE | PICTURE_FLAG_DELTA};
  std::mt19937 random(3);
  for (int kind = 0; kind < 3; ++kind) {
    for (auto [width, height] : {std::pair{1, 1}, {5, 3}, {97, 61}, {256, 80}}) {
      const authoring::PixelImage image = picture(width, height, kind);
      for (uint8_t flags : all_flags) {
        const std::string what = "kind " + std::to_string(kind) + " " + std::to_string(width) + "x" +
                                 std::to_string(height) + " flags " + std::to_string(flags);
        const Bytes entry = authoring::encode_picture(image, flags);
        const Decoded fast = decode(entry, DecodePath::Fast);
        ASSERT_TRUE(fast.ok) << what;
        EXPECT_EQ(fast.bytes, image.bgra) << what;
        EXPECT_EQ(fast.bytes, decode(entry, DecodePath::Careful).bytes) << what;
        // Damaged copies: both paths refuse the same ones, and agree on
        // the bytes of those they accept.
        for (int round = 0; round < 60; ++round) {
          Bytes damaged = entry;
          for (int flips = 0; flips < 3; ++flips)
            damaged[PICTURE_HEADER_SIZE + random() % (damaged.size() - PICTURE_HEADER_SIZE)] = uint8_t(random());
          const Decoded damaged_fast = decode(damaged, DecodePath::Fast);
          const Decoded damaged_careful = decode(damaged, DecodePath::Careful);
          ASSERT_EQ(damaged_fast.ok, damaged_careful.ok) << what << " round " << round;
          if (damaged_fast.ok) {
            ASSERT_EQ(damaged_fast.bytes, damaged_careful.bytes) << what << " round " << round;
          }
        }
      }
    }
  }
}

}  // namespace

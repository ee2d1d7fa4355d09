// The decoder's fast path against its careful path: the same bytes for every
// picture and stream, and the same refusals for damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "formats/picture_decoder.h"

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

// The format read the plainest way, one byte at a time, as the reference
// both paths must match: the same refusals (the input ending inside an
// item, a match reaching before the output's start) and the same bytes.
Decoded reference_expand(const Bytes& in, size_t out_size) {
  Decoded result{false, Bytes(out_size, 0xEE)};
  Bytes& out = result.bytes;
  size_t ip = 0;
  size_t op = 0;
  const auto next = [&](uint8_t& byte) {
    if (ip == in.size()) return false;
    byte = in[ip++];
    return true;
  };
  uint8_t control = 0;
  int bits_left = 0;
  while (op < out_size) {
    if (bits_left == 0) {
      if (!next(control)) return result;
      bits_left = 8;
    }
    const bool token = control & 0x80;
    control = uint8_t(control << 1);
    --bits_left;
    uint8_t t = 0;
    if (!next(t)) return result;
    if (!token) {
      out[op++] = t;
      continue;
    }
    if (t < 0x80 && (t & 3) == 3) {
      for (size_t count = t / 4 + 9; count > 0 && op < out_size; --count)
        if (!next(out[op++])) return result;
      continue;
    }
    size_t distance = 0;
    size_t length = 0;
    uint8_t b = 0;
    uint8_t n = 0;
    if (t < 0x80) {
      distance = t / 4 + 1;
      length = t % 4 + 2;
    } else if (t < 0xC0) {
      if (!next(b)) return result;
      distance = (t & 0x3F) * 16 + b / 16 + 1;
      length = b % 16 + 3;
    } else {
      if (!next(b) || !next(n)) return result;
      distance = (t & 0x3F) * 256 + b + 1;
      length = n == 0xFF ? 4096 : n == 0xFE ? 1024 : n == 0xFD ? 256 : n + 3;
    }
    if (distance > op) return result;
    for (; length > 0 && op < out_size; --length, ++op) out[op] = out[op - distance];
  }
  result.ok = true;
  return result;
}

// Both paths give what the reference gives.
void expect_reference(const Bytes& in, size_t out_size, const std::string& what) {
  const Decoded reference = reference_expand(in, out_size);
  for (DecodePath path : {DecodePath::Fast, DecodePath::Careful}) {
    const Decoded decoded = expand_lz(in, out_size, path);
    const std::string which = what + (path == DecodePath::Fast ? " (fast)" : " (careful)");
    ASSERT_EQ(decoded.ok, reference.ok) << which;
    if (reference.ok) {
      ASSERT_EQ(decoded.bytes, reference.bytes) << which;
    }
  }
}

// A stream of random items, mostly matches overlapping their own output
// (distances 1 to 16) and near ones as pictures have them, with plain
// bytes, plain copies and now and then a long run; out_size is what it
// decodes to.
LzStream random_stream(uint32_t seed, size_t items, size_t& out_size) {
  std::mt19937 random(seed);
  LzStream stream;
  out_size = 0;
  const auto distance_up_to = [&](size_t most) { return 1 + random() % std::min(most, out_size); };
  for (size_t i = 0; i < items; ++i) {
    const unsigned kind = out_size == 0 ? 0 : random() % 8;
    if (kind == 0) {
      stream.plain(uint8_t(random()));
      out_size += 1;
    } else if (kind == 1) {
      Bytes bytes(9 + random() % 32);
      for (uint8_t& byte : bytes) byte = uint8_t(random());
      stream.plain_copy(bytes);
      out_size += bytes.size();
    } else if (kind == 2) {
      const size_t length = 2 + random() % 3;
      stream.short_match(distance_up_to(random() % 2 ? 16 : 32), length);
      out_size += length;
    } else if (kind <= 5) {
      const size_t length = 3 + random() % 16;
      stream.mid_match(distance_up_to(random() % 2 ? 16 : 1024), length);
      out_size += length;
    } else {
      const uint8_t code = random() % 40 == 0 ? uint8_t(0xFD + random() % 3) : uint8_t(random() % 40);
      stream.long_match(distance_up_to(random() % 2 ? 16 : 16384), code);
      out_size += code == 0xFF ? 4096 : code == 0xFE ? 1024 : code == 0xFD ? 256 : size_t(code) + 3;
    }
  }
  return stream;
}

TEST(PictureDecoderPathsTest, BothPathsGiveWhatAPlainByteWiseReadingGives) {
  size_t out_size = 0;
  const LzStream overlaps = every_overlap_stream(out_size);
  expect_reference(overlaps.bytes(), out_size, "every overlap");
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const LzStream stream = random_stream(seed, 300, out_size);
    const Bytes& bytes = stream.bytes();
    const std::string what = "seed " + std::to_string(seed);
    ASSERT_TRUE(reference_expand(bytes, out_size).ok) << what;
    expect_reference(bytes, out_size, what);
    std::mt19937 random(seed);
    // Cut short at every byte, so at every item's edge and inside every
    // token; damaged at every byte; and asked for less or more output.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      expect_reference(Bytes(bytes.begin(), bytes.begin() + long(cut)), out_size,
                       what + " cut at " + std::to_string(cut));
      Bytes damaged = bytes;
      damaged[cut] = uint8_t(random());
      expect_reference(damaged, out_size, what + " damaged at " + std::to_string(cut));
    }
    for (size_t size : {out_size / 3, out_size - 1, out_size + 1})
      expect_reference(bytes, size, what + " output size " + std::to_string(size));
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
      size_t smallest = SIZE_MAX;
      for (uint8_t flags : all_flags) {
        const std::string what = "kind " + std::to_string(kind) + " " + std::to_string(width) + "x" +
                                 std::to_string(height) + " flags " + std::to_string(flags);
        const Bytes entry = authoring::encode_picture(image, flags);
        EXPECT_EQ(entry[2], flags) << what;
        smallest = std::min(smallest, entry.size());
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
      // The packer keeps the smallest of the four.
      EXPECT_EQ(authoring::encode_picture_smallest(image).size(), smallest);
    }
  }
}

}  // namespace

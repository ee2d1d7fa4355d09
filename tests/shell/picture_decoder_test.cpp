/*
 * Pins down the picture entry decoder piece by piece: the LZ expander against hand-built items,
 * the RLE expander, the per-pixel delta undo, header checks that refuse entries describing no
 * sensible picture, and robustness against cut and damaged entries. Entries come from the
 * authoring encoder and are decoded by parsing the header first, then expanding into a buffer of
 * its raw size.
 */
#include "formats/picture_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "authoring/picture_encoder.h"
#include "kit/picture.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The output is prefilled with 0xEE so bytes the expander never writes stay visible.
Bytes expand_lz(const Bytes& in, size_t out_size, bool* ok = nullptr) {
  Bytes out(out_size, 0xEE);
  const bool done = lz_expand(in.data(), in.size(), out.data(), out.size());
  if (ok) *ok = done;
  return out;
}

Bytes repeated(size_t count, uint8_t byte) { return Bytes(count, byte); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Bytes count up from first, wrapping past 255.
Bytes counting(size_t count, uint8_t first) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(first + i);
  return bytes;
}

// The LZ items of the format, each with the output it must give.
TEST(PictureDecoderTest, LzTokenTable) {
  struct TokenCase {
    const char* what;
    Bytes in;
    Bytes out;
  };
  // A control byte's bits, high bit first, mark which of the next eight items are tokens, so 0x40
  // makes the second item one. Token 0x00 is a short match of distance 0 / 4 + 1 = 1 and length 0
  // % 4 + 2 = 2; in the mid-match case control 0xC0 makes 0x23 a plain copy of 35 / 4 + 9 = 17
  // bytes and 0x81 0x0F a match of distance 16 + 0 + 1 = 17, length 15 + 3 = 18.
  const std::vector<TokenCase> cases = {
      {"plain bytes", {0x00, 'a', 'b', 'c'}, {'a', 'b', 'c'}},
      {"token 0x03 copies 9 bytes", concat({{0x80, 0x03}, counting(9, 1)}), counting(9, 1)},
      {"token 0x7F copies 40 bytes", concat({{0x80, 0x7F}, counting(40, 1)}), counting(40, 1)},
      {"token 0x00 repeats the last byte twice", {0x40, 'X', 0x00}, {'X', 'X', 'X'}},
      {"short match distance 2 length 4", {0x20, 'a', 'b', 0x06}, {'a', 'b', 'a', 'b', 'a', 'b'}},
      {"mid match distance 1 length 3", {0x40, 'Z', 0x80, 0x00}, repeated(4, 'Z')},
      {"mid match distance 17 length 18", concat({{0xC0, 0x23}, counting(17, 1), {0x81, 0x0F}}),
       concat({counting(17, 1), counting(17, 1), {1}})},
      {"long match length byte 0xFF copies 4096", {0x40, 'Q', 0xC0, 0x00, 0xFF}, repeated(4097, 'Q')},
      {"long match length byte 0xFE copies 1024", {0x40, 'Q', 0xC0, 0x00, 0xFE}, repeated(1025, 'Q')},
      {"long match length byte 0xFD copies 256", {0x40, 'Q', 0xC0, 0x00, 0xFD}, repeated(257, 'Q')},
      {"long match length byte 0xFC copies 255", {0x40, 'Q', 0xC0, 0x00, 0xFC}, repeated(256, 'Q')},
      {"a second control byte after eight items",
       {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0x1C},
       {1, 2, 3, 4, 5, 6, 7, 8, 1, 2}},
  };
  for (const TokenCase& c : cases) {
    bool ok = false;
    EXPECT_EQ(expand_lz(c.in, c.out.size(), &ok), c.out) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
}

TEST(PictureDecoderTest, LzStopsAtTheOutputSizeAndRefusesCorruptInput) {
  // An item running past the output is cut at the output's end.
  EXPECT_EQ(expand_lz({0x40, 'Q', 0xC0, 0x00, 0xFF}, 10), repeated(10, 'Q'));
  EXPECT_EQ(expand_lz(concat({{0x80, 0x7F}, counting(40, 1)}), 5), counting(5, 1));
  struct Corrupt {
    const char* what;
    Bytes in;
  };
  // 0x04 is a short match of distance 2 with nothing written yet, 0xC1 0x00 reaches back 257 bytes
  // past one written byte, and 0x07 asks for a 10-byte plain copy with only 2 following.
  for (const Corrupt& c : std::vector<Corrupt>{
           {"a match before the start", {0x80, 0x04}},
           {"a long match reaching back too far", {0x40, 'a', 0xC1, 0x00, 0x00}},
           {"input ends before the output is full", {0x00, 'a'}},
           {"a literal copy cut short", {0x80, 0x07, 1, 2}},
           {"a token without its bytes", {0x40, 'a', 0xC0}},
           {"no input at all", {}},
       }) {
    bool ok = true;
    expand_lz(c.in, 8, &ok);
    EXPECT_FALSE(ok) << c.what;
  }
}

TEST(PictureDecoderTest, RleItemsAndDelta) {
  struct RleCase {
    const char* what;
    Bytes in;
    size_t out_size;
    Bytes out;
    bool ok;
  };
  // Unfilled output keeps its 0xEE: a run cut by an early end of input leaves what it wrote and
  // reports failure, while a run with an incomplete unit writes nothing.
  const std::vector<RleCase> cases = {
      {"copy items", {0x02, 1, 2, 3}, 3, {1, 2, 3}, true},
      {"a unit of four written once", {0xE0, 0x00, 1, 2, 3, 4}, 4, {1, 2, 3, 4}, true},
      {"8192 copies cut at the output's end", {0x9F, 0xFF, 7}, 100, repeated(100, 7), true},
      {"8192 copies in full", {0x9F, 0xFF, 7}, 8192, repeated(8192, 7), true},
      {"a run rounded down to whole units", {0xA0, 0x02, 1, 2, 0x00, 9}, 5, {1, 2, 1, 2, 9}, true},
      {"input ends early", {0x80, 0x01, 5}, 3, {5, 5, 0xEE}, false},
      {"a run without its unit", {0xE0, 0x00, 1, 2}, 4, repeated(4, 0xEE), false},
  };
  for (const RleCase& c : cases) {
    Bytes out(c.out_size, 0xEE);
    EXPECT_EQ(rle_expand(c.in.data(), c.in.size(), out.data(), out.size()), c.ok) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
  // Each byte adds the same byte of the pixel before, modulo 256, so alpha 255 plus 1 gives 0 in
  // the second pixel.
  Bytes lanes = {1, 10, 0, 255, 1, 10, 0, 1, 1, 10, 0, 1};
  delta_restore(lanes.data(), lanes.size());
  EXPECT_EQ(lanes, (Bytes{1, 10, 0, 255, 2, 20, 0, 0, 3, 30, 0, 1}));
}

// Pattern 0 is noise, 1 flat bands with full alpha and any other value gradients; the seed depends
// on size and pattern, so each image is reproducible.
authoring::PixelImage test_image(int width, int height, int pattern) {
  authoring::PixelImage image{width, height, Bytes(size_t(width) * height * 4)};
  std::mt19937 random(uint32_t(width * 131 + height * 7 + pattern));
  for (size_t i = 0; i < image.bgra.size(); ++i) {
    const size_t pixel = i / 4;
    switch (pattern) {
      case 0: image.bgra[i] = uint8_t(random()); break;                                             // noise
      case 1: image.bgra[i] = (i % 4 == 3) ? 255 : uint8_t(pixel / 5 % 3 * 40); break;              // flat areas
      default: image.bgra[i] = uint8_t(pixel % size_t(width) * 3 + i % 4 + pixel / size_t(width));  // gradients
    }
  }
  return image;
}

// ok is false when the header is refused, or otherwise when pixel decoding into a buffer of the
// header's raw size fails.
Bytes decode_entry(const Bytes& entry, bool* ok) {
  const std::optional<PictureHeader> header = parse_picture_header(entry.data(), entry.size());
  *ok = header.has_value();
  if (!header) return {};
  Bytes pixels(header->raw_size());
  *ok = decode_picture_pixels(entry.data(), *header, pixels.data());
  return pixels;
}

TEST(PictureDecoderTest, EncoderFindsRealMatches) {
  const authoring::PixelImage flat = test_image(256, 256, 1);
  // 256 x 256 x 4 = 262,144 bytes, so the smallest packing must come in under 13,107 bytes.
  EXPECT_LT(authoring::encode_picture_smallest(flat).size(), flat.bgra.size() / 20);
}

TEST(PictureDecoderTest, HeadersThatDescribeNoPictureAreRefused) {
  const Bytes good = authoring::encode_picture(test_image(4, 4, 2), 0);
  auto changed = [&](size_t offset, uint8_t value) {
    Bytes entry = good;
    entry[offset] = value;
    return entry;
  };
  // 4000 x 4000 x 4 = 64,000,000 bytes of pixels against the few packed bytes of a 4 x 4 picture.
  Bytes huge = good;  // 4000 x 4000 pixels claimed by a few packed bytes
  write_le16(&huge[12], 4000);
  write_le16(&huge[14], 4000);
  Bytes huge_rle = authoring::encode_picture(test_image(4, 4, 2), PICTURE_FLAG_RLE);
  Bytes huge_after_rle = huge_rle;
  write_le32(&huge_rle[8], 1u << 26);  // an RLE stage far past what the packed bytes give
  write_le16(&huge_after_rle[12], 4000);  // pixels far past what the RLE stage gives
  write_le16(&huge_after_rle[14], 4000);
  // Each entry, from a single changed header byte to one cut to 15 bytes, must be refused by the
  // header parse and by decode_archive_image alike.
  for (const Bytes& entry : {changed(3, 3), changed(12, 0), changed(14, 0), changed(7, 0x10),
                             changed(2, PICTURE_FLAG_RLE), Bytes(good.begin(), good.begin() + 15), huge, huge_rle,
                             huge_after_rle}) {
    EXPECT_FALSE(parse_picture_header(entry.data(), entry.size()).has_value());
    EXPECT_EQ(decode_archive_image(entry.data(), entry.size()), -1);
  }
}

// Cut and damaged entries decode to -1 or to some picture, never past a buffer
// (run under the sanitizers).
TEST(PictureDecoderTest, TruncatedAndCorruptedEntriesNeverCrash) {
  std::mt19937 random(99);
  for (uint8_t flags : {uint8_t(0), PICTURE_FLAG_RLE, uint8_t(PICTURE_FLAG_RLE | PICTURE_FLAG_DELTA)}) {
    const Bytes entry = authoring::encode_picture(test_image(23, 11, 1), flags);
    for (size_t length = 0; length < entry.size(); ++length) {
      Bytes cut(entry.begin(), entry.begin() + long(length));
      // Offset 4 is rewritten to the bytes after the first 16, so the stored size agrees with each
      // cut entry, which must still be refused.
      if (length >= 8) write_le32(&cut[4], uint32_t(length - std::min<size_t>(length, 16)));
      bool ok = true;
      decode_entry(cut, &ok);
      EXPECT_FALSE(ok) << "cut at " << length;
    }
    for (int round = 0; round < 1500; ++round) {
      Bytes damaged = entry;
      // These changes may hit the header too; any picture that decodes anyway is deleted.
      for (int flips = 0; flips < 4; ++flips) damaged[random() % damaged.size()] = uint8_t(random());
      const int image = decode_archive_image(damaged.data(), damaged.size());
      if (image != -1) kit::DeleteSoftImage(image);
    }
  }
}

}  // namespace

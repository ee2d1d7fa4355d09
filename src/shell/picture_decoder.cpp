/*
 * Decodes a picture entry of an archive into a new ARGB soft image of the kit.
 * parse_picture_header reads the header and refuses sizes the packed bytes cannot produce, before
 * any buffer is made. decode_picture_pixels LZ-expands the packed bytes either straight into the
 * pixels or into an RLE stream that rle_expand then turns into pixels, and last it undoes delta
 * coding when the flag asks. decode_archive_image ties these together and returns the image's
 * handle, or -1 on any failure.
 */
#include "shell/picture_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/picture.h"
#include "shell/archives.h"

namespace {

// Copies a match byte by byte where it overlaps what it writes, so a match
// longer than its distance repeats the bytes it has just written.
void copy_match(uint8_t* out, size_t op, size_t distance, size_t length) {
  uint8_t* dest = out + op;
  const uint8_t* src = dest - distance;
  if (distance >= length) {
    std::memcpy(dest, src, length);
  } else if (distance == 1) {
    // With distance 1 the match repeats one byte: after "A", distance 1 and length 5 write
    // "AAAAA".
    std::memset(dest, *src, length);
  } else {
    for (size_t i = 0; i < length; ++i) dest[i] = src[i];
  }
}

// The most output one input byte of a stage can give: a long match writes
// 4096 bytes for three; a run writes 8192 four-byte units for six.
constexpr uint64_t LZ_MAX_EXPANSION = 4096 / 3 + 1;
// These work out to 1366 and 5462 bytes of output for each input byte.
constexpr uint64_t RLE_MAX_EXPANSION = 8192 * 4 / 6 + 1;

size_t long_match_length(uint8_t n) {
  switch (n) {
    case 0xFF: return 4096;
    case 0xFE: return 1024;
    case 0xFD: return 256;
    default: return size_t(n) + 3;
  }
}

}  // namespace

std::optional<PictureHeader> parse_picture_header(const uint8_t* entry, size_t entry_size) {
  if (entry_size < PICTURE_HEADER_SIZE) return std::nullopt;
  PictureHeader header;
  header.flags = entry[2];
  header.bytes_per_pixel = entry[3];
  header.packed_size = read_le32(entry + 4);
  header.rle_size = read_le32(entry + 8);
  header.width = read_le16(entry + 12);
  header.height = read_le16(entry + 14);
  if (header.bytes_per_pixel != PICTURE_BYTES_PER_PIXEL || header.width == 0 || header.height == 0) return std::nullopt;
  // entry_size is at least the header's size here, so the subtraction cannot wrap.
  if (header.packed_size > entry_size - PICTURE_HEADER_SIZE) return std::nullopt;
  if (header.raw_size() > PICTURE_MAX_RAW_SIZE) return std::nullopt;
  const bool rle = header.flags & PICTURE_FLAG_RLE;
  if (rle && (header.rle_size == 0 || header.rle_size > PICTURE_MAX_RAW_SIZE)) return std::nullopt;
  // Sizes that no input of the given size can fill are refused before any
  // buffer of that size is made.
  const uint64_t lz_output = rle ? header.rle_size : header.raw_size();
  // The products are taken in 64 bits so a large packed_size cannot overflow: a packed_size of 100
  // allows at most 136600 bytes of LZ output.
  if (lz_output > uint64_t(header.packed_size) * LZ_MAX_EXPANSION) return std::nullopt;
  if (rle && header.raw_size() > uint64_t(header.rle_size) * RLE_MAX_EXPANSION) return std::nullopt;
  return header;
}

bool lz_expand(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  size_t ip = 0;
  size_t op = 0;
  unsigned control = 0;
  int bits_left = 0;
  while (op < out_size) {
    if (bits_left == 0) {
      if (ip >= in_size) return false;
      control = in[ip++];
      bits_left = 8;
    }
    // Control bits are used from the top down; a set bit marks a match or a literal run, a clear
    // one a single literal byte.
    const bool token = control & 0x80;
    control <<= 1;
    --bits_left;
    // Every item takes at least one byte, so running out of input here fails.
    if (ip >= in_size) return false;
    if (!token) {
      out[op++] = in[ip++];
      continue;
    }
    const uint8_t t = in[ip++];
    size_t distance;
    size_t length;
    if (t < 0x80) {
      if ((t & 3) == 3) {
        // A byte with its low two bits set starts a literal run: 0x07 copies (1) + 9 = 10 bytes,
        // cut to the output left.
        const size_t count = std::min<size_t>((t >> 2) + 9, out_size - op);
        if (count > in_size - ip) return false;
        std::memcpy(out + op, in + ip, count);
        ip += count;
        op += count;
        continue;
      }
      // A one-byte match: 0x05 gives distance 2 and length 3.
      distance = (t >> 2) + 1;
      length = (t & 3) + 2;
    } else if (!(t & 0x40)) {
      if (ip >= in_size) return false;
      const uint8_t b = in[ip++];
      // A two-byte match: 0x85 then 0x23 gives distance 5 × 16 + 2 + 1 = 83 and length 3 + 3 = 6.
      distance = size_t(t & 0x3F) * 16 + (b >> 4) + 1;
      length = (b & 0x0F) + 3;
    } else {
      if (in_size - ip < 2) return false;
      // A three-byte match: 0xC1, 0x10, 0x05 gives distance 256 + 16 + 1 = 273 and length 5 + 3 =
      // 8.
      distance = size_t(t & 0x3F) * 256 + in[ip] + 1;
      length = long_match_length(in[ip + 1]);
      ip += 2;
    }
    // A match may not reach back before the start of the output.
    if (distance > op) return false;
    // A match longer than the output left is cut to fit, so out_size is never passed.
    length = std::min(length, out_size - op);
    copy_match(out, op, distance, length);
    op += length;
  }
  return true;
}

bool rle_expand(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  size_t ip = 0;
  size_t op = 0;
  while (op < out_size) {
    if (ip >= in_size) return false;
    const uint8_t c = in[ip++];
    if (c < 0x80) {
      // A byte below 0x80 copies that many plus one literal bytes, from 1 to 128.
      const size_t count = std::min<size_t>((c & 0x7F) + 1, out_size - op);
      if (count > in_size - ip) return false;
      std::memcpy(out + op, in + ip, count);
      ip += count;
      op += count;
      continue;
    }
    // Bits 5 and 6 give the unit of 1 to 4 bytes; the low five bits and the next byte give the
    // count, from 1 to 8192 units.
    const size_t unit = ((c >> 5) & 3) + 1;
    // The count byte and the whole pattern must both be present.
    if (in_size - ip < 1 + unit) return false;
    // For 0xA0 then 0x09: the unit is 2 and the count 10, so a 2-byte pattern is written 10 times,
    // 20 bytes.
    size_t count = (size_t(c & 0x1F) << 8 | in[ip]) + 1;
    ip += 1;
    if (count * unit > out_size - op) count = (out_size - op) / unit;
    const uint8_t* pattern = in + ip;
    ip += unit;
    if (unit == 1) {
      std::memset(out + op, *pattern, count);
      op += count;
      continue;
    }
    for (size_t i = 0; i < count; ++i, op += unit) std::memcpy(out + op, pattern, unit);
  }
  return true;
}

// With lanes 10, 20, 30, 40 then 1, 1, 1, 1, the second pixel becomes 11, 21, 31, 41; sums wrap at
// 256.
void delta_restore(uint8_t* data, size_t size) {
  // Each of the four byte lanes accumulates on its own: the byte four
  // positions back is the lane's previous result.
  for (size_t p = PICTURE_BYTES_PER_PIXEL; p < size; ++p)
    data[p] = uint8_t(data[p] + data[p - PICTURE_BYTES_PER_PIXEL]);
}

bool decode_picture_pixels(const uint8_t* entry, const PictureHeader& header, uint8_t* out) {
  const uint8_t* packed = entry + PICTURE_HEADER_SIZE;
  const size_t raw_size = header.raw_size();
  if (header.flags & PICTURE_FLAG_RLE) {
    // The intermediate RLE stream is exactly rle_size bytes, which the header check has bounded.
    std::vector<uint8_t> rle_stream(header.rle_size);
    if (!lz_expand(packed, header.packed_size, rle_stream.data(), rle_stream.size()) ||
        !rle_expand(rle_stream.data(), rle_stream.size(), out, raw_size))
      return false;
  } else if (!lz_expand(packed, header.packed_size, out, raw_size)) {
    return false;
  }
  // Delta is undone last, on the fully expanded pixels.
  if (header.flags & PICTURE_FLAG_DELTA) delta_restore(out, raw_size);
  return true;
}

int decode_archive_image(const uint8_t* entry, size_t entry_size) {
  const std::optional<PictureHeader> header = parse_picture_header(entry, entry_size);
  if (!header) return -1;
  const int image = kit::MakeARGB8ColorSoftImage(header->width, header->height);
  if (image == -1) return -1;
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  if (pixels == nullptr || !decode_picture_pixels(entry, *header, pixels)) {
    // A failed decode deletes the image just made, so no handle is left behind.
    kit::DeleteSoftImage(image);
    return -1;
  }
  return image;
}

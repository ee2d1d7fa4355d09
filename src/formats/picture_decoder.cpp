#include "formats/picture_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/little_endian.h"

namespace {

// The most output one input byte of a stage can give: a long match writes
// 4096 bytes for three; a run writes 8192 four-byte units for six.
constexpr uint64_t LZ_MAX_EXPANSION = 4096 / 3 + 1;
constexpr uint64_t RLE_MAX_EXPANSION = 8192 * 4 / 6 + 1;

// A match item: how far back its bytes start, how many it copies, and how
// many input bytes its token takes.
struct Match {
  size_t distance;
  size_t length;
  size_t token_size;
};

// Where a match token's fields lie in its first three bytes read as one
// big-endian number, by the first byte's top two bits: a short token (one
// byte, top bit clear) holds a 5-bit distance and a 2-bit length, a middle
// token (two bytes) a 10-bit distance and a 4-bit length, a long token
// (three bytes) a 14-bit distance and a length byte. A table in place of
// branches: the kinds follow each other unpredictably.
struct MatchFields {
  uint32_t distance_shift;
  uint32_t distance_mask;
  uint32_t length_shift;
  uint32_t length_mask;
  uint32_t length_base;
};
constexpr MatchFields MATCH_FIELDS[4] = {
    {18, 0x1F, 16, 0x03, 2}, {18, 0x1F, 16, 0x03, 2}, {12, 0x3FF, 8, 0x0F, 3}, {8, 0x3FFF, 0, 0xFF, 3}};

// A plain copy's token: a short token whose length bits are all set.
bool is_plain_copy(uint8_t t) { return (t & 0x83) == 3; }
size_t plain_copy_length(uint8_t t) { return size_t(t >> 2) + 9; }

// 1 for a short token, 2 for a middle one, 3 for a long one.
size_t match_token_size(uint8_t t) { return (0x3211u >> ((t >> 4) & 0x0C)) & 0x0F; }

// Decodes the match token at token; reads three bytes whatever its size.
Match decode_match(const uint8_t* token) {
  const uint32_t bits = uint32_t(token[0]) << 16 | uint32_t(token[1]) << 8 | token[2];
  const MatchFields& fields = MATCH_FIELDS[token[0] >> 6];
  size_t length = (bits >> fields.length_shift & fields.length_mask) + fields.length_base;
  // A long token's length bytes FD, FE and FF stand for 256, 1024 and 4096.
  if (length >= 256) length = size_t(256) << 2 * (length - 256);
  return {(bits >> fields.distance_shift & fields.distance_mask) + 1, length, match_token_size(token[0])};
}

// Where the LZ stage stands: input and output positions and the control bits
// of the current group of eight items not used yet.
struct LzCursor {
  const uint8_t* in;
  size_t in_size;
  uint8_t* out;
  size_t out_size;
  size_t ip = 0;
  size_t op = 0;
  unsigned control = 0;  // the next item's bit is 0x80
  int bits_left = 0;
};

// Copies a match byte by byte where it overlaps what it writes, so a match
// longer than its distance repeats the bytes it has just written.
void copy_match(uint8_t* out, size_t op, size_t distance, size_t length) {
  uint8_t* dest = out + op;
  const uint8_t* src = dest - distance;
  if (distance >= length) {
    std::memcpy(dest, src, length);
  } else if (distance == 1) {
    std::memset(dest, *src, length);
  } else {
    for (size_t i = 0; i < length; ++i) dest[i] = src[i];
  }
}

// The careful loop: every read and write checked, every item cut at the
// output's end. It decodes damaged input and the last items of every stream.
bool lz_expand_careful(LzCursor& c) {
  const uint8_t* in = c.in;
  while (c.op < c.out_size) {
    if (c.bits_left == 0) {
      if (c.ip >= c.in_size) return false;
      c.control = in[c.ip++];
      c.bits_left = 8;
    }
    const bool token = c.control & 0x80;
    c.control <<= 1;
    --c.bits_left;
    if (c.ip >= c.in_size) return false;
    if (!token) {
      c.out[c.op++] = in[c.ip++];
      continue;
    }
    const uint8_t t = in[c.ip];
    if (is_plain_copy(t)) {
      ++c.ip;
      const size_t count = std::min(plain_copy_length(t), c.out_size - c.op);
      if (count > c.in_size - c.ip) return false;
      std::memcpy(c.out + c.op, in + c.ip, count);
      c.ip += count;
      c.op += count;
      continue;
    }
    uint8_t token_bytes[3] = {};
    const size_t token_size = match_token_size(t);
    if (token_size > c.in_size - c.ip) return false;
    std::memcpy(token_bytes, in + c.ip, token_size);
    c.ip += token_size;
    const Match match = decode_match(token_bytes);
    if (match.distance > c.op) return false;
    const size_t length = std::min(match.length, c.out_size - c.op);
    copy_match(c.out, c.op, match.distance, length);
    c.op += length;
  }
  return true;
}

// 16 bytes as one load and one store; the two ranges may overlap.
inline void copy16(uint8_t* dest, const uint8_t* src) {
  uint8_t block[16];
  std::memcpy(block, src, 16);
  std::memcpy(dest, block, 16);
}

// The fast loop's copies write whole 16-byte blocks, up to this far past the
// end of an item; later items write over the excess.
constexpr size_t COPY_OVERRUN = 32;

// Copies a match in 16-byte blocks. Closer than 16 bytes a match repeats its
// own output: each block then copies all that is known of the pattern, which
// doubles the known period, until a period of 16 or more is stored whole
// from two registers again and again.
void copy_match_fast(uint8_t* dest, size_t distance, size_t length) {
  uint8_t* const end = dest + length;
  if (distance >= 16) [[likely]] {
    const uint8_t* src = dest - distance;
    copy16(dest, src);  // no match is empty
    for (size_t done = 16; done < length; done += 16) copy16(dest + done, src + done);
    return;
  }
  size_t period = distance;
  for (; period < 16; period *= 2) {
    copy16(dest, dest - period);
    dest += period;
    if (dest >= end) return;
  }
  // Past the period the pattern holds bytes not yet written; every store
  // but the last has them written over by the next.
  uint8_t pattern[32];
  std::memcpy(pattern, dest - period, 32);
  for (; dest < end; dest += period) std::memcpy(dest, pattern, 32);
}

// The most one group of eight items can read (a control byte, then eight
// 40-byte plain copies read in 16-byte blocks) and write (eight 40-byte
// items, the last running over); long matches check their own room.
constexpr size_t GROUP_INPUT_ROOM = 1 + 8 * (1 + 48);
constexpr size_t ITEM_MAX_OUTPUT = 40;
constexpr size_t GROUP_OUTPUT_ROOM = 8 * ITEM_MAX_OUTPUT + COPY_OVERRUN;

// The fast loop: whole groups of eight items while the worst a group can
// read and write fits, so items need no bounds checks of their own; stops
// before a long match without room and leaves the rest to the careful loop.
// It refuses exactly what the careful loop refuses.
bool lz_expand_fast(LzCursor& c) {
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  size_t ip = c.ip;
  size_t op = c.op;
  while (c.in_size - ip >= GROUP_INPUT_ROOM && c.out_size - op >= GROUP_OUTPUT_ROOM) {
    unsigned control = in[ip++];
    int items = 8;
    while (items > 0) {
      if (!(control & 0x80)) {
        // A run of plain bytes, up to the next token bit.
        const int run = std::min(std::countl_zero(uint8_t(control)), items);
        copy16(out + op, in + ip);
        ip += size_t(run);
        op += size_t(run);
        control = uint8_t(control << run);
        items -= run;
        continue;
      }
      const uint8_t t = in[ip];
      if (is_plain_copy(t)) {
        const size_t count = plain_copy_length(t);
        ++ip;
        for (size_t done = 0; done < count; done += 16) copy16(out + op + done, in + ip + done);
        ip += count;
        op += count;
        control = uint8_t(control << 1);
        --items;
        continue;
      }
      const auto [distance, length, token_size] = decode_match(in + ip);
      if (length > ITEM_MAX_OUTPUT && c.out_size - op < length + GROUP_OUTPUT_ROOM) {
        // Too near the end: the careful loop takes over at this item.
        c.ip = ip;
        c.op = op;
        c.control = control;
        c.bits_left = items;
        return true;
      }
      ip += token_size;
      if (distance > op) return false;
      copy_match_fast(out + op, distance, length);
      op += length;
      control = uint8_t(control << 1);
      --items;
    }
  }
  c.ip = ip;
  c.op = op;
  return true;
}

// Writes count copies of a unit of 1 to 4 bytes: a block of 48 bytes (a
// multiple of every unit size) is filled once and stored whole.
void repeat_unit(uint8_t* dest, const uint8_t* unit_bytes, size_t unit, size_t count) {
  if (unit == 1) {
    std::memset(dest, *unit_bytes, count);
    return;
  }
  constexpr size_t BLOCK = 48;
  uint8_t block[BLOCK];
  for (size_t i = 0; i < BLOCK; i += unit) std::memcpy(block + i, unit_bytes, unit);
  const size_t total = unit * count;
  size_t done = 0;
  for (; total - done >= BLOCK; done += BLOCK) std::memcpy(dest + done, block, BLOCK);
  std::memcpy(dest + done, block, total - done);
}

// The channel delta over whole 16-byte blocks of four pixels, a prefix sum
// per lane in two shifted adds plus the previous block's last pixel; returns
// where the blocks end.
size_t delta_restore_blocks(uint8_t* data, size_t size) {
#if defined(__SSE2__)
  __m128i previous = _mm_setzero_si128();  // the last pixel so far in every lane
  size_t p = 0;
  for (; size - p >= 16; p += 16) {
    __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
    pixels = _mm_add_epi8(pixels, _mm_slli_si128(pixels, 4));
    pixels = _mm_add_epi8(pixels, _mm_slli_si128(pixels, 8));
    pixels = _mm_add_epi8(pixels, previous);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + p), pixels);
    previous = _mm_shuffle_epi32(pixels, 0xFF);
  }
  return std::max<size_t>(p, PICTURE_BYTES_PER_PIXEL);
#else
  (void)data;
  (void)size;
  return PICTURE_BYTES_PER_PIXEL;
#endif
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
  if (header.packed_size > entry_size - PICTURE_HEADER_SIZE) return std::nullopt;
  if (header.raw_size() > PICTURE_MAX_RAW_SIZE) return std::nullopt;
  const bool rle = header.flags & PICTURE_FLAG_RLE;
  if (rle && (header.rle_size == 0 || header.rle_size > PICTURE_MAX_RAW_SIZE)) return std::nullopt;
  // Sizes that no input of the given size can fill are refused before any
  // buffer of that size is made.
  const uint64_t lz_output = rle ? header.rle_size : header.raw_size();
  if (lz_output > uint64_t(header.packed_size) * LZ_MAX_EXPANSION) return std::nullopt;
  if (rle && header.raw_size() > uint64_t(header.rle_size) * RLE_MAX_EXPANSION) return std::nullopt;
  return header;
}

bool lz_expand(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, DecodePath path) {
  LzCursor cursor{in, in_size, out, out_size};
  if (path == DecodePath::Fast && !lz_expand_fast(cursor)) return false;
  return lz_expand_careful(cursor);
}

bool rle_expand(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  size_t ip = 0;
  size_t op = 0;
  while (op < out_size) {
    if (ip >= in_size) return false;
    const uint8_t c = in[ip++];
    if (c < 0x80) {
      const size_t count = std::min<size_t>((c & 0x7F) + 1, out_size - op);
      if (count > in_size - ip) return false;
      std::memcpy(out + op, in + ip, count);
      ip += count;
      op += count;
      continue;
    }
    const size_t unit = ((c >> 5) & 3) + 1;
    if (in_size - ip < 1 + unit) return false;
    size_t count = (size_t(c & 0x1F) << 8 | in[ip]) + 1;
    ip += 1;
    if (count * unit > out_size - op) count = (out_size - op) / unit;
    repeat_unit(out + op, in + ip, unit, count);
    ip += unit;
    op += count * unit;
  }
  return true;
}

void delta_restore(uint8_t* data, size_t size, DecodePath path) {
  size_t p = PICTURE_BYTES_PER_PIXEL;
  if (path == DecodePath::Fast) p = delta_restore_blocks(data, size);
  // Each of the four byte lanes accumulates on its own: the byte four
  // positions back is the lane's previous result.
  for (; p < size; ++p) data[p] = uint8_t(data[p] + data[p - PICTURE_BYTES_PER_PIXEL]);
}

bool decode_picture_pixels(const uint8_t* entry, const PictureHeader& header, uint8_t* out, DecodePath path) {
  const uint8_t* packed = entry + PICTURE_HEADER_SIZE;
  const size_t raw_size = header.raw_size();
  if (header.flags & PICTURE_FLAG_RLE) {
    const auto rle_stream = std::make_unique_for_overwrite<uint8_t[]>(header.rle_size);
    if (!lz_expand(packed, header.packed_size, rle_stream.get(), header.rle_size, path) ||
        !rle_expand(rle_stream.get(), header.rle_size, out, raw_size))
      return false;
  } else if (!lz_expand(packed, header.packed_size, out, raw_size, path)) {
    return false;
  }
  if (header.flags & PICTURE_FLAG_DELTA) delta_restore(out, raw_size, path);
  return true;
}

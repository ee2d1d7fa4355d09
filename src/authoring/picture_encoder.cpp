#include "authoring/picture_encoder.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "authoring/file_content.h"
#include "base/little_endian.h"
#include "formats/picture_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace authoring {

namespace {

constexpr size_t MAX_DISTANCE = 16384;
constexpr size_t MAX_LENGTH = 4096;
constexpr int HASH_BITS = 16;
constexpr int CHAIN_DEPTH = 64;
constexpr size_t SHORT_DISTANCE = 32;
constexpr size_t SHORT_MAX_LENGTH = 4;
constexpr size_t MID_DISTANCE = 1024;
constexpr size_t MID_MAX_LENGTH = 18;
constexpr size_t PLAIN_COPY_MIN = 9;
constexpr size_t PLAIN_COPY_MAX = 40;
// A match at least this long is taken at once, without weighing the items
// that could start inside it: it costs the parse little and saves its time
// on long runs.
constexpr size_t TAKE_AT_ONCE_LENGTH = 64;

// What each item costs in bits: its control bit and its bytes.
constexpr uint32_t PLAIN_BITS = 9;
constexpr uint32_t SHORT_MATCH_BITS = 9;
constexpr uint32_t MID_MATCH_BITS = 17;
constexpr uint32_t LONG_MATCH_BITS = 25;
constexpr uint32_t plain_copy_bits(size_t count) { return uint32_t(9 + 8 * count); }

// Items behind control bytes: each control byte's bits, from the most
// significant, say whether its next eight items are plain bytes (0) or
// tokens (1).
class LzWriter {
 public:
  explicit LzWriter(std::vector<uint8_t>& out) : out_(out) {}

  void plain(uint8_t byte) {
    begin_item(false);
    out_.push_back(byte);
  }

  // 9 to 40 plain bytes behind one copy token.
  void plain_copy(const uint8_t* bytes, size_t count) {
    begin_item(true);
    out_.push_back(uint8_t((count - PLAIN_COPY_MIN) << 2 | 3));
    out_.insert(out_.end(), bytes, bytes + count);
  }

  // One match token in the cheapest form that holds it; the length is one
  // a token can give (up to 255, or 256, 1024, 4096).
  void match(size_t distance, size_t length) {
    begin_item(true);
    if (distance <= SHORT_DISTANCE && length <= SHORT_MAX_LENGTH) {
      out_.push_back(uint8_t((distance - 1) << 2 | (length - 2)));
    } else if (distance <= MID_DISTANCE && length <= MID_MAX_LENGTH) {
      out_.push_back(uint8_t(0x80 | (distance - 1) >> 4));
      out_.push_back(uint8_t(((distance - 1) & 0x0F) << 4 | (length - 3)));
    } else {
      out_.push_back(uint8_t(0xC0 | (distance - 1) >> 8));
      out_.push_back(uint8_t(distance - 1));
      out_.push_back(long_length_code(length));
    }
  }

 private:
  static uint8_t long_length_code(size_t length) {
    switch (length) {
      case 4096: return 0xFF;
      case 1024: return 0xFE;
      case 256: return 0xFD;
      default: return uint8_t(length - 3);
    }
  }

  void begin_item(bool token) {
    if (items_in_group_ == 8) {
      control_ = out_.size();
      out_.push_back(0);
      items_in_group_ = 0;
    }
    if (token) out_[control_] |= uint8_t(0x80 >> items_in_group_);
    ++items_in_group_;
  }

  std::vector<uint8_t>& out_;
  size_t control_ = 0;
  int items_in_group_ = 8;
};

struct Match {
  size_t distance = 0;
  size_t length = 0;  // 0: none
};

// The longest match at a position within each distance class of the tokens:
// close by (two bytes or more), mid-range and far.
struct ClassMatches {
  Match near;
  Match mid;
  Match far;
};

// Finds earlier occurrences through chains of positions with the same
// three-byte hash.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size)
      : data_(data), size_(size), head_(1u << HASH_BITS, -1), prev_(size, -1) {}

  // Puts every position below end into the chains.
  void insert_until(size_t end) {
    for (; inserted_ < std::min(end, size_ >= 3 ? size_ - 2 : 0); ++inserted_) {
      int32_t& head = head_[hash(inserted_)];
      prev_[inserted_] = head;
      head = int32_t(inserted_);
    }
    inserted_ = std::max(inserted_, end);
  }

  ClassMatches find(size_t pos) const {
    ClassMatches found;
    const size_t limit = std::min(MAX_LENGTH, size_ - pos);
    if (limit >= 3) {
      // The chain runs from the nearest position back, so the first of
      // equal lengths is the nearest.
      int32_t candidate = head_[hash(pos)];
      for (int depth = 0; candidate >= 0 && depth < CHAIN_DEPTH; ++depth, candidate = prev_[candidate]) {
        const size_t distance = pos - size_t(candidate);
        if (distance > MAX_DISTANCE) break;
        // Only a longer match than the class has helps: one byte past the
        // class's length tells most candidates apart.
        const size_t known = distance <= MID_DISTANCE ? found.mid.length : found.far.length;
        if (data_[candidate + known] != data_[pos + known]) continue;
        const size_t length = common_length(size_t(candidate), pos, limit);
        if (length < 3) continue;
        if (distance <= MID_DISTANCE && std::min(length, MID_MAX_LENGTH) > found.mid.length)
          found.mid = {distance, std::min(length, MID_MAX_LENGTH)};
        if (length > found.far.length) found.far = {distance, length};
        if (length == limit) break;
      }
    }
    found.near = find_near(pos);
    return found;
  }

 private:
  size_t hash(size_t pos) const {
    const uint32_t v = uint32_t(data_[pos]) << 16 | uint32_t(data_[pos + 1]) << 8 | data_[pos + 2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
  }

  // Two to four bytes close by.
  Match find_near(size_t pos) const {
#if defined(__SSE2__)
    if (pos >= SHORT_DISTANCE && size_ - pos >= 16) return find_near_at_once(pos);
#endif
    Match near;
    const size_t limit = std::min(SHORT_MAX_LENGTH, size_ - pos);
    for (size_t distance = 1; distance <= std::min(SHORT_DISTANCE, pos); ++distance) {
      const size_t length = limit == 4 ? common_length_of_four(pos - distance, pos)
                                       : common_length(pos - distance, pos, limit);
      if (length >= 2 && length > near.length) {
        near = {distance, length};
        if (length == limit) break;
      }
    }
    return near;
  }

#if defined(__SSE2__)
  // Bit i: the byte SHORT_DISTANCE - i before pos, and the bytes after it,
  // equal byte pos + offset; the 48 bytes from 32 before pos are compared
  // at once.
  uint64_t equal_bytes(size_t pos, size_t offset) const {
    const __m128i byte = _mm_set1_epi8(char(data_[pos + offset]));
    uint64_t mask = 0;
    for (int part = 0; part < 3; ++part) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + pos - SHORT_DISTANCE + 16 * part));
      mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)))) << (16 * part);
    }
    return mask >> offset;
  }

  // The same as the loop of find_near for all 32 distances together: a
  // mask of the distances still matching after each byte, the nearest of
  // the longest kept.
  Match find_near_at_once(size_t pos) const {
    Match near;
    uint64_t matching = 0xFFFFFFFFu;  // bit i: distance SHORT_DISTANCE - i
    for (size_t offset = 0; offset < SHORT_MAX_LENGTH; ++offset) {
      matching &= equal_bytes(pos, offset);
      if (matching == 0) break;
      if (offset >= 1) near = {SHORT_DISTANCE - size_t(63 - std::countl_zero(matching)), offset + 1};
    }
    return near;
  }
#endif

  // The first differing byte of two words is the lowest set byte of their
  // difference on a little-endian machine.
  static_assert(std::endian::native == std::endian::little);

  size_t common_length_of_four(size_t from, size_t pos) const {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, data_ + from, 4);
    std::memcpy(&b, data_ + pos, 4);
    return a == b ? 4 : size_t(std::countr_zero(a ^ b)) / 8;
  }

  // Compares eight bytes at a time while eight remain.
  size_t common_length(size_t from, size_t pos, size_t limit) const {
    size_t length = 0;
    for (; limit - length >= 8; length += 8) {
      uint64_t a;
      uint64_t b;
      std::memcpy(&a, data_ + from + length, 8);
      std::memcpy(&b, data_ + pos + length, 8);
      if (a != b) return length + size_t(std::countr_zero(a ^ b)) / 8;
    }
    while (length < limit && data_[from + length] == data_[pos + length]) ++length;
    return length;
  }

  const uint8_t* data_;
  size_t size_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  size_t inserted_ = 0;
};

// The longest length a single far token can give out of a longer match.
size_t far_token_length(size_t length) {
  if (length >= 4096) return 4096;
  if (length >= 1024) return 1024;
  if (length >= 256) return 256;
  return length;
}

// The cheapest way found to reach each position: the item that ends there
// (distance 0 for plain bytes) and the bits of the whole path.
class Parse {
 public:
  explicit Parse(size_t size) : bits_(size + 1, UINT32_MAX), items_(size + 1) { bits_[0] = 0; }

  uint32_t bits(size_t pos) const { return bits_[pos]; }

  void offer(size_t end, uint32_t bits, size_t distance, size_t length) {
    if (bits < bits_[end]) {
      bits_[end] = bits;
      items_[end] = {uint16_t(distance), uint16_t(length)};
    }
  }

  // The items of the cheapest path to end, first to last.
  std::vector<Match> path_to(size_t end) const {
    std::vector<Match> path;
    for (size_t pos = end; pos > 0; pos -= items_[pos].length)
      path.push_back({items_[pos].distance, items_[pos].length});
    std::reverse(path.begin(), path.end());
    return path;
  }

 private:
  struct Item {
    uint16_t distance = 0;
    uint16_t length = 0;
  };
  std::vector<uint32_t> bits_;
  std::vector<Item> items_;
};

// Offers every item that can start at pos.
void offer_items_at(Parse& parse, size_t pos, size_t size, const ClassMatches& matches) {
  const uint32_t here = parse.bits(pos);
  parse.offer(pos + 1, here + PLAIN_BITS, 0, 1);
  for (size_t count = PLAIN_COPY_MIN; count <= std::min(PLAIN_COPY_MAX, size - pos); ++count)
    parse.offer(pos + count, here + plain_copy_bits(count), 0, count);
  for (size_t length = 2; length <= matches.near.length; ++length)
    parse.offer(pos + length, here + SHORT_MATCH_BITS, matches.near.distance, length);
  for (size_t length = 3; length <= matches.mid.length; ++length)
    parse.offer(pos + length, here + MID_MATCH_BITS, matches.mid.distance, length);
  // Lengths a cheaper token holds are left to it.
  for (size_t length = std::max<size_t>(3, matches.mid.length + 1); length <= matches.far.length; ++length)
    parse.offer(pos + length, here + LONG_MATCH_BITS, matches.far.distance, length);
}

// The longest run at pos of a unit of 1 to 4 bytes repeated, if it saves
// bytes over copying it plain.
struct Run {
  size_t unit = 0;
  size_t count = 0;
};

Run best_run(const uint8_t* data, size_t size, size_t pos) {
  Run best;
  long best_gain = 1;  // a run must save at least two bytes to pay for a break in the plain bytes
  for (size_t unit = 1; unit <= 4; ++unit) {
    size_t count = 1;
    while (count < 8192 && pos + (count + 1) * unit <= size &&
           std::memcmp(data + pos + count * unit, data + pos, unit) == 0)
      ++count;
    const long gain = long(count * unit) - long(2 + unit);
    if (gain > best_gain) {
      best_gain = gain;
      best = {unit, count};
    }
  }
  return best;
}

void append_plain(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const size_t piece = std::min<size_t>(count, 128);
    out.push_back(uint8_t(piece - 1));
    out.insert(out.end(), bytes, bytes + piece);
    bytes += piece;
    count -= piece;
  }
}

}  // namespace

// An optimal parse: at each position the longest match of each distance
// class, then the path of items with the fewest bits from start to end.
std::vector<uint8_t> lz_compress(const uint8_t* data, size_t size) {
  MatchFinder finder(data, size);
  Parse parse(size);
  for (size_t pos = 0; pos < size;) {
    finder.insert_until(pos);
    const ClassMatches matches = finder.find(pos);
    if (matches.far.length >= TAKE_AT_ONCE_LENGTH) {
      const size_t length = far_token_length(matches.far.length);
      parse.offer(pos + length, parse.bits(pos) + LONG_MATCH_BITS, matches.far.distance, length);
      pos += length;
      continue;
    }
    offer_items_at(parse, pos, size, matches);
    ++pos;
  }
  std::vector<uint8_t> out;
  out.reserve(size / 2 + 16);
  LzWriter writer(out);
  size_t pos = 0;
  for (const Match& item : parse.path_to(size)) {
    if (item.distance != 0) {
      writer.match(item.distance, item.length);
    } else if (item.length == 1) {
      writer.plain(data[pos]);
    } else {
      writer.plain_copy(data + pos, item.length);
    }
    pos += item.length;
  }
  return out;
}

std::vector<uint8_t> rle_compress(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size / 2 + 16);
  size_t plain_start = 0;
  size_t pos = 0;
  while (pos < size) {
    const Run run = best_run(data, size, pos);
    if (run.unit == 0) {
      ++pos;
      continue;
    }
    append_plain(out, data + plain_start, pos - plain_start);
    out.push_back(uint8_t(0x80 | (run.unit - 1) << 5 | (run.count - 1) >> 8));
    out.push_back(uint8_t(run.count - 1));
    out.insert(out.end(), data + pos, data + pos + run.unit);
    pos += run.unit * run.count;
    plain_start = pos;
  }
  append_plain(out, data + plain_start, pos - plain_start);
  return out;
}

void delta_encode(uint8_t* data, size_t size) {
  for (size_t p = size; p-- > PICTURE_BYTES_PER_PIXEL;) data[p] = uint8_t(data[p] - data[p - PICTURE_BYTES_PER_PIXEL]);
}

std::vector<uint8_t> encode_picture(const PixelImage& image, uint8_t flags) {
  std::vector<uint8_t> stage = image.bgra;
  if (flags & PICTURE_FLAG_DELTA) delta_encode(stage.data(), stage.size());
  uint32_t rle_size = 0;
  if (flags & PICTURE_FLAG_RLE) {
    stage = rle_compress(stage.data(), stage.size());
    rle_size = uint32_t(stage.size());
  }
  const std::vector<uint8_t> packed = lz_compress(stage.data(), stage.size());
  std::vector<uint8_t> entry(PICTURE_HEADER_SIZE + packed.size());
  entry[2] = flags;
  entry[3] = PICTURE_BYTES_PER_PIXEL;
  write_le32(&entry[4], uint32_t(packed.size()));
  write_le32(&entry[8], rle_size);
  write_le16(&entry[12], uint32_t(image.width));
  write_le16(&entry[14], uint32_t(image.height));
  std::copy(packed.begin(), packed.end(), entry.begin() + PICTURE_HEADER_SIZE);
  return entry;
}

std::vector<uint8_t> encode_picture_smallest(const PixelImage& image) {
  std::vector<uint8_t> best;
  for (uint8_t flags :
       {uint8_t(0), PICTURE_FLAG_RLE, PICTURE_FLAG_DELTA, uint8_t(PICTURE_FLAG_RLE | PICTURE_FLAG_DELTA)}) {
    std::vector<uint8_t> entry = encode_picture(image, flags);
    if (best.empty() || entry.size() < best.size()) best = std::move(entry);
  }
  return best;
}

bool read_png_file(const std::string& path, PixelImage& image, std::string& error) {
  if (const std::string misnamed = misnamed_content(path, FileContent::Png, "a picture"); !misnamed.empty()) {
    error = path + ": " + misnamed;
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  // The picture format stores each side in 16 bits, and the engine refuses
  // to decode pictures past its size limit: refuse them here rather than
  // pack a picture that never shows.
  if (png.width > std::numeric_limits<uint16_t>::max() || png.height > std::numeric_limits<uint16_t>::max() ||
      uint64_t(png.width) * png.height * PICTURE_BYTES_PER_PIXEL > PICTURE_MAX_RAW_SIZE) {
    png_image_free(&png);
    error = path + ": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
            " pixels is larger than the engine shows";
    return false;
  }
  png.format = PNG_FORMAT_BGRA;
  image.width = int(png.width);
  image.height = int(png.height);
  image.bgra.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.bgra.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace authoring

#include "authoring/picture_encoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "authoring/file_content.h"
#include "base/little_endian.h"
#include "formats/picture_decoder.h"
#include "platform/game_files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace authoring {

namespace {

constexpr size_t MAX_DISTANCE = 16384;
constexpr size_t MAX_LENGTH = 4096;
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

// The match finder's chains: a hash table of HASH_BITS bits each and the
// links of the last CHAIN_WINDOW positions (no token reaches further back).
constexpr int HASH_BITS = 14;
constexpr size_t CHAIN_WINDOW = 16384;
static_assert(CHAIN_WINDOW >= MAX_DISTANCE);

// The parse weighs this many bytes at a time: its tables stay small and in
// the cache, and a match never spans two parts (which costs a token per
// part at most).
constexpr size_t PARSE_PART = 1 << 18;

// What each item costs in bits: its control bit and its bytes. Plain bytes
// are weighed one by one; a run of them is written behind copy tokens
// afterwards, which only makes it cheaper.
constexpr uint32_t PLAIN_BITS = 9;
constexpr uint32_t SHORT_MATCH_BITS = 9;
constexpr uint32_t MID_MATCH_BITS = 17;
constexpr uint32_t LONG_MATCH_BITS = 25;

// Items behind control bytes: each control byte's bits, from the most
// significant, say whether its next eight items are plain bytes (0) or
// tokens (1).
class LzWriter {
 public:
  explicit LzWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Plain bytes in a row: behind copy tokens of 9 to 40 bytes while at
  // least 9 remain, the rest one by one.
  void plain(const uint8_t* bytes, size_t count) {
    for (; count >= PLAIN_COPY_MIN; ) {
      const size_t piece = std::min(count, PLAIN_COPY_MAX);
      begin_item(true);
      out_.push_back(uint8_t((piece - PLAIN_COPY_MIN) << 2 | 3));
      out_.insert(out_.end(), bytes, bytes + piece);
      bytes += piece;
      count -= piece;
    }
    for (; count > 0; --count) {
      begin_item(false);
      out_.push_back(*bytes++);
    }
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

// Earlier positions whose first KEY_BYTES bytes hash alike, nearest first;
// the finder follows the DEPTH nearest.
template <size_t KEY_BYTES, int DEPTH>
class HashChain {
 public:
  static constexpr int depth = DEPTH;

  HashChain() : head_(1u << HASH_BITS, -1), links_(CHAIN_WINDOW, -1) {}

  // The chain of the positions that start with these eight bytes.
  static size_t hash(uint64_t bytes) {
    constexpr uint64_t KEY_MASK = ~uint64_t(0) >> (64 - 8 * KEY_BYTES);
    return size_t(((bytes & KEY_MASK) * 0x9E3779B97F4A7C15ull) >> (64 - HASH_BITS));
  }

  void insert(size_t hash, size_t pos) {
    int32_t& head = head_[hash];
    links_[pos % CHAIN_WINDOW] = head;
    head = int32_t(pos);
  }

  int32_t first(size_t hash) const { return head_[hash]; }

  // A candidate's link is read only while it is within a token's reach, so
  // its place in the ring has not been taken by a later position.
  int32_t next(int32_t candidate) const { return links_[size_t(candidate) % CHAIN_WINDOW]; }

 private:
  std::vector<int32_t> head_;
  std::vector<int32_t> links_;
};

// Finds the matches at each position through three chains: of three-byte
// keys for the nearest short match, of four- and eight-byte keys for longer
// ones. A chain of longer keys holds fewer false candidates, and the
// nearest one or two candidates of each find nearly every match that pays:
// deeper chains make entries a percent or two smaller at several times the
// time. A match never reaches past the end it is given.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The matches at pos that end by end; pos and every position before it
  // join the chains.
  ClassMatches find(size_t pos, size_t end) {
    insert_until(pos);
    ClassMatches found;
    // Matches of three bytes or more: shorter ones are not kept.
    found.mid.length = found.far.length = 2;
    const size_t limit = std::min(MAX_LENGTH, end - pos);
    if (pos < chained_end()) {
      const uint64_t bytes = eight_bytes_at(pos);
      const size_t hash3 = chain3_.hash(bytes), hash4 = chain4_.hash(bytes), hash8 = chain8_.hash(bytes);
      if (limit >= 8) {
        follow(chain8_, hash8, pos, limit, MAX_DISTANCE, found);
        // A far match of eight bytes or more leaves shorter far ones nothing
        // to add.
        follow(chain4_, hash4, pos, limit, found.far.length >= 8 ? MID_DISTANCE : MAX_DISTANCE, found);
        // A far match of three bytes saves next to nothing.
        follow(chain3_, hash3, pos, limit, MID_DISTANCE, found);
      }
      chain3_.insert(hash3, pos);
      chain4_.insert(hash4, pos);
      chain8_.insert(hash8, pos);
      inserted_ = pos + 1;
    }
    if (found.mid.length == 2) found.mid = {};
    if (found.far.length == 2) found.far = {};
    found.near = find_near(pos, std::min(SHORT_MAX_LENGTH, end - pos));
    return found;
  }

 private:
  // The positions with eight bytes to hash are chained.
  size_t chained_end() const { return size_ >= 8 ? size_ - 7 : 0; }

  uint64_t eight_bytes_at(size_t pos) const {
    uint64_t bytes;
    std::memcpy(&bytes, data_ + pos, 8);
    return bytes;
  }

  // Chains the positions below end that a long match stepped over.
  void insert_until(size_t end) {
    for (; inserted_ < std::min(end, chained_end()); ++inserted_) {
      const uint64_t bytes = eight_bytes_at(inserted_);
      chain3_.insert(chain3_.hash(bytes), inserted_);
      chain4_.insert(chain4_.hash(bytes), inserted_);
      chain8_.insert(chain8_.hash(bytes), inserted_);
    }
  }

  // Keeps the longest match of each class among the chain's nearest
  // candidates; of equal lengths the nearer. limit is at least 8.
  template <typename Chain>
  void follow(const Chain& chain, size_t hash, size_t pos, size_t limit, size_t reach, ClassMatches& found) const {
    int32_t candidate = chain.first(hash);
    for (int step = 0; candidate >= 0 && step < Chain::depth; ++step, candidate = chain.next(candidate)) {
      const size_t distance = pos - size_t(candidate);
      if (distance > reach) break;
      const size_t length = match_length(size_t(candidate), pos, limit);
      const size_t mid_length = std::min(length, MID_MAX_LENGTH);
      if (distance <= MID_DISTANCE && mid_length > found.mid.length) found.mid = {distance, mid_length};
      if (length > found.far.length) found.far = {distance, length};
      if (length == limit) break;
    }
  }

  // The first differing byte of two words is the lowest set byte of their
  // difference on a little-endian machine.
  static_assert(std::endian::native == std::endian::little);

  // The common length of the bytes at from and at pos, up to limit (at
  // least 8); most candidates differ within their first eight bytes.
  size_t match_length(size_t from, size_t pos, size_t limit) const {
    const uint64_t difference = eight_bytes_at(from) ^ eight_bytes_at(pos);
    if (difference == 0) [[unlikely]] return common_length(from, pos, limit);
    return size_t(std::countr_zero(difference)) / 8;
  }

  // Two to four bytes close by, at most limit.
  Match find_near(size_t pos, size_t limit) {
#if defined(__SSE2__)
    if (pos >= SHORT_DISTANCE) return find_near_at_once(pos, limit);
#endif
    Match near;
    for (size_t distance = 1; distance <= std::min(SHORT_DISTANCE, pos); ++distance) {
      const size_t length = common_length(pos - distance, pos, limit);
      if (length >= 2 && length > near.length) {
        near = {distance, length};
        if (length == limit) break;
      }
    }
    return near;
  }

#if defined(__SSE2__)
  // Bit i: the byte SHORT_DISTANCE - i before p equals the byte at p; 32
  // bytes are compared at once. The masks of the last few positions are
  // kept, as each serves the next positions' matches too.
  uint32_t equal_bytes(size_t p) {
    const size_t slot = p % near_masks_.size();
    if (near_mask_positions_[slot] == p) return near_masks_[slot];
    const __m128i byte = _mm_set1_epi8(char(data_[p]));
    const uint8_t* from = data_ + p - SHORT_DISTANCE;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    near_mask_positions_[slot] = p;
    return near_masks_[slot] = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, byte))) |
                               uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, byte))) << 16;
  }

  // The same as the loop of find_near for all 32 distances together: a
  // mask of the distances still matching after each byte, the nearest of
  // the longest kept.
  Match find_near_at_once(size_t pos, size_t limit) {
    Match near;
    uint32_t matching = 0xFFFFFFFFu;  // bit i: distance SHORT_DISTANCE - i
    for (size_t offset = 0; offset < limit; ++offset) {
      matching &= equal_bytes(pos + offset);
      if (matching == 0) break;
      if (offset >= 1) near = {SHORT_DISTANCE - size_t(31 - std::countl_zero(matching)), offset + 1};
    }
    return near;
  }

  std::array<uint32_t, SHORT_MAX_LENGTH> near_masks_{};
  std::array<size_t, SHORT_MAX_LENGTH> near_mask_positions_ = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
#endif

  // Compares eight bytes at a time while eight remain.
  size_t common_length(size_t from, size_t pos, size_t limit) const {
    size_t length = 0;
    for (; limit - length >= 8; length += 8) {
      const uint64_t difference = eight_bytes_at(from + length) ^ eight_bytes_at(pos + length);
      if (difference != 0) return length + size_t(std::countr_zero(difference)) / 8;
    }
    while (length < limit && data_[from + length] == data_[pos + length]) ++length;
    return length;
  }

  const uint8_t* data_;
  size_t size_;
  HashChain<3, 1> chain3_;
  HashChain<4, 1> chain4_;
  HashChain<8, 2> chain8_;
  size_t inserted_ = 0;
};

// The longest length a single far token can give out of a longer match.
size_t far_token_length(size_t length) {
  if (length >= 4096) return 4096;
  if (length >= 1024) return 1024;
  if (length >= 256) return 256;
  return length;
}

// The cheapest way found to reach each position of a part of the data: the
// item that ends there (distance 0 for a plain byte) and the bits of the
// whole path from the part's start.
class Parse {
 public:
  Parse() : bits_(PARSE_PART + 1), items_(PARSE_PART + 1) {}

  // Starts the part [start, end), its start reached at no cost.
  void start(size_t start, size_t end) {
    start_ = start;
    std::fill(bits_.begin(), bits_.begin() + long(end - start + 1), UINT32_MAX);
    bits_[0] = 0;
  }

  uint32_t bits(size_t pos) const { return bits_[pos - start_]; }

  void offer(size_t end, uint32_t bits, size_t distance, size_t length) {
    uint32_t& known = bits_[end - start_];
    if (bits < known) {
      known = bits;
      items_[end - start_] = {uint16_t(distance), uint16_t(length)};
    }
  }

  // The items of the cheapest path from the part's start to end, first to
  // last.
  std::vector<Match> path_to(size_t end) const {
    std::vector<Match> path;
    for (size_t at = end - start_; at > 0; at -= items_[at].length)
      path.push_back({items_[at].distance, items_[at].length});
    std::reverse(path.begin(), path.end());
    return path;
  }

 private:
  struct Item {
    uint16_t distance = 0;
    uint16_t length = 0;
  };
  size_t start_ = 0;
  std::vector<uint32_t> bits_;
  std::vector<Item> items_;
};

// Offers every item that can start at pos.
void offer_items_at(Parse& parse, size_t pos, const ClassMatches& matches) {
  const uint32_t here = parse.bits(pos);
  parse.offer(pos + 1, here + PLAIN_BITS, 0, 1);
  for (size_t length = 2; length <= matches.near.length; ++length)
    parse.offer(pos + length, here + SHORT_MATCH_BITS, matches.near.distance, length);
  for (size_t length = 3; length <= matches.mid.length; ++length)
    parse.offer(pos + length, here + MID_MATCH_BITS, matches.mid.distance, length);
  // Lengths a cheaper token holds are left to it.
  for (size_t length = std::max<size_t>(3, matches.mid.length + 1); length <= matches.far.length; ++length)
    parse.offer(pos + length, here + LONG_MATCH_BITS, matches.far.distance, length);
}

// Weighs the items of the part [start, end) and adds the cheapest path
// through it to the writer.
void compress_part(const uint8_t* data, size_t start, size_t end, MatchFinder& finder, Parse& parse,
                   LzWriter& writer) {
  parse.start(start, end);
  for (size_t pos = start; pos < end;) {
    const ClassMatches matches = finder.find(pos, end);
    if (matches.far.length >= TAKE_AT_ONCE_LENGTH) {
      const size_t length = far_token_length(matches.far.length);
      parse.offer(pos + length, parse.bits(pos) + LONG_MATCH_BITS, matches.far.distance, length);
      pos += length;
      continue;
    }
    offer_items_at(parse, pos, matches);
    ++pos;
  }
  size_t pos = start;
  size_t plain_from = start;
  for (const Match& item : parse.path_to(end)) {
    if (item.distance != 0) {
      writer.plain(data + plain_from, pos - plain_from);
      writer.match(item.distance, item.length);
      plain_from = pos + item.length;
    }
    pos += item.length;
  }
  writer.plain(data + plain_from, pos - plain_from);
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
void lz_compress_into(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  MatchFinder finder(data, size);
  Parse parse;
  out.reserve(out.size() + size / 2 + 16);
  LzWriter writer(out);
  for (size_t start = 0; start < size; start += PARSE_PART)
    compress_part(data, start, std::min(size, start + PARSE_PART), finder, parse, writer);
}

std::vector<uint8_t> lz_compress(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  lz_compress_into(data, size, out);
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

namespace {

// The entry of a picture whose stages up to the LZ stage are done: stage is
// what the LZ stage packs.
std::vector<uint8_t> entry_of(const PixelImage& image, uint8_t flags, const std::vector<uint8_t>& stage) {
  std::vector<uint8_t> entry(PICTURE_HEADER_SIZE);
  entry[2] = flags;
  entry[3] = PICTURE_BYTES_PER_PIXEL;
  write_le32(&entry[8], flags & PICTURE_FLAG_RLE ? uint32_t(stage.size()) : 0);
  write_le16(&entry[12], uint32_t(image.width));
  write_le16(&entry[14], uint32_t(image.height));
  lz_compress_into(stage.data(), stage.size(), entry);
  write_le32(&entry[4], uint32_t(entry.size() - PICTURE_HEADER_SIZE));
  return entry;
}

std::vector<uint8_t> delta_stage(const PixelImage& image, uint8_t flags) {
  std::vector<uint8_t> stage = image.bgra;
  if (flags & PICTURE_FLAG_DELTA) delta_encode(stage.data(), stage.size());
  return stage;
}

// A sample of the picture is about this many bytes of pixels.
constexpr size_t SAMPLE_BYTES = 128 * 1024;

// Rows spread evenly over the picture, standing for it when the stages are
// weighed; the picture itself when it is hardly larger.
PixelImage sample_of(const PixelImage& image) {
  const size_t row_bytes = size_t(image.width) * PICTURE_BYTES_PER_PIXEL;
  const size_t rows = std::max<size_t>(2, SAMPLE_BYTES / std::max<size_t>(1, row_bytes));
  if (size_t(image.height) <= 2 * rows) return image;
  PixelImage sample{image.width, int(rows), {}};
  sample.bgra.reserve(rows * row_bytes);
  for (size_t row = 0; row < rows; ++row) {
    const auto first = image.bgra.begin() + long(row * size_t(image.height - 1) / (rows - 1) * row_bytes);
    sample.bgra.insert(sample.bgra.end(), first, first + long(row_bytes));
  }
  return sample;
}

struct Packing {
  uint8_t flags;
  size_t size;
};

// The combinations of stages worth trying on the picture, with the size of
// the entry each gives, smallest first. An RLE stage that takes less than
// a quarter off its input is not tried: the LZ stage finds those runs
// itself.
std::vector<Packing> packings_of(const PixelImage& image) {
  std::vector<Packing> packings;
  for (const uint8_t delta : {uint8_t(0), PICTURE_FLAG_DELTA}) {
    const std::vector<uint8_t> stage = delta_stage(image, delta);
    packings.push_back({delta, entry_of(image, delta, stage).size()});
    const std::vector<uint8_t> runs = rle_compress(stage.data(), stage.size());
    if (runs.size() * 4 <= stage.size() * 3)
      packings.push_back({uint8_t(delta | PICTURE_FLAG_RLE), entry_of(image, delta | PICTURE_FLAG_RLE, runs).size()});
  }
  std::stable_sort(packings.begin(), packings.end(),
                   [](const Packing& a, const Packing& b) { return a.size < b.size; });
  return packings;
}

}  // namespace

std::vector<uint8_t> encode_picture(const PixelImage& image, uint8_t flags) {
  std::vector<uint8_t> stage = delta_stage(image, flags);
  if (flags & PICTURE_FLAG_RLE) stage = rle_compress(stage.data(), stage.size());
  return entry_of(image, flags, stage);
}

std::vector<uint8_t> encode_picture_smallest(const PixelImage& image) {
  const PixelImage sample = sample_of(image);
  const bool whole = sample.height == image.height;
  std::vector<uint8_t> flags_to_try = {0, PICTURE_FLAG_RLE, PICTURE_FLAG_DELTA, PICTURE_FLAG_RLE | PICTURE_FLAG_DELTA};
  if (!whole) {
    // A picture that packs to under an eighth packs fast: the two best of
    // the sample are both tried on it, as a sample of so few bytes may
    // misjudge.
    const std::vector<Packing> packings = packings_of(sample);
    const bool packs_small = packings[0].size * 8 < sample.bgra.size();
    flags_to_try.clear();
    for (size_t i = 0; i < std::min<size_t>(packs_small ? 2 : 1, packings.size()); ++i)
      flags_to_try.push_back(packings[i].flags);
  }
  std::vector<uint8_t> best;
  for (const uint8_t flags : flags_to_try) {
    std::vector<uint8_t> entry = encode_picture(image, flags);
    if (best.empty() || entry.size() < best.size()) best = std::move(entry);
  }
  return best;
}

namespace {

// Reads the PNG that png was begun on.
bool finish_png_read(png_image& png, const std::string& name, PixelImage& image, std::string& error) {
  // The picture format stores each side in 16 bits, and the engine refuses
  // to decode pictures past its size limit: refuse them here rather than
  // pack a picture that never shows.
  if (png.width > std::numeric_limits<uint16_t>::max() || png.height > std::numeric_limits<uint16_t>::max() ||
      uint64_t(png.width) * png.height * PICTURE_BYTES_PER_PIXEL > PICTURE_MAX_RAW_SIZE) {
    png_image_free(&png);
    error = name + ": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
            " pixels is larger than the engine shows";
    return false;
  }
  png.format = PNG_FORMAT_BGRA;
  image.width = int(png.width);
  image.height = int(png.height);
  image.bgra.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.bgra.data(), 0, nullptr)) {
    error = name + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

png_image new_png_image() {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  return png;
}

}  // namespace

bool read_png_file(const std::string& path, PixelImage& image, std::string& error) {
  const std::optional<std::vector<uint8_t>> file = platform::read_whole_file(path);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  return read_png_bytes(*file, path, image, error);
}

bool read_png_bytes(const std::vector<uint8_t>& file, const std::string& name, PixelImage& image,
                    std::string& error) {
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  if (const std::string misnamed = misnamed_bytes(bytes, name, FileContent::Png, "a picture"); !misnamed.empty()) {
    error = name + ": " + misnamed;
    return false;
  }
  png_image png = new_png_image();
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    error = name + ": " + png.message;
    return false;
  }
  return finish_png_read(png, name, image, error);
}

}  // namespace authoring

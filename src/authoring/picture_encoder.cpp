#include "authoring/picture_encoder.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "shell/archives.h"
#include "shell/picture_decoder.h"

namespace authoring {

namespace {

constexpr size_t MAX_DISTANCE = 16384;
constexpr size_t MAX_LENGTH = 4096;
constexpr int HASH_BITS = 16;
constexpr int CHAIN_DEPTH = 48;
constexpr size_t SHORT_DISTANCE = 32;
constexpr size_t MID_DISTANCE = 1024;

// Items behind control bytes: each control byte's bits, from the most
// significant, say whether its next eight items are plain bytes (0) or
// tokens (1).
class LzWriter {
 public:
  explicit LzWriter(std::vector<uint8_t>& out) : out_(out) {}

  void literal(uint8_t byte) {
    begin_item(false);
    out_.push_back(byte);
  }

  // Plain bytes, several at a time where a copy token pays (9 to 40 bytes).
  void literals(const uint8_t* bytes, size_t count) {
    while (count >= 9) {
      const size_t run = std::min<size_t>(count, 40);
      begin_item(true);
      out_.push_back(uint8_t((run - 9) << 2 | 3));
      out_.insert(out_.end(), bytes, bytes + run);
      bytes += run;
      count -= run;
    }
    for (size_t i = 0; i < count; ++i) literal(bytes[i]);
  }

  // Writes one match token of at most length bytes (two bytes only from
  // close by, else three or more); returns the bytes it covers.
  size_t match(size_t distance, size_t length) {
    if (distance <= SHORT_DISTANCE && length <= 4) {
      begin_item(true);
      out_.push_back(uint8_t((distance - 1) << 2 | (length - 2)));
      return length;
    }
    if (distance <= MID_DISTANCE && length <= 18) {
      begin_item(true);
      out_.push_back(uint8_t(0x80 | (distance - 1) >> 4));
      out_.push_back(uint8_t(((distance - 1) & 0x0F) << 4 | (length - 3)));
      return length;
    }
    uint8_t length_code;
    if (length >= 4096) {
      length = 4096, length_code = 0xFF;
    } else if (length >= 1024) {
      length = 1024, length_code = 0xFE;
    } else if (length >= 256) {
      length = 256, length_code = 0xFD;
    } else {
      length_code = uint8_t(length - 3);
    }
    begin_item(true);
    out_.push_back(uint8_t(0xC0 | (distance - 1) >> 8));
    out_.push_back(uint8_t(distance - 1));
    out_.push_back(length_code);
    return length;
  }

 private:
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

// Finds earlier occurrences through chains of positions with the same
// three-byte hash.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size)
      : data_(data), size_(size), head_(1u << HASH_BITS, -1), prev_(size, -1) {}

  void insert(size_t pos) {
    if (pos + 3 > size_) return;
    int32_t& head = head_[hash(pos)];
    prev_[pos] = head;
    head = int32_t(pos);
  }

  // The longest earlier match at pos (the nearest among equals): three bytes
  // or more within the window, or two close by.
  void find(size_t pos, size_t& best_distance, size_t& best_length) const {
    best_length = 0;
    best_distance = 0;
    const size_t limit = std::min(MAX_LENGTH, size_ - pos);
    if (limit >= 3) {
      int32_t candidate = head_[hash(pos)];
      for (int depth = 0; candidate >= 0 && depth < CHAIN_DEPTH; ++depth, candidate = prev_[candidate]) {
        const size_t distance = pos - size_t(candidate);
        if (distance > MAX_DISTANCE) break;
        const size_t length = common_length(size_t(candidate), pos, limit);
        if (length >= 3 && length > best_length) {
          best_length = length;
          best_distance = distance;
          if (length == limit) break;
        }
      }
    }
    if (best_length >= 3) return;
    // Two to four bytes close by fit one short token.
    for (size_t distance = 1; distance <= std::min(SHORT_DISTANCE, pos); ++distance) {
      const size_t length = common_length(pos - distance, pos, std::min<size_t>(4, size_ - pos));
      if (length >= 2 && length > best_length) {
        best_length = length;
        best_distance = distance;
      }
    }
  }

 private:
  size_t hash(size_t pos) const {
    const uint32_t v = uint32_t(data_[pos]) << 16 | uint32_t(data_[pos + 1]) << 8 | data_[pos + 2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
  }

  size_t common_length(size_t from, size_t pos, size_t limit) const {
    size_t length = 0;
    while (length < limit && data_[from + length] == data_[pos + length]) ++length;
    return length;
  }

  const uint8_t* data_;
  size_t size_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
};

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

std::vector<uint8_t> lz_compress(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size / 2 + 16);
  LzWriter writer(out);
  MatchFinder finder(data, size);
  size_t inserted = 0;  // positions below this are in the chains
  auto insert_until = [&](size_t end) {
    for (; inserted < end; ++inserted) finder.insert(inserted);
  };
  size_t plain_start = 0;
  size_t pos = 0;
  while (pos < size) {
    insert_until(pos);
    size_t distance;
    size_t length;
    finder.find(pos, distance, length);
    if (length < 2) {
      ++pos;
      continue;
    }
    // A match two or more bytes longer starting one byte later is worth a
    // plain byte first.
    insert_until(pos + 1);
    size_t next_distance = 0;
    size_t next_length = 0;
    if (pos + 1 < size) finder.find(pos + 1, next_distance, next_length);
    if (next_length > length + 1) {
      ++pos;
      continue;
    }
    writer.literals(data + plain_start, pos - plain_start);
    pos += writer.match(distance, length);
    plain_start = pos;
  }
  writer.literals(data + plain_start, pos - plain_start);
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

#include "formats/ogg_pages.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/little_endian.h"

namespace {

constexpr size_t kHeaderSize = 27;
constexpr size_t kChecksumAt = 22;
constexpr size_t kReadBlock = 64 * 1024;
constexpr uint8_t kFirstPageOfStream = 0x02;
constexpr uint8_t kLastPageOfStream = 0x04;

// The page checksum: CRC-32 of polynomial 0x04C11DB7, most significant bit
// first, starting at 0, over the page with its checksum field zeroed.
constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

uint32_t page_checksum(const uint8_t* page, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = (i >= kChecksumAt && i < kChecksumAt + 4) ? 0 : page[i];
    crc = (crc << 8) ^ crc_table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// The file's bytes from the page being looked at on, read a block at a time.
class PageWindow {
 public:
  explicit PageWindow(const std::function<size_t(uint8_t*, size_t)>& read) : read_(read) {}

  // Makes at least size bytes from the window's start readable; false when
  // the file ends first.
  bool have(size_t size) {
    while (bytes_.size() - start_ < size && !at_end_) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
      const size_t kept = bytes_.size();
      bytes_.resize(kept + kReadBlock);
      const size_t got = read_(bytes_.data() + kept, kReadBlock);
      bytes_.resize(kept + got);
      at_end_ = got == 0;
    }
    return bytes_.size() - start_ >= size;
  }
  const uint8_t* data() const { return bytes_.data() + start_; }
  void pass(size_t size) { start_ += size; }

 private:
  const std::function<size_t(uint8_t*, size_t)>& read_;
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
  bool at_end_ = false;
};

// The size of the whole page at the window's start, or 0 when no whole page
// with a right checksum is there.
size_t whole_page_size(PageWindow& window) {
  if (!window.have(kHeaderSize) || std::memcmp(window.data(), "OggS", 4) != 0 || window.data()[4] != 0) return 0;
  const size_t segments = window.data()[26];
  if (!window.have(kHeaderSize + segments)) return 0;
  size_t size = kHeaderSize + segments;
  for (size_t i = 0; i < segments; ++i) size += window.data()[kHeaderSize + i];
  if (!window.have(size) || page_checksum(window.data(), size) != read_le32(window.data() + kChecksumAt)) return 0;
  return size;
}

// The channel count a stream's first page announces, or 0 when it is no
// Vorbis identification header.
int vorbis_channels(const uint8_t* page) {
  const size_t segments = page[26];
  const uint8_t* body = page + kHeaderSize + segments;
  const size_t first_packet = segments > 0 ? page[kHeaderSize] : 0;
  if (first_packet < 12 || body[0] != 1 || std::memcmp(body + 1, "vorbis", 6) != 0) return 0;
  return body[11];
}

}  // namespace

OggChain walk_ogg_pages(const std::function<size_t(uint8_t*, size_t)>& read) {
  OggChain chain;
  PageWindow window(read);
  uint32_t first_serial = 0;
  int first_channels = 0;
  bool after_data_page = false;
  for (size_t size; (size = whole_page_size(window)) > 0; window.pass(size)) {
    const uint8_t* page = window.data();
    const uint8_t flags = page[5];
    const uint32_t serial = read_le32(page + 14);
    if (chain.end == 0) first_serial = serial;
    if (flags & kFirstPageOfStream) {
      ++chain.streams;
      if (after_data_page && chain.first_link_end < 0) chain.first_link_end = chain.end;
      const int channels = vorbis_channels(page);
      if (first_channels == 0) first_channels = channels;
      if (channels != 0 && channels != first_channels) chain.channels_change = true;
    } else {
      after_data_page = true;
    }
    chain.end += static_cast<int64_t>(size);
    if (chain.first_stream_end < 0 && serial == first_serial && (flags & kLastPageOfStream))
      chain.first_stream_end = chain.end;
  }
  return chain;
}

OggChainPlayed ogg_chain_played(const OggChain& chain) {
  if (chain.streams > OGG_MOST_CHAINED_STREAMS && chain.first_link_end < 0) return OggChainPlayed::none;
  if (chain.first_link_end > 0 && (chain.streams > OGG_MOST_CHAINED_STREAMS || chain.channels_change))
    return OggChainPlayed::first_stream;
  return OggChainPlayed::whole;
}

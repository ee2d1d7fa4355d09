#include "formats/ogg_pages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/little_endian.h"

namespace {

constexpr size_t kHeaderSize = 27;
constexpr size_t kChecksumAt = 22;
constexpr size_t kReadBlock = 64 * 1024;
constexpr uint8_t kContinuedPacket = 0x01;
constexpr uint8_t kFirstPageOfStream = 0x02;
constexpr uint8_t kLastPageOfStream = 0x04;
constexpr size_t kIdentificationSize = 30;
constexpr size_t kHeaderSignatureSize = 7;  // the packet type and "vorbis"
constexpr uint8_t kHeaderTypes[] = {1, 3, 5};  // identification, comment, setup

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

struct Page {
  const uint8_t* bytes;
  uint8_t flags() const { return bytes[5]; }
  uint32_t serial() const { return read_le32(bytes + 14); }
  uint32_t sequence() const { return read_le32(bytes + 18); }
  size_t segments() const { return bytes[26]; }
  uint8_t lacing(size_t segment) const { return bytes[kHeaderSize + segment]; }
  const uint8_t* body() const { return bytes + kHeaderSize + segments(); }
  // The bytes of the packet that begins at that segment and body offset
  // which lie on this page.
  size_t packet_length(size_t segment) const {
    size_t length = 0;
    for (; segment < segments(); ++segment) {
      length += lacing(segment);
      if (lacing(segment) < 255) break;
    }
    return length;
  }
};

bool is_vorbis_header(const uint8_t* packet, size_t length, uint8_t type) {
  return length >= kHeaderSignatureSize && packet[0] == type && std::memcmp(packet + 1, "vorbis", 6) == 0;
}

// Whether a stream's first page begins with a Vorbis identification header:
// the Ogg library plays the first stream of a link that does.
bool begins_vorbis_stream(const Page& page) {
  return page.segments() > 0 && is_vorbis_header(page.body(), page.packet_length(0), kHeaderTypes[0]);
}

// "" when the identification header is whole and describes a stream the
// engine plays; else why not. The checks are the Vorbis decoder's own.
std::string identification_problem(const uint8_t* packet, size_t length) {
  if (length < kIdentificationSize) return "its Vorbis identification header is cut short";
  const uint32_t version = read_le32(packet + 7);
  const int channels = packet[11];
  const uint32_t rate = read_le32(packet + 12);
  const int small_block = 1 << (packet[28] & 15), large_block = 1 << (packet[28] >> 4);
  if (version != 0 || small_block < 64 || large_block < small_block || large_block > 8192 || !(packet[29] & 1))
    return "its Vorbis identification header is damaged";
  if (channels < 1 || channels > 2) return std::to_string(channels) + " channels, where the engine plays 1 or 2";
  if (rate < 1 || rate > OGG_LARGEST_RATE)
    return "a rate of " + std::to_string(rate) + " Hz, where the engine plays 1 to " + std::to_string(OGG_LARGEST_RATE);
  return "";
}

// One stream's three Vorbis headers, followed page by page as the Ogg
// library takes them in: packets join across pages, a continued packet
// without its start is passed over, and a page missing from the sequence
// loses the packet it held.
class VorbisHeaders {
 public:
  explicit VorbisHeaders(uint32_t serial) : serial_(serial) {}
  uint32_t serial() const { return serial_; }
  int channels() const { return channels_; }
  // "" once the three came whole and in order; else why not.
  std::string problem() const {
    if (!problem_.empty()) return problem_;
    return ended_ < std::size(kHeaderTypes) ? "its Vorbis headers are incomplete" : "";
  }

  void take(const Page& page) {
    if (finished()) return;
    if (pages_++ > 0 && page.sequence() != next_sequence_) {
      problem_ = "a page of its Vorbis headers is missing or out of order";
      return;
    }
    next_sequence_ = page.sequence() + 1;
    size_t segment = 0, offset = 0;
    if ((page.flags() & kContinuedPacket) && !in_packet_) {
      for (bool rest = true; rest && segment < page.segments(); ++segment) {
        offset += page.lacing(segment);
        rest = page.lacing(segment) == 255;
      }
    }
    for (; segment < page.segments() && !finished(); ++segment) {
      if (!in_packet_) begin_packet(page.body() + offset, page.packet_length(segment));
      offset += page.lacing(segment);
      if (page.lacing(segment) < 255) {
        in_packet_ = false;
        ++ended_;
      }
    }
  }

 private:
  bool finished() const { return ended_ >= std::size(kHeaderTypes) || !problem_.empty(); }

  void begin_packet(const uint8_t* packet, size_t length) {
    in_packet_ = true;
    if (!is_vorbis_header(packet, length, kHeaderTypes[ended_])) {
      problem_ = "its Vorbis headers are not in order (identification, comment, setup)";
    } else if (ended_ == 0) {
      problem_ = identification_problem(packet, length);
      if (problem_.empty()) channels_ = packet[11];  // a header cut short may end before it
    }
  }

  uint32_t serial_;
  int channels_ = 0;
  size_t pages_ = 0, ended_ = 0;
  uint32_t next_sequence_ = 0;
  bool in_packet_ = false;
  std::string problem_;
};

// One link of a chain: the streams that begin side by side before its first
// data page, and the Vorbis stream among them that the library plays.
struct Link {
  std::vector<uint32_t> serials;
  std::optional<VorbisHeaders> vorbis;
  bool data_seen = false;
  bool holds(uint32_t serial) const { return std::find(serials.begin(), serials.end(), serial) != serials.end(); }
  std::string problem() const { return vorbis ? vorbis->problem() : "no Vorbis stream"; }
};

OggVerdict refused(std::string why) { return {0, std::move(why)}; }

constexpr const char* kFirstAlone = ": the engine plays the first alone";

// The walk over a file's pages, link by link.
class ChainWalk {
 public:
  // The verdict when the page ends the walk; nullopt while it goes on, or
  // when the page belongs to no stream begun and so ends the pages.
  std::optional<OggVerdict> take(const Page& page, size_t size) {
    const uint32_t serial = page.serial();
    if (page.flags() & kFirstPageOfStream) {
      if (links_ == 0 || link_.data_seen) {
        if (auto verdict = close_link()) return verdict;
        link_ = Link{};
        if (++links_ == 2) first_link_end_ = end_;
      }
      link_.serials.push_back(serial);
      ++streams_;
      if (links_ == 1 && link_.serials.size() > OGG_MOST_CHAINED_STREAMS)
        return refused("more than " + std::to_string(OGG_MOST_CHAINED_STREAMS) + " streams side by side");
      if (streams_ > OGG_MOST_CHAINED_STREAMS && links_ > 1)
        return first_alone("more than " + std::to_string(OGG_MOST_CHAINED_STREAMS) + " streams one after another");
      if (!link_.vorbis && begins_vorbis_stream(page)) link_.vorbis.emplace(serial);
    } else {
      if (!link_.holds(serial)) {
        pages_ended_ = true;
        return std::nullopt;
      }
      link_.data_seen = true;
    }
    if (link_.vorbis && link_.vorbis->serial() == serial) link_.vorbis->take(page);
    end_ += static_cast<int64_t>(size);
    if (links_ == 1 && first_stream_end_ < 0 && link_.vorbis && link_.vorbis->serial() == serial &&
        (page.flags() & kLastPageOfStream))
      first_stream_end_ = end_;
    return std::nullopt;
  }

  // The verdict once the pages have ended at end_ (a page of no stream,
  // bytes that are no page, or the file's end).
  OggVerdict finish(int64_t size, bool begins_like_ogg) {
    if (links_ == 0) return refused(begins_like_ogg ? "its first page is damaged" : "not an Ogg Vorbis file");
    if (auto verdict = close_link()) return *verdict;
    if (end_ == size) return {end_, ""};
    // The library searches what follows the last page for more links, which
    // through a long stretch of junk takes minutes.
    const std::string ended = "its pages end at byte " + std::to_string(end_) + " of " + std::to_string(size);
    if (links_ > 1) return first_alone(ended);
    return {first_stream_end_ >= 0 ? first_stream_end_ : end_, ended + ": the engine plays what comes before"};
  }

  bool at_start() const { return end_ == 0; }
  bool pages_ended() const { return pages_ended_; }

 private:
  OggVerdict first_alone(const std::string& why) const { return {first_link_end_, why + kFirstAlone}; }

  // Judges the link that ends; a verdict when the walk need go no further.
  std::optional<OggVerdict> close_link() {
    if (links_ == 0) return std::nullopt;
    const std::string problem = link_.problem();
    if (links_ == 1) {
      if (!problem.empty()) return refused(problem);
      first_channels_ = link_.vorbis->channels();
      return std::nullopt;
    }
    if (!problem.empty()) return first_alone("a later stream of its chain: " + problem);
    if (link_.vorbis->channels() != first_channels_) return first_alone("its chained streams change their channel count");
    return std::nullopt;
  }

  Link link_;
  int links_ = 0, streams_ = 0, first_channels_ = 0;
  int64_t end_ = 0, first_stream_end_ = -1, first_link_end_ = -1;
  bool pages_ended_ = false;
};

}  // namespace

OggVerdict judge_ogg_file(const std::function<size_t(uint8_t*, size_t)>& read, int64_t size) {
  PageWindow window(read);
  ChainWalk walk;
  for (size_t page_size; (page_size = whole_page_size(window)) > 0; window.pass(page_size)) {
    if (std::optional<OggVerdict> verdict = walk.take(Page{window.data()}, page_size)) return *verdict;
    if (walk.pages_ended()) break;
  }
  const bool begins_like_ogg = walk.at_start() && window.have(4) && std::memcmp(window.data(), "OggS", 4) == 0;
  return walk.finish(size, begins_like_ogg);
}

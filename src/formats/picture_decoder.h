// The engine's compressed picture format: a 16-byte header and LZ data,
// optionally followed by an RLE stage and a channel-delta stage, decoding
// to rows of B, G, R, A pixels from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

constexpr size_t PICTURE_HEADER_SIZE = 16;
constexpr uint8_t PICTURE_FLAG_RLE = 0x40;    // an RLE stage follows the LZ stage
constexpr uint8_t PICTURE_FLAG_DELTA = 0x80;  // a channel-delta stage ends the decoding
constexpr int PICTURE_BYTES_PER_PIXEL = 4;
// Larger pictures are refused as damaged rather than allocated.
constexpr uint64_t PICTURE_MAX_RAW_SIZE = 256ull << 20;

struct PictureHeader {
  uint8_t flags = 0;
  uint8_t bytes_per_pixel = PICTURE_BYTES_PER_PIXEL;
  uint32_t packed_size = 0;
  uint32_t rle_size = 0;  // with PICTURE_FLAG_RLE: the LZ stage's output size
  uint16_t width = 0;
  uint16_t height = 0;

  size_t raw_size() const { return size_t(width) * height * PICTURE_BYTES_PER_PIXEL; }
};

// The header of an entry, or nullopt when it cannot describe a picture we
// decode (short entry, packed data past the entry, zero sizes, bytes per
// pixel other than 4, an empty RLE stage, an oversized picture, or stage
// sizes that the packed data is too short to fill).
std::optional<PictureHeader> parse_picture_header(const uint8_t* entry, size_t entry_size);

// The fast path decodes in whole blocks where the buffers have room and
// leaves the last items to the careful path, which checks every byte; both
// give the same bytes and refuse the same input. Careful alone is there for
// comparing the two.
enum class DecodePath { Fast, Careful };

// The stages; each returns false on corrupt input (a short input, a match
// before the output's start) and never writes past out_size.
bool lz_expand(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
               DecodePath path = DecodePath::Fast);
bool rle_expand(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
void delta_restore(uint8_t* data, size_t size, DecodePath path = DecodePath::Fast);

// Decodes a whole entry into out (header.raw_size() bytes).
bool decode_picture_pixels(const uint8_t* entry, const PictureHeader& header, uint8_t* out,
                           DecodePath path = DecodePath::Fast);

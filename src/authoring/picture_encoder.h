// Encodes pictures into the engine's compressed picture format: LZ with
// real matches, optionally over an RLE stage and a channel delta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace authoring {

// Names the encoder's output: changed whenever the entries it makes from
// the same pixels change, so no entry kept from an earlier encoder is
// reused.
constexpr char PICTURE_ENCODER_VERSION[] = "picture2";

// Straight-alpha B, G, R, A pixels, rows from the top.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

// Reads a PNG file of any colour type as B, G, R, A pixels.
bool read_png_file(const std::string& path, PixelImage& image, std::string& error);
// The same from the file's bytes; name is the file's, for messages.
bool read_png_bytes(const std::vector<uint8_t>& file, const std::string& name, PixelImage& image,
                    std::string& error);

// The stages the decoder undoes. lz_compress_into appends to out.
std::vector<uint8_t> lz_compress(const uint8_t* data, size_t size);
void lz_compress_into(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
std::vector<uint8_t> rle_compress(const uint8_t* data, size_t size);
void delta_encode(uint8_t* data, size_t size);

// A whole entry with exactly these stage flags (0x40 RLE, 0x80 delta).
std::vector<uint8_t> encode_picture(const PixelImage& image, uint8_t flags);
// The entry with the combination of stages that packs the picture smallest:
// a small picture is packed every way and the smallest kept; a larger one
// is packed every way on a sample of rows spread over it, then packed once
// with the combination that did best.
std::vector<uint8_t> encode_picture_smallest(const PixelImage& image);

}  // namespace authoring

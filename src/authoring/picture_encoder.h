// Encodes pictures into the engine's compressed picture format: LZ with
// real matches, optionally over an RLE stage and a channel delta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace authoring {

// Straight-alpha B, G, R, A pixels, rows from the top.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

// Reads a PNG file of any colour type as B, G, R, A pixels.
bool read_png_file(const std::string& path, PixelImage& image, std::string& error);

// The stages the decoder undoes.
std::vector<uint8_t> lz_compress(const uint8_t* data, size_t size);
std::vector<uint8_t> rle_compress(const uint8_t* data, size_t size);
void delta_encode(uint8_t* data, size_t size);

// A whole entry with exactly these stage flags (0x40 RLE, 0x80 delta).
std::vector<uint8_t> encode_picture(const PixelImage& image, uint8_t flags);
// The smallest entry over every combination of the stages.
std::vector<uint8_t> encode_picture_smallest(const PixelImage& image);

}  // namespace authoring

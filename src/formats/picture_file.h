// Plain picture files that the kit loads by path and the authoring tool
// packs: BMP, PNG and JPEG, recognised by their first bytes. The bytes come
// from outside and are checked before use; a bad file is refused with a
// reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Limits on picture sizes. Sizes may come from game data (picture files,
// scripts), so anything larger is refused instead of allocated.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
bool picture_size_allowed(int64_t width, int64_t height);

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // straight-alpha BGRA words, rows top-down
};

// Decodes a whole file held in memory; on failure returns false and says why.
bool decode_picture_file(const std::vector<uint8_t>& file, DecodedPicture& picture, std::string& error);

// The size a JPEG file's header gives, read without decoding the picture;
// false when the file has no readable JPEG header.
bool read_jpeg_size(const std::vector<uint8_t>& file, int64_t& width, int64_t& height);

}  // namespace kit

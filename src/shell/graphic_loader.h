// Pictures by name: the one way the engine turns a picture name into a new
// 32-bit soft image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most memory all pictures together may hold: the soft images and
// graphs of the picture caches, the layers and the screens. A few kilobytes
// of picture data can decode to a quarter of a gigabyte, so a game's data
// could otherwise take all memory. The demo with every picture at 2000 x 2000
// holds about half a gigabyte at most (bench_picture_memory), under 0.9 GB
// even with graphs keeping copies of their own.
constexpr int64_t PICTURE_MEMORY_BUDGET = int64_t{2} << 30;

// The picture of that name (any case) as a new soft image the caller
// deletes: a JPEG entry (alpha 255) first, else a compressed picture from
// the patch and graphic archives. -1 when no archive holds it, its data is
// damaged, or it would pass the picture memory budget even after the
// picture cache dropped the pictures not used this frame (each reported as
// a content error).
int load_graphic(const std::string& name);

// Tests work with a smaller budget; returns the one before.
int64_t set_picture_memory_budget(int64_t bytes);

// Decodes a compressed picture entry into a new ARGB soft image; -1 when it
// is damaged.
int decode_archive_image(const uint8_t* entry, size_t entry_size);

// Decodes JPEG data into a new soft image with alpha 255; -1 when it is not
// JPEG data or is corrupt.
int decode_jpeg_image(const std::vector<uint8_t>& data);

// Writes a soft image as a 32-bit BMP file (bottom-up rows, alpha kept).
// False when the image is invalid or the file cannot be written.
[[nodiscard]] bool save_soft_image_bmp(const std::string& path, int image);

// Pictures by name: the one way the engine turns a picture name into a new
// 32-bit soft image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The picture of that name (any case) as a new soft image the caller
// deletes: a JPEG entry (alpha 255) first, else a compressed picture from
// the patch and graphic archives. -1 when no archive holds it or its data is
// damaged (reported as a content error).
int load_graphic(const std::string& name);

// Decodes JPEG data into a new soft image with alpha 255; -1 when it is not
// JPEG data or is corrupt.
int decode_jpeg_image(const std::vector<uint8_t>& data);

// Writes a soft image as a 32-bit BMP file (bottom-up rows, alpha kept).
// False when the image is invalid or the file cannot be written.
bool save_soft_image_bmp(const std::string& path, int image);

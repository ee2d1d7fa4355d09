// The pictures the decoder and encoder benchmarks share, and PNG at zlib
// level 9 as the size to compare with.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <csetjmp>
#include <random>
#include <vector>

#include "authoring/picture_encoder.h"

namespace bench_pictures {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// Photo: smooth gradients and shapes with sensor-like noise. Flat: a few
// solid areas and a soft-edged figure over transparency, like drawn art.
// Noisy photo: the photo's shapes under stronger noise and a fine texture.
enum Kind { PHOTO = 0, FLAT = 1, NOISY_PHOTO = 2 };

inline const char* kind_name(Kind kind) {
  switch (kind) {
    case PHOTO: return "photo";
    case FLAT: return "flat";
    case NOISY_PHOTO: return "noisy photo";
  }
  return "";
}

// The picture of that kind, its shapes centred in the given size; the seed
// varies the noise between pictures of one kind.
inline authoring::PixelImage make_picture(Kind kind, int width = WIDTH, int height = HEIGHT, uint32_t seed = 7) {
  authoring::PixelImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.bgra[(size_t(y) * width + x) * 4];
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (kind == FLAT) {
        const bool inside = distance < 300;
        const uint8_t band = uint8_t(y / 128 * 40);
        p[0] = inside ? 60 : band;
        p[1] = inside ? 90 : band;
        p[2] = inside ? 200 : 30;
        p[3] = inside ? 255 : (distance < 304 ? uint8_t((304 - distance) * 63) : 0);
        continue;
      }
      const int noise = kind == PHOTO ? int(random() % 7) - 3 : int(random() % 17) - 8;
      const int texture = kind == PHOTO ? 0 : int(12 * std::sin(x * 0.7) * std::cos(y * 0.9));
      p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x / 90.0)) + noise + texture, 0, 255));
      p[1] = uint8_t(std::clamp(int(y / 3 + 40 * std::cos(distance / 40.0)) + noise, 0, 255));
      p[2] = uint8_t(std::clamp(int(200 - distance / 4) + noise - texture, 0, 255));
      p[3] = 255;
    }
  }
  return image;
}

// The picture as a PNG file written at that zlib level (with libpng's own
// choice of row filters); empty on failure.
inline std::vector<uint8_t> png_file(const authoring::PixelImage& image, int level) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &file,
      [](png_structp writer, png_bytep data, png_size_t size) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(writer));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, uint32_t(image.width), uint32_t(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.bgra.data() + size_t(y) * size_t(image.width) * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

inline std::vector<uint8_t> png9_file(const authoring::PixelImage& image) { return png_file(image, 9); }

}  // namespace bench_pictures

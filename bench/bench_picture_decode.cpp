// Decoding the engine's compressed pictures in MB/s of output, for a
// photograph-like and a flat 1024x768 picture, beside a plain memcpy of the
// same size (the limit) and beside libpng decoding the same picture (what one
// would use instead).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "authoring/picture_encoder.h"
#include "shell/picture_decoder.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

enum Kind { PHOTO = 0, FLAT = 1 };

// Photo: smooth gradients and shapes with sensor-like noise. Flat: a few
// solid areas and a soft-edged figure over transparency, like drawn art.
authoring::PixelImage make_picture(Kind kind) {
  authoring::PixelImage image{WIDTH, HEIGHT, std::vector<uint8_t>(size_t(WIDTH) * HEIGHT * 4)};
  std::mt19937 random(7);
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      uint8_t* p = &image.bgra[(size_t(y) * WIDTH + x) * 4];
      const double dx = x - 512.0, dy = y - 384.0;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (kind == PHOTO) {
        const int noise = int(random() % 7) - 3;
        p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x / 90.0)) + noise, 0, 255));
        p[1] = uint8_t(std::clamp(int(y / 3 + 40 * std::cos(distance / 40.0)) + noise, 0, 255));
        p[2] = uint8_t(std::clamp(int(200 - distance / 4) + noise, 0, 255));
        p[3] = 255;
      } else {
        const bool inside = distance < 300;
        const uint8_t band = uint8_t(y / 128 * 40);
        p[0] = inside ? 60 : band;
        p[1] = inside ? 90 : band;
        p[2] = inside ? 200 : 30;
        p[3] = inside ? 255 : (distance < 304 ? uint8_t((304 - distance) * 63) : 0);
      }
    }
  }
  return image;
}

void set_rate(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_DecodePicture(benchmark::State& state) {
  const authoring::PixelImage image = make_picture(Kind(state.range(0)));
  const std::vector<uint8_t> entry = authoring::encode_picture_smallest(image);
  const PictureHeader first_header = *parse_picture_header(entry.data(), entry.size());
  std::vector<uint8_t> out(first_header.raw_size());
  // The header is parsed in the timed loop, as libpng parses its own below.
  for (auto _ : state) {
    const PictureHeader header = *parse_picture_header(entry.data(), entry.size());
    decode_picture_pixels(entry.data(), header, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  if (out != image.bgra) state.SkipWithError("decoded picture differs");
  set_rate(state, out.size());
  state.counters["packed_percent"] = 100.0 * double(entry.size()) / double(out.size());
  state.counters["flags"] = first_header.flags;
}
BENCHMARK(BM_DecodePicture)->Arg(PHOTO)->Arg(FLAT)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> in(size_t(WIDTH) * HEIGHT * 4, 1);
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state, out.size());
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
  authoring::PixelImage image = make_picture(Kind(state.range(0)));
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = WIDTH;
  png.height = HEIGHT;
  png.format = PNG_FORMAT_BGRA;
  png_alloc_size_t png_size = 0;
  png_image_write_to_memory(&png, nullptr, &png_size, 0, image.bgra.data(), 0, nullptr);
  std::vector<uint8_t> file(png_size);
  png_image_write_to_memory(&png, file.data(), &png_size, 0, image.bgra.data(), 0, nullptr);
  std::vector<uint8_t> out(image.bgra.size());
  for (auto _ : state) {
    png_image reader;
    std::memset(&reader, 0, sizeof reader);
    reader.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&reader, file.data(), png_size);
    reader.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&reader, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  set_rate(state, out.size());
  state.counters["packed_percent"] = 100.0 * double(png_size) / double(out.size());
}
BENCHMARK(BM_DecodePng)->Arg(PHOTO)->Arg(FLAT)->Unit(benchmark::kMillisecond);

}  // namespace

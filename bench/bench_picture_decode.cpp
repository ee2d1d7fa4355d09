// Decoding the engine's compressed pictures in MB/s of output, for two
// photograph-like and a flat 1024x768 picture, beside a plain memcpy of the
// same size (the limit) and beside libpng decoding the same picture (what one
// would use instead); the packed sizes stand beside PNG's at zlib level 9.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "bench_goals.h"
#include "bench_pictures.h"
#include "formats/picture_decoder.h"

namespace {

using namespace bench_pictures;

// The three pictures, each timed at its best of five.
void each_picture(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(PHOTO)->Arg(FLAT)->Arg(NOISY_PHOTO)->Unit(benchmark::kMillisecond);
  bench_goals::best_of_five(benchmark);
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
  state.counters["png9_percent"] = 100.0 * double(png9_file(image).size()) / double(out.size());
  state.counters["flags"] = first_header.flags;
}
BENCHMARK(BM_DecodePicture)->Apply(each_picture);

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
BENCHMARK(BM_DecodePng)->Apply(each_picture);

}  // namespace

int main(int argc, char** argv) {
  const std::string photo = std::to_string(bench_pictures::PHOTO);
  const std::string picture = "BM_DecodePicture/" + photo, png = "BM_DecodePng/" + photo;
  return bench_goals::run_with_goals(
      argc, argv, {{"picture decoder, photographic: throughput / libpng's", png.c_str(), picture.c_str(), 3.5, false}});
}

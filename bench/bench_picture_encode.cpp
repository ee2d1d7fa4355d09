// Packing 1024x768 pictures into the engine's compressed format (the stage
// combination chosen on a sample of rows, then the picture packed once):
// time per picture and packed size, beside PNG at zlib level 9 on the same
// pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "authoring/picture_encoder.h"
#include "bench_pictures.h"

namespace {

using namespace bench_pictures;

double percent_of_raw(size_t size, const authoring::PixelImage& image) {
  return 100.0 * double(size) / double(image.bgra.size());
}

void BM_EncodePicture(benchmark::State& state) {
  const authoring::PixelImage image = make_picture(Kind(state.range(0)));
  std::vector<uint8_t> entry;
  for (auto _ : state) {
    entry = authoring::encode_picture_smallest(image);
    benchmark::DoNotOptimize(entry.data());
  }
  const size_t png9_size = png9_file(image).size();
  state.SetLabel(kind_name(Kind(state.range(0))));
  state.counters["packed_percent"] = percent_of_raw(entry.size(), image);
  state.counters["png9_percent"] = percent_of_raw(png9_size, image);
  state.counters["size_vs_png9"] = double(entry.size()) / double(png9_size);
  state.counters["flags"] = entry[2];
}
BENCHMARK(BM_EncodePicture)->Arg(PHOTO)->Arg(NOISY_PHOTO)->Arg(FLAT)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_EncodePng9(benchmark::State& state) {
  const authoring::PixelImage image = make_picture(Kind(state.range(0)));
  std::vector<uint8_t> file;
  for (auto _ : state) {
    file = png9_file(image);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetLabel(kind_name(Kind(state.range(0))));
  state.counters["packed_percent"] = percent_of_raw(file.size(), image);
}
BENCHMARK(BM_EncodePng9)->Arg(PHOTO)->Arg(NOISY_PHOTO)->Arg(FLAT)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

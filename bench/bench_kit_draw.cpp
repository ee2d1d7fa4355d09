// The kit's draws beside SDL2's own software blitter on the same pixels:
// alpha-blended and opaque layers of full-screen and character size, the
// bilinear full-screen stretch, and the rule blend. After the runs, one line
// per pair gives how many times SDL's throughput the kit reaches.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/picture.h"

namespace {

// Both drawers target a screen of this size: the kit's back buffer is resized to it, and SDL gets
// a buffer of its own.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Sets a test layer's alpha pattern; every kind gets the same pseudo-random colours.
enum class Layer {
  Soft,    // every pixel partly transparent: the blend kernels' worst case
  Shaped,  // a figure: opaque inside, soft edge, transparent around it
  Opaque,
};

// Mixes the seed by a multiply and a fold of its high bits, then keeps the low 24 bits, so alpha
// is zero for the caller to fill.
uint32_t pseudo_random_colour(uint32_t seed) {
  seed = seed * 2654435761u;
  return (seed ^ (seed >> 13)) & 0x00FFFFFFu;
}

std::vector<uint32_t> make_layer(int width, int height, Layer kind) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t alpha = 255;
      // Alpha cycles from 1 to 254 along diagonals, so no pixel is fully transparent or opaque:
      // x+y = 253 gives 254, and x+y = 254 gives 1.
      if (kind == Layer::Soft) alpha = 1 + (x + y) % 254;
      if (kind == Layer::Shaped) {
        // An ellipse filling the layer with a soft edge about 3 pixels wide.
        const double dx = (x - cx) / cx, dy = (y - cy) / cy;
        // Near the rim on the horizontal axis, inside grows by about one per pixel inward. Alpha
        // is inside*85, so 0 to 3 spans about three pixels: inside 1.5 gives 127, and 3 or more is
        // opaque.
        const double inside = (1.0 - (dx * dx + dy * dy)) * cx / 2.0;
        alpha = inside <= 0 ? 0 : inside >= 3 ? 255 : static_cast<uint32_t>(inside * 85);
      }
      // Pixels are packed as 0xAARRGGBB, and each colour is seeded by the pixel's index.
      pixels[static_cast<size_t>(y) * width + x] = alpha << 24 | pseudo_random_colour(y * width + x);
    }
  }
  return pixels;
}

// pixels must hold width*height words, because that many bytes times four are copied. The soft
// image is deleted once the graph exists, and the caller owns and deletes the returned graph.
int make_graph(int width, int height, const std::vector<uint32_t>& pixels) {
  const int image = kit::MakeARGB8ColorSoftImage(width, height);
  std::memcpy(kit::GetImageAddressSoftImage(image), pixels.data(), pixels.size() * 4);
  const int graph = kit::CreateGraphFromSoftImage(image);
  kit::DeleteSoftImage(image);
  return graph;
}

// An SDL surface over the given words (0xAARRGGBB, as the kit's pixels).
SDL_Surface* surface_over(std::vector<uint32_t>& pixels, int width, int height, Uint32 format) {
  // The surface wraps the vector's storage without copying, so the vector must outlive the
  // surface; the pitch is width*4 bytes.
  return SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, format);
}

void set_processed(benchmark::State& state, int width, int height) {
  // Items are pixels (iterations times layer area), so both drawers report throughput in pixels
  // per second.
  state.SetItemsProcessed(state.iterations() * width * height);
}

void emaki_draw(benchmark::State& state, int width, int height, Layer kind) {
  kit::resize_back_buffer(kScreenWidth, kScreenHeight);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  const int graph = make_graph(width, height, make_layer(width, height, kind));
  // Opaque layers are drawn with the transparency flag off, matching SDL_BLENDMODE_NONE on the SDL
  // side.
  const int use_alpha = kind == Layer::Opaque ? 0 : 1;
  for (auto _ : state) {
    // The x position is 100 kept inside the screen: 100 for 300-wide layers (100 % 725), and 0 for
    // full-screen ones (100 % 1).
    kit::DrawGraph(100 % (kScreenWidth - width + 1), 0, graph, use_alpha);
    benchmark::ClobberMemory();
  }
  kit::DeleteGraph(graph);
  set_processed(state, width, height);
}

void sdl_draw(benchmark::State& state, int width, int height, Layer kind) {
  std::vector<uint32_t> pixels = make_layer(width, height, kind);
  // SDL draws into its own opaque black screen, not the kit's buffer, and this target format has
  // no alpha channel.
  std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u);
  SDL_Surface* source = surface_over(pixels, width, height, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* target = surface_over(screen, kScreenWidth, kScreenHeight, SDL_PIXELFORMAT_RGB888);
  SDL_SetSurfaceBlendMode(source, kind == Layer::Opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (kind == Layer::Shaped) {
    // SDL's run-length encoding skips transparent runs as the kit's run
    // tables do. SDL encodes at the first blit, so one blit before the timed
    // loop keeps the encoding out of it, as the kit's tables are.
    SDL_SetSurfaceRLE(source, 1);
    SDL_Rect place{0, 0, width, height};
    SDL_BlitSurface(source, nullptr, target, &place);
    if (!SDL_HasSurfaceRLE(source)) state.SkipWithError("SDL did not run-length encode the layer");
  }
  for (auto _ : state) {
    // The same position as the kit's draw, so both cover the same screen area.
    SDL_Rect place{100 % (kScreenWidth - width + 1), 0, width, height};
    SDL_BlitSurface(source, nullptr, target, &place);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(target);
  set_processed(state, width, height);
}

// The stretch enlarges 640x480 to the full screen, 1.6 times in each direction.
constexpr int kStretchSourceWidth = 640;
constexpr int kStretchSourceHeight = 480;

void emaki_stretch(benchmark::State& state) {
  kit::resize_back_buffer(kScreenWidth, kScreenHeight);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  // Bilinear mode is set only for this benchmark and put back to nearest afterwards, so later kit
  // draws in the process are not filtered.
  kit::SetDrawMode(kit::DX_DRAWMODE_BILINEAR);
  const int graph = make_graph(kStretchSourceWidth, kStretchSourceHeight,
                               make_layer(kStretchSourceWidth, kStretchSourceHeight, Layer::Opaque));
  for (auto _ : state) {
    kit::DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, graph, 0);
    benchmark::ClobberMemory();
  }
  kit::DeleteGraph(graph);
  kit::SetDrawMode(kit::DX_DRAWMODE_NEAREST);
  set_processed(state, kScreenWidth, kScreenHeight);
}

void sdl_stretch(benchmark::State& state) {
  std::vector<uint32_t> pixels = make_layer(kStretchSourceWidth, kStretchSourceHeight, Layer::Opaque);
  std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFF000000u);
  SDL_Surface* source = surface_over(pixels, kStretchSourceWidth, kStretchSourceHeight, SDL_PIXELFORMAT_ARGB8888);
  // Unlike the layer draws, this target keeps an alpha channel, matching the source format.
  SDL_Surface* target = surface_over(screen, kScreenWidth, kScreenHeight, SDL_PIXELFORMAT_ARGB8888);
  for (auto _ : state) {
    SDL_SoftStretchLinear(source, nullptr, target, nullptr);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(target);
  set_processed(state, kScreenWidth, kScreenHeight);
}

// Blends a full-screen capture through a rule of per-pixel levels. It has no SDL twin, so its
// report line shows the kit's time alone.
void emaki_rule_blend(benchmark::State& state) {
  kit::resize_back_buffer(kScreenWidth, kScreenHeight);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  const int capture = make_graph(kScreenWidth, kScreenHeight, make_layer(kScreenWidth, kScreenHeight, Layer::Opaque));
  // The levels are one byte per pixel in a palette image that becomes the rule graph.
  const int levels = kit::MakePAL8ColorSoftImage(kScreenWidth, kScreenHeight);
  auto* indices = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(levels));
  for (size_t i = 0; i < static_cast<size_t>(kScreenWidth) * kScreenHeight; ++i) {
    // Each level is the low byte of the noise for its index, so neighbouring pixels get unrelated
    // levels.
    indices[i] = static_cast<uint8_t>(pseudo_random_colour(static_cast<uint32_t>(i)));
  }
  const int rule = kit::CreateBlendGraphFromSoftImage(levels);
  kit::DeleteSoftImage(levels);
  for (auto _ : state) {
    kit::DrawBlendGraph(0, 0, capture, 0, rule, 128, 64);
    benchmark::ClobberMemory();
  }
  kit::DeleteGraph(capture);
  kit::DeleteGraph(rule);
  set_processed(state, kScreenWidth, kScreenHeight);
}

// The machine may be busy: each benchmark runs several times and the
// median counts.
void register_all() {
  // Each row registers a kit benchmark and an SDL benchmark under the same suffix, so the reporter
  // can pair them by name.
  struct LayerDraw {
    const char* name;
    int width;
    int height;
    Layer kind;
  };
  const LayerDraw draws[] = {
      {"alpha_soft_1024x768", 1024, 768, Layer::Soft},     {"alpha_shaped_1024x768", 1024, 768, Layer::Shaped},
      {"opaque_1024x768", 1024, 768, Layer::Opaque},       {"alpha_soft_300x600", 300, 600, Layer::Soft},
      {"alpha_shaped_300x600", 300, 600, Layer::Shaped},   {"opaque_300x600", 300, 600, Layer::Opaque},
  };
  // Each benchmark runs at least 0.2 s per repetition over five repetitions, and only aggregates
  // are reported; the median is the one kept.
  auto settle = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
  };
  for (const LayerDraw& draw : draws) {
    settle(benchmark::RegisterBenchmark((std::string("emaki_draw/") + draw.name).c_str(), emaki_draw, draw.width,
                                        draw.height, draw.kind));
    settle(benchmark::RegisterBenchmark((std::string("sdl_draw/") + draw.name).c_str(), sdl_draw, draw.width,
                                        draw.height, draw.kind));
  }
  settle(benchmark::RegisterBenchmark("emaki_draw/bilinear_640x480_to_1024x768", emaki_stretch));
  settle(benchmark::RegisterBenchmark("sdl_draw/bilinear_640x480_to_1024x768", sdl_stretch));
  settle(benchmark::RegisterBenchmark("emaki_draw/rule_blend_1024x768", emaki_rule_blend));
}

// Keeps each run's time so that pairs can be compared after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Only the median of a run without error is kept. It is real time, not CPU time, so load on
      // the shared machine counts.
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds_per_draw[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    std::printf("\nkit draw beside SDL2 (times SDL's throughput; aim: 1.5 or more)\n");
    // The map is ordered, so lines come out sorted by name. SDL entries are skipped here and
    // reached through their kit twin.
    for (const auto& [name, emaki_seconds] : seconds_per_draw) {
      if (name.rfind("emaki_draw/", 0) != 0) continue;
      // The part after the first slash, such as opaque_300x600, names the SDL twin.
      const std::string what = name.substr(name.find('/') + 1);
      const auto sdl = seconds_per_draw.find("sdl_draw/" + what);
      if (sdl == seconds_per_draw.end()) {
        std::printf("  %-36s kit %8.3f ms\n", what.c_str(), emaki_seconds * 1e3);
      } else {
        // The ratio is SDL's time over the kit's, so above 1 means the kit is faster: 3 ms against
        // 2 ms prints 1.50.
        std::printf("  %-36s kit %8.3f ms  SDL %8.3f ms  ratio %5.2f\n", what.c_str(), emaki_seconds * 1e3,
                    sdl->second * 1e3, sdl->second / emaki_seconds);
      }
    }
  }

 private:
  // Seconds per iteration of each median, keyed by full benchmark name.
  std::map<std::string, double> seconds_per_draw;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Benchmarks are registered at run time, because their names and arguments come from the draws
  // table.
  register_all();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Ratios print after every run has reported, so both halves of each pair are in the map.
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}

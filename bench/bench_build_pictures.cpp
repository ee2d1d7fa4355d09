// Building the pictures of a game with emaki-make: one 1280 x 720 photo-like
// picture packed on one core beside what packing it took before; a game of
// 200 such pictures built on every core; the same game rebuilt after one
// picture changed; a game of 4,000 pictures rebuilt after one changed;
// and the most memory a build holds while it packs pictures of
// 1920 x 1080, for two sizes of archive.
//
// Before the packer chose its stages on a sample and followed short chains
// of three kinds (when it packed every picture four times with an optimal
// parse over 64-deep chains, on one thread), the 1280 x 720 photo took
// 3.2 to 3.7 s on this project's 8-core machine under the load of other
// work (16.3 billion instructions under callgrind), packed to 1,455,173
// bytes, and a game of 200 such pictures took about 11 minutes to build;
// a build held every entry of an archive until it was written (a 451 MB
// archive took 673 MB).
// The machine is shared: timings under load are approximate.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/build_command.h"
#include "authoring/entry_cache.h"
#include "authoring/picture_encoder.h"
#include "bench_pictures.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench_pictures;

constexpr double BEFORE_SECONDS = 3.4;
constexpr double BEFORE_BYTES = 1455173;

void BM_PackPhoto1280x720(benchmark::State& state) {
  const authoring::PixelImage image = make_picture(PHOTO, 1280, 720);
  std::vector<uint8_t> entry;
  double best_seconds = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    entry = authoring::encode_picture_smallest(image);
    benchmark::DoNotOptimize(entry.data());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best_seconds = std::min(best_seconds, took.count());
  }
  state.counters["bytes"] = double(entry.size());
  state.counters["size_vs_before"] = double(entry.size()) / BEFORE_BYTES;
  state.counters["times_faster"] = BEFORE_SECONDS / best_seconds;
}
BENCHMARK(BM_PackPhoto1280x720)->Iterations(3)->Unit(benchmark::kMillisecond);

// A temporary game source: a first script and numbered photo-like pictures.
class GameSource {
 public:
  GameSource(int pictures, int width, int height) {
    fs::create_directories(folder() / "pictures");
    test_support::write_text(folder() / "scripts" / "_start.S", "; the first script\n");
    for (int i = 0; i < pictures; ++i) write_picture(i, uint32_t(i + 1), width, height);
  }

  // Picture i made anew from another seed.
  void write_picture(int i, uint32_t seed, int width, int height) const {
    test_support::write_bytes((folder() / "pictures" / ("P" + std::to_string(i) + ".png")).string(),
                              png_file(make_picture(PHOTO, width, height, seed), 1));
  }

  authoring::BuildRequest request() const {
    return {folder().string(), (folder() / "game").string(), (folder() / "work").string()};
  }
  fs::path folder() const { return temp_.path(); }

 private:
  test_support::TempFolder temp_;
};

// The bytes of the game's graphic archives.
uint64_t graphic_archive_bytes(const GameSource& source) {
  uint64_t bytes = 0;
  for (const auto& file : fs::directory_iterator(source.folder() / "game"))
    if (file.path().filename().string().rfind("kr_gra", 0) == 0) bytes += file.file_size();
  return bytes;
}

constexpr int GAME_PICTURES = 200;

// The game of 200 pictures the build and rebuild share, made once.
const GameSource& game_of_photos() {
  static const GameSource source(GAME_PICTURES, 1280, 720);
  return source;
}

void BM_BuildPictures(benchmark::State& state) {
  const GameSource& source = game_of_photos();
  for (auto _ : state) {
    authoring::BuildRequest request = source.request();
    request.force = true;
    if (!authoring::build_game(request)) state.SkipWithError("the build failed");
  }
  state.counters["pictures"] = GAME_PICTURES;
  state.counters["goal_seconds"] = 30;
}
BENCHMARK(BM_BuildPictures)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RebuildOneTouchedPicture(benchmark::State& state) {
  const GameSource& source = game_of_photos();
  if (!authoring::build_game(source.request())) state.SkipWithError("the first build failed");
  uint32_t seed = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    source.write_picture(0, ++seed, 1280, 720);
    state.ResumeTiming();
    if (!authoring::build_game(source.request())) state.SkipWithError("the rebuild failed");
  }
  state.counters["pictures"] = GAME_PICTURES;
}
BENCHMARK(BM_RebuildOneTouchedPicture)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small flat picture of its own for each number, as a PNG.
std::vector<uint8_t> small_png(uint32_t number) {
  authoring::PixelImage image = make_picture(FLAT, 160, 90);
  image.bgra[0] = uint8_t(number);
  image.bgra[1] = uint8_t(number >> 8);
  image.bgra[2] = uint8_t(number >> 16);
  return png_file(image, 1);
}

// A game of L's size: 4,000 pictures whose packed entries fill about a
// gigabyte of archives. Packing 4,000 pictures would take minutes, so the
// work folder is given their packed entries as a first build keeps them:
// each source is a small PNG of its own bytes, kept with the entry of a
// noisy 384 x 288 picture (about 310 KB). The rebuild then packs the one
// touched picture and puts the archives together again.
constexpr int L_PICTURES = 4000;

class LargeGame {
 public:
  LargeGame() : source_(0, 0, 0) {
    const std::vector<uint8_t> entry = authoring::encode_picture_smallest(make_picture(NOISY_PHOTO, 384, 288));
    entry_bytes_ = entry.size();
    const authoring::EntryCache cache(source_.folder() / "work" / "entries" / "pictures",
                                      authoring::PICTURE_ENCODER_VERSION);
    for (int i = 0; i < L_PICTURES; ++i) {
      const std::vector<uint8_t> png = small_png(i);
      const fs::path file = source_.folder() / "pictures" / ("P" + std::to_string(i) + ".png");
      test_support::write_bytes(file.string(), png);
      // Written long ago, as a game's pictures mostly are.
      fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
      cache.keep(authoring::content_key(png), entry);
    }
  }

  const GameSource& source() const { return source_; }
  size_t entry_bytes() const { return entry_bytes_; }

 private:
  GameSource source_;
  size_t entry_bytes_ = 0;
};

// Before the build kept what it knew of each source file and updated its
// archives in place, this rebuild read and hashed all 4,000 sources and
// wrote the whole 1.2 GB archive again: 6.6 s on this project's shared
// 8-core machine under the load of other work (6.4 s with 2.2 GB of
// archive). Updated in place it takes about a quarter of a second.
constexpr double BEFORE_L_REBUILD_SECONDS = 6.6;

void BM_RebuildOneTouchedPictureOfL(benchmark::State& state) {
  const LargeGame game;
  const GameSource& source = game.source();
  if (!authoring::build_game(source.request())) state.SkipWithError("the first build failed");
  uint32_t seed = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    test_support::write_bytes((source.folder() / "pictures" / "P7.png").string(), small_png(++seed));
    state.ResumeTiming();
    if (!authoring::build_game(source.request())) state.SkipWithError("the rebuild failed");
  }
  const uint64_t archive_bytes = graphic_archive_bytes(source);
  state.counters["pictures"] = L_PICTURES;
  state.counters["archive_MB"] = double(archive_bytes) / 1e6;
  state.counters["entry_KB"] = double(game.entry_bytes()) / 1e3;
  state.counters["before_seconds"] = BEFORE_L_REBUILD_SECONDS;
  state.counters["goal_seconds"] = 2;
}
BENCHMARK(BM_RebuildOneTouchedPictureOfL)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs emaki-make build over the source and returns the most memory it held
// in bytes; 0 when it failed.
double peak_memory_of_build(const GameSource& source) {
  std::vector<std::string> arguments = {EMAKI_MAKE_PATH,           "build", source.folder().string(),
                                        (source.folder() / "game").string(), "--work",
                                        (source.folder() / "work").string(), "--force"};
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return 0;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return double(usage.ru_maxrss) * 1024;
}

void BM_BuildPeakMemory(benchmark::State& state) {
  const int pictures = int(state.range(0));
  const GameSource source(pictures, 1920, 1080);
  double peak = 0;
  for (auto _ : state) peak = peak_memory_of_build(source);
  if (peak == 0) state.SkipWithError("the build failed");
  const uint64_t archive_bytes = graphic_archive_bytes(source);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["archive_MB"] = double(archive_bytes) / 1e6;
  state.counters["goal_MB"] = 300;
}
// The peak stays the same as the archive grows.
BENCHMARK(BM_BuildPeakMemory)->Arg(20)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

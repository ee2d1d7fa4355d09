// Mounting a game whose graphic archive holds 20000 entries from an empty
// state (as at start-up), releasing such a mount (which start-up never pays),
// and a thousand picture lookups in it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "platform/game_files.h"
#include "shell/archives.h"
#include "shell/state.h"

namespace {

// Each timed mount must list exactly this many entries in its first graphic archive; any other
// count marks the run failed.
constexpr int ENTRY_COUNT = 20000;
constexpr int LOOKUPS = 1000;

// Names differ only in the number: entry 42 is CHARACTER_42_FACE.
std::string entry_name(int i) { return "CHARACTER_" + std::to_string(i) + "_FACE"; }

// A game folder with the required archives, made once for the whole run.
const std::string& game_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "emaki-bench-XXXXXX").string();
    // If mkdtemp fails, the empty path is returned and no archive is written.
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    std::vector<authoring::PackEntry> pictures(ENTRY_COUNT);
    for (int i = 0; i < ENTRY_COUNT; ++i) {
      pictures[i].name = entry_name(i);
      // Each entry holds one byte, its index cut to eight bits, so entry 300 holds 44.
      pictures[i].data = {uint8_t(i)};
    }
    std::vector<authoring::PackEntry> none;
    std::string error;
    authoring::write_archive(pattern + "/kr_gra.kru", authoring::PackKind::Graphic, pictures, 0, error);
    authoring::write_archive(pattern + "/kr_scr.kru", authoring::PackKind::Script, none, 0, error);
    std::atexit([] { std::filesystem::remove_all(game_folder()); });
    return pattern;
  }();
  return folder;
}

void BM_MountArchives(benchmark::State& state) {
  platform::set_game_root(game_folder());
  for (auto _ : state) {
    state.PauseTiming();
    // The old mount is dropped with the clock paused, so each timed pass mounts from an empty
    // state and pays no release.
    g_archives = ArchiveWords{};
    state.ResumeTiming();
    if (!mount_archives() || g_archives.graphic[0].count != ENTRY_COUNT) state.SkipWithError("mount failed");
  }
  state.counters["entries"] = ENTRY_COUNT;
  // Releases the mount so later benchmarks start from the reset state.
  reset_engine_state();
}
BENCHMARK(BM_MountArchives)->Unit(benchmark::kMillisecond);

void BM_ReleaseMount(benchmark::State& state) {
  platform::set_game_root(game_folder());
  for (auto _ : state) {
    state.PauseTiming();
    if (!mount_archives()) state.SkipWithError("mount failed");
    state.ResumeTiming();
    // Only this release is timed; the mount before it is not.
    g_archives = ArchiveWords{};
  }
  reset_engine_state();
}
BENCHMARK(BM_ReleaseMount)->Unit(benchmark::kMillisecond);

void BM_ThousandLookups(benchmark::State& state) {
  platform::set_game_root(game_folder());
  if (!mount_archives()) state.SkipWithError("mount failed");
  std::vector<std::string> names;
  for (int i = 0; i < LOOKUPS; ++i)
    names.push_back(i % 2 ? entry_name(i * 19) : "character_" + std::to_string(i) + "_face");
  for (auto _ : state) {
    int found = 0;
    for (const std::string& name : names) found += find_picture_entry(name).has_value();
    if (found != LOOKUPS) state.SkipWithError("a lookup failed");
  }
  reset_engine_state();
}
BENCHMARK(BM_ThousandLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

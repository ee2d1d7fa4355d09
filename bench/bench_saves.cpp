// Saving and loading a slot beside a plain peer, in one run: the peer writes
// the same bytes (the system data file and a slot with a 200 x 150
// thumbnail) to two files with write and fsync. write_save of a full
// 800 x 600 scene should take at most twice the peer plus one scene
// composition (timed here too); the load's file part (reading and checking
// the slot file) at most the peer, its scene rebuild reported apart.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "authoring/archive_packer.h"
#include "authoring/picture_encoder.h"
#include "platform/game_files.h"
#include "present/background.h"
#include "present/compositor.h"
#include "screens/save_layout.h"
#include "screens/save_record.h"
#include "screens/saves.h"
#include "screens/system_data.h"
#include "script/banks.h"
#include "script/compiler/line_compiler.h"
#include "script/compiler/script_cache.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

authoring::PackEntry entry(const std::string& name, std::vector<uint8_t> data) {
  authoring::PackEntry packed;
  packed.name = name;
  packed.data = std::move(data);
  return packed;
}

// A game folder with one script and an 800 x 600 background picture.
void make_game(const std::string& folder) {
  compiler::compile_script_lines("MAIN", {"Hello.", "Bye."});
  std::vector<authoring::PackEntry> scripts = {entry("MAIN", compiler::build_script_record())};
  authoring::PixelImage picture{800, 600, std::vector<uint8_t>(800 * 600 * 4)};
  for (size_t i = 0; i < picture.bgra.size(); ++i) picture.bgra[i] = static_cast<uint8_t>(i * 7 / 5);
  std::vector<authoring::PackEntry> pictures = {entry("BACK", authoring::encode_picture_smallest(picture))};
  std::string error;
  authoring::write_archive(folder + "/kr_scr.kru", authoring::PackKind::Script, scripts, 0, error);
  authoring::write_archive(folder + "/kr_gra.kru", authoring::PackKind::Graphic, pictures, 0, error);
  fs::create_directory(folder + "/save");
}

void write_and_sync(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) < 0) std::abort();
  fsync(fd);
  close(fd);
}

void BM_SaveAndLoad(benchmark::State& state) {
  char folder_template[] = "/tmp/emaki-bench-saves-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  make_game(folder);
  const bool mounted = mount_archives();
  allocate_script_slots();
  if (!mounted || !load_script("MAIN", 0)) state.SkipWithError("the game did not load");
  save_test::set_save_layout(800, 600, 200, 150);
  g_strings.SaveFolder = folder + "/save";
  GameState()[PLAY_STATE] = PLAY_GAME;
  load_background("BACK", -1);

  for (auto _ : state) {
    const std::vector<uint8_t> system_bytes(SYSTEM_DATA_SIZE, 1);
    const std::vector<uint8_t> slot_bytes(SAVE_RECORD_SIZE + thumbnail_bytes() + SAVE_BANKS_SIZE, 2);
    auto start = Clock::now();
    write_and_sync(folder + "/peer00", system_bytes);
    write_and_sync(folder + "/peer01", slot_bytes);
    const double peer = seconds_since(start);

    start = Clock::now();
    compose_scene_image();
    const double compose = seconds_since(start);

    start = Clock::now();
    if (!write_save(1)) state.SkipWithError("the save was not written");
    const double save = seconds_since(start);

    start = Clock::now();
    const auto file = platform::read_whole_file(slot_file_path(1));
    parse_save_record(std::vector<uint8_t>(file->begin(), file->begin() + SAVE_RECORD_SIZE));
    const double load_file = seconds_since(start);

    start = Clock::now();
    if (!load_save(1)) state.SkipWithError("the save was not loaded");
    const double load = seconds_since(start);

    state.counters["peer_ms"] = peer * 1000;
    state.counters["compose_ms"] = compose * 1000;
    state.counters["write_save_ms"] = save * 1000;
    state.counters["save_budget_ms"] = (2 * peer + compose) * 1000;
    state.counters["load_file_ms"] = load_file * 1000;
    state.counters["load_rebuild_ms"] = (load - load_file) * 1000;
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveAndLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

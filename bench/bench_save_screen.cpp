// Opening the save screen over 100 used slots (two compositions of the
// scene, ten plates with sized text and thumbnails) and turning a page,
// beside a plain read of the bytes they take from the slot files (every
// title, the page's thumbnails), in one run. At 800 x 600 the opening
// should fit in two frames (33 ms) and a page change in one (16 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "authoring/archive_packer.h"
#include "authoring/picture_encoder.h"
#include "platform/game_files.h"
#include "platform/glyph_renderer.h"
#include "present/background.h"
#include "present/small_text.h"
#include "screens/save_layout.h"
#include "screens/save_screen.h"
#include "screens/saves.h"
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

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A picture of that size in a see-through gradient, packed under the name.
authoring::PackEntry picture_entry(const std::string& name, int width, int height) {
  authoring::PixelImage picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (size_t i = 0; i < picture.bgra.size(); ++i) picture.bgra[i] = static_cast<uint8_t>(i * 3 / 7);
  authoring::PackEntry packed;
  packed.name = name;
  packed.data = authoring::encode_picture_smallest(picture);
  return packed;
}

void write_archives(const std::string& folder) {
  compiler::compile_script_lines("MAIN", {"Hello."});
  authoring::PackEntry script;
  script.name = "MAIN";
  script.data = compiler::build_script_record();
  std::vector<authoring::PackEntry> scripts = {script};
  std::vector<authoring::PackEntry> pictures = {picture_entry("BACK", 800, 600), picture_entry("SYS_SV1", 800, 600),
                                                picture_entry("SYS_SV2", 800, 600), picture_entry("SYS_SV3", 360, 100),
                                                picture_entry("SYS_SV4", 360, 100)};
  std::string error;
  authoring::write_archive(folder + "/kr_scr.kru", authoring::PackKind::Script, scripts, 0, error);
  authoring::write_archive(folder + "/kr_gra.kru", authoring::PackKind::Graphic, pictures, 0, error);
}

void set_plate_layout() {
  save_test::set_slot_grid(20, 60, 380, 105, 360, 100);
  GameConfig& c = g_config;
  c.thumb_on_slot = 1;
  c.slot_text_x = 170;
  c.slot_date_size = 16;
  c.slot_comment_size = 16;
  c.slot_comment_y = 40;
  c.slot_comment_x = 170;
  c.save_pages = 10;
}

// One used slot copied to every other slot, each with a comment; false when
// the first save was not written.
bool fill_slots() {
  g_strings.PendingLine = "a comment long enough for two lines of the plate";
  if (!write_save(1)) return false;
  for (int slot = 2; slot <= SAVE_SLOT_COUNT; ++slot)
    platform::copy_file_atomically(slot_file_path(1), slot_file_path(slot));
  return true;
}

// What the screen reads from the files, read plainly: every title and the
// thumbnails of one page.
double plain_read_ms() {
  const auto start = Clock::now();
  std::vector<uint8_t> buffer(thumbnail_bytes());
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
    const int fd = open(slot_file_path(slot).c_str(), O_RDONLY);
    if (fd < 0) continue;
    if (pread(fd, buffer.data(), 256, 0) < 0 ||
        (slot <= save_page_size() && pread(fd, buffer.data(), buffer.size(), SAVE_RECORD_SIZE) < 0))
      buffer[0] = 0;
    close(fd);
  }
  return milliseconds_since(start);
}

void BM_SaveScreenOpenAndPage(benchmark::State& state) {
  char folder_template[] = "/tmp/emaki-bench-save-screen-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  write_archives(folder);
  const bool mounted = mount_archives();
  allocate_script_slots();
  if (!mounted || !load_script("MAIN", 0)) state.SkipWithError("the game did not load");
  save_test::set_save_layout(800, 600, 160, 90);
  set_plate_layout();
  platform::set_glyph_face("", false);
  build_small_font_atlas();
  g_strings.SaveFolder = folder + "/save";
  fs::create_directory(g_strings.SaveFolder);
  GameState()[PLAY_STATE] = PLAY_GAME;
  GameState()[SAVE_SCREEN_TEXT_COLOUR] = -1;
  load_background("BACK", -1);
  if (!fill_slots()) state.SkipWithError("the save was not written");

  for (auto _ : state) {
    const double peer = plain_read_ms();
    auto start = Clock::now();
    open_save_load_screen(1);
    const double open_ms = milliseconds_since(start);
    start = Clock::now();
    refresh_slot_page(1);
    const double page_ms = milliseconds_since(start);
    close_save_load_screen();
    state.counters["plain_read_ms"] = peer;
    state.counters["open_ms"] = open_ms;
    state.counters["page_change_ms"] = page_ms;
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveScreenOpenAndPage)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

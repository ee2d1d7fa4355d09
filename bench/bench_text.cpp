// Text: the glyph atlas built at size 24 (the cache file written) beside
// FreeType alone rendering the same glyphs, the cache file read at the next
// start, and the worst frame of typing an 800-glyph page at the fastest
// typed speed (the typing step and the page's glyphs drawn).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "platform/game_files.h"
#include "platform/glyph_renderer.h"
#include "platform/sjis.h"
#include "present/glyph_atlas.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/startup.h"
#include "shell/state.h"

namespace {

constexpr int FONT_SIZE = 24;

// An empty game folder for the cache file, made current.
const std::string& game_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "emaki-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    std::filesystem::current_path(pattern);
    std::atexit([] { std::filesystem::remove_all(game_folder()); });
    return pattern;
  }();
  return folder;
}

void set_up_font_words() {
  reset_engine_state();
  game_folder();
  g_config.font_kind = 1;
  g_config.text_font_size = FONT_SIZE;
  g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{}; };
}

void BM_BuildFontAtlas(benchmark::State& state) {
  set_up_font_words();
  for (auto _ : state) {
    std::filesystem::remove(GLYPH_CACHE_FILE);
    set_up_text_font();  // no cache: the atlas is built and written
  }
  benchmark::DoNotOptimize(g_startup.atlas.cells.data());
}
BENCHMARK(BM_BuildFontAtlas)->Unit(benchmark::kMillisecond);

// FreeType alone on the 8994 characters the atlas renders.
void BM_FreeTypeAloneOnTheAtlasGlyphs(benchmark::State& state) {
  std::vector<char32_t> characters;
  for_each_atlas_code([&](int code) {
    std::string bytes;
    if (code >= 256) bytes.push_back(char(code >> 8));
    bytes.push_back(char(code & 0xFF));
    const std::u32string unicode = platform::cp932_to_utf32(bytes);
    characters.push_back(unicode.size() == 1 ? unicode[0] : 0);
  });
  platform::set_glyph_face("", false);
  platform::set_glyph_em_pixels(FONT_SIZE * 4 / 3);
  for (auto _ : state) {
    for (char32_t character : characters)
      benchmark::DoNotOptimize(platform::render_glyph_box(character, platform::GlyphLevels::sixty_five));
  }
  state.counters["glyphs"] = double(characters.size());
}
BENCHMARK(BM_FreeTypeAloneOnTheAtlasGlyphs)->Unit(benchmark::kMillisecond);

void BM_ReadGlyphCache(benchmark::State& state) {
  set_up_font_words();
  std::filesystem::remove(GLYPH_CACHE_FILE);
  set_up_text_font();
  int builds = 0;
  for (auto _ : state) {
    g_startup.atlas = GlyphAtlas{};
    set_up_text_font();
    builds += g_startup.atlas.cells.empty() ? 1 : 0;
  }
  if (builds != 0) state.SkipWithError("the cache was not read");
}
BENCHMARK(BM_ReadGlyphCache)->Unit(benchmark::kMillisecond);

// The thread's processor time, which a busy machine's other work does not
// inflate.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Types a page of 800 full-width glyphs at speed 4 frame by frame, each
// frame a typing step and the page drawn; reports the worst frame in
// processor time.
void BM_TypePageWorstFrame(benchmark::State& state) {
  set_up_font_words();
  set_up_text_font();
  kit::resize_back_buffer(1280, 720);
  std::string line;
  for (int i = 0; i < 800; ++i) line += platform::utf8_to_cp932("漢");
  double worst_ms = 0;
  for (auto _ : state) {
    end_text_page();
    GameState()[TEXT_COLUMNS] = 26;
    GameState()[PITCH_X] = 32;
    GameState()[PITCH_Y] = 44;
    GameState()[WINDOW_SHOWN] = 1;
    g_text.TypeSpeed = 4;
    g_strings.PendingLine = line;
    while (!g_strings.PendingLine.empty() || g_text.TypingState != 0) {
      const double start = thread_cpu_ms();
      text_display_step();
      draw_text_glyphs();
      worst_ms = std::max(worst_ms, thread_cpu_ms() - start);
    }
  }
  state.counters["worst_frame_ms"] = worst_ms;
}
BENCHMARK(BM_TypePageWorstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

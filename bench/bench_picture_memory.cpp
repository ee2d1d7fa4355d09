// Picture memory under large pictures: the demo with every picture made
// 2000 x 2000 (16 MB each decoded) played headless along its main path with
// a click every 30 frames, and a scene that asks for 32 sprites of 8192 x 8192
// pictures (256 MB each) packed into a few kilobytes. Reports the most memory
// the pictures held beside the budget: the demo should stay within half of
// it, the sprites within it, and a frame of the sprite scene should cost
// about what a frame of one such sprite costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/picture_encoder.h"
#include "formats/picture_decoder.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "platform/text_store.h"
#include "present/sprites.h"
#include "screens/config_screen.h"
#include "screens/save_screen.h"
#include "shell/archives.h"
#include "shell/entry.h"
#include "shell/game_frame.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int BIG_SIDE = 2000;
constexpr double MB = 1 << 20;

fs::path demo_game() { return fs::read_symlink("/proc/self/exe").parent_path() / "demo-game"; }

// A private folder removed at the end, the engine's state put back around it.
class Playground {
 public:
  Playground() : previous_(fs::current_path()) {
    char folder_template[] = "/tmp/emaki-bench-picture-memory-XXXXXX";
    folder_ = mkdtemp(folder_template);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    reset();
    kit::set_headless(true);
  }
  ~Playground() {
    fs::current_path(previous_);
    reset();
    fs::remove_all(folder_);
  }
  const std::string& folder() const { return folder_; }

 private:
  static void reset() {
    reset_engine_state();
    kit::reset_frame_state();
    platform::reset_text_store();
  }
  fs::path previous_;
  std::string folder_;
};

// The picture nearest-scaled to side x side.
authoring::PixelImage scaled(int image, int side) {
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
  authoring::PixelImage big{side, side, std::vector<uint8_t>(size_t(side) * side * 4)};
  auto* out = reinterpret_cast<uint32_t*>(big.bgra.data());
  for (int y = 0; y < side; ++y) {
    const uint32_t* row = pixels + size_t(y) * height / side * width;
    for (int x = 0; x < side; ++x) out[size_t(y) * side + x] = row[size_t(x) * width / side];
  }
  return big;
}

authoring::PackEntry picture_entry(const std::string& name, const authoring::PixelImage& image) {
  authoring::PackEntry entry;
  entry.name = name;
  entry.data = authoring::encode_picture(image, PICTURE_FLAG_RLE);
  return entry;
}

// The game's graphic archive packed anew: every picture through change, and
// the extra entries added.
void repack_pictures(const std::string& game, authoring::PixelImage (*change)(int image),
                     std::vector<authoring::PackEntry> extra) {
  fs::current_path(game);
  // A game that does not mount lists no pictures: only the extra entries are packed.
  (void)mount_archives();
  for (const std::string& name : g_archives.graphic[0].names) {
    const int image = load_graphic(name);
    if (image == -1) continue;
    extra.push_back(picture_entry(name, change(image)));
    kit::DeleteSoftImage(image);
  }
  std::string error;
  authoring::write_archive(game + "/kr_gra.kru", authoring::PackKind::Graphic, extra, 0, error);
  reset_engine_state();
}

authoring::PixelImage enlarged(int image) { return scaled(image, BIG_SIDE); }
authoring::PixelImage unchanged(int image) {
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  const auto* bytes = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image));
  return {width, height, std::vector<uint8_t>(bytes, bytes + size_t(width) * height * 4)};
}

// The demo copied into the playground, its pictures repacked; the engine
// started on it with the picture memory peak reset.
bool start_demo(const Playground& playground, authoring::PixelImage (*change)(int image),
                std::vector<authoring::PackEntry> extra = {}) {
  const std::string game = playground.folder() + "/game";
  fs::copy(demo_game(), game, fs::copy_options::recursive);
  repack_pictures(game, change, std::move(extra));
  fs::current_path(game);
  kit::reset_picture_memory_peak();
  return start_engine() == EngineStart::RUNNING;
}

// Frames with a click every 30 of them; the mean time of a frame in ms.
double run_clicking(int frames) {
  const auto start = Clock::now();
  for (int frame = 0; frame < frames && g_words.QuitFlag == 0; ++frame) {
    if (frame % 30 == 0) {
      kit::inject_mouse_move(400, 300);
      kit::inject_click(1);
    }
    if (!run_frame_pass()) break;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

void report_memory(benchmark::State& state) {
  state.counters["peak_MB"] = kit::picture_memory_peak() / MB;
  state.counters["budget_MB"] = PICTURE_MEMORY_BUDGET / MB;
}

// The main path, then the save, load and configuration screens over it.
void BM_DemoWithLargePictures(benchmark::State& state) {
  for (auto _ : state) {
    Playground playground;
    if (!start_demo(playground, enlarged)) return state.SkipWithError("the demo did not start");
    state.counters["ms_per_frame"] = run_clicking(static_cast<int>(state.range(0)));
    for (int save : {1, 0}) {
      open_save_load_screen(save);
      run_frame_pass();
      close_save_load_screen();
    }
    open_config_screen();
    run_frame_pass();
    close_config_screen(0);
    end_engine(EngineStart::RUNNING);
    report_memory(state);
  }
}
BENCHMARK(BM_DemoWithLargePictures)->Arg(1800)->Iterations(1)->Unit(benchmark::kSecond);

// 32 sprites, each a different 8192 x 8192 picture of a few kilobytes, over
// the demo: the loads past the budget fail as missing pictures, and a frame
// costs what the sprites that fit cost to draw.
void BM_HugeSprites(benchmark::State& state) {
  constexpr int HUGE_SIDE = 8192;
  constexpr int SPRITES = 32;
  for (auto _ : state) {
    Playground playground;
    authoring::PixelImage huge{HUGE_SIDE, HUGE_SIDE, std::vector<uint8_t>(size_t(HUGE_SIDE) * HUGE_SIDE * 4, 0x80)};
    const authoring::PackEntry packed = picture_entry("HUGE", huge);
    huge = {};
    std::vector<authoring::PackEntry> extra;
    for (int k = 0; k < SPRITES; ++k) {
      extra.push_back(packed);
      extra.back().name = "HUGE" + std::to_string(k);
    }
    state.counters["entry_KB"] = packed.data.size() / 1024.0;
    if (!start_demo(playground, unchanged, std::move(extra))) return state.SkipWithError("the demo did not start");
    run_clicking(60);
    const auto start = Clock::now();
    for (int k = 0; k < SPRITES; ++k) show_sprite(k, "HUGE" + std::to_string(k), -k, -k);
    state.counters["show_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["ms_per_frame"] = run_clicking(120);
    int shown = 0;
    for (const SpriteSlot& sprite : g_sprites) shown += sprite.graph != -1 ? 1 : 0;
    state.counters["sprites_shown"] = shown;
    end_engine(EngineStart::RUNNING);
    report_memory(state);
  }
}
BENCHMARK(BM_HugeSprites)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

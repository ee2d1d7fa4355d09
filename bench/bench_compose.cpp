// compose_frame of a heavy 1024x768 scene and of a typical one, in frames per
// second and as a share of a 16.7 ms frame, beside a plain copy of one frame's
// pixels. The heavy scene zooms a full composite background under five
// composite characters and 32 soft-edged sprites, half-way through a rule
// dissolve through a random mask; the message window is drawn after it as a
// stand-in for the layer still to come.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/picture_cache.h"
#include "present/sprites.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "shell/state.h"

namespace {

constexpr int GAME_WIDTH = 1024;
constexpr int GAME_HEIGHT = 768;
constexpr double FRAME_SECONDS = 1.0 / 60;
// The heavy scene's dissolve (kind 19, a random mask) stays half-way: each
// frame starts one step above the middle.
constexpr int DISSOLVE_KIND = 19;
constexpr int DISSOLVE_STEP = 8;
constexpr int MID_WAY = 128;

struct PictureRecipe {
  const char* name;
  int width;
  int height;
  bool soft_edge;  // an ellipse with a soft rim over transparency, like drawn art
};

constexpr PictureRecipe PICTURES[] = {
    {"BASE", GAME_WIDTH, GAME_HEIGHT, false}, {"PART", 220, 220, true},     {"BODY", 420, 700, true},
    {"FACE", 160, 160, true},                 {"ARM", 120, 260, true},      {"HAIR", 220, 140, true},
    {"SPRITE_S", 48, 48, true},               {"SPRITE_M", 128, 128, true}, {"SPRITE_L", 256, 192, true},
    {"WINDOW", GAME_WIDTH, 220, false},
};
// The characters' places for two and for five (GameState S71 to S72, S80 to S84).
constexpr int TWO_CENTRES_WORD = 71;
constexpr int FIVE_CENTRES_WORD = 80;
constexpr int TWO_CENTRES[] = {312, 712};
constexpr int FIVE_CENTRES[] = {112, 312, 512, 712, 912};

uint8_t rim_alpha(const PictureRecipe& recipe, int x, int y) {
  const double dx = (x + 0.5) / recipe.width * 2 - 1;
  const double dy = (y + 0.5) / recipe.height * 2 - 1;
  const double edge = (1 - std::sqrt(dx * dx + dy * dy)) * 40;
  return static_cast<uint8_t>(std::fmax(0, std::fmin(255, edge * 255)));
}

int make_picture(const std::string& name) {
  for (const PictureRecipe& recipe : PICTURES) {
    if (name != recipe.name) continue;
    const int image = kit::MakeARGB8ColorSoftImage(recipe.width, recipe.height);
    auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
    for (int y = 0; y < recipe.height; ++y) {
      for (int x = 0; x < recipe.width; ++x) {
        uint8_t* bgra = pixels + (static_cast<size_t>(y) * recipe.width + x) * 4;
        bgra[0] = static_cast<uint8_t>(x);
        bgra[1] = static_cast<uint8_t>(y);
        bgra[2] = static_cast<uint8_t>(x + y);
        bgra[3] = recipe.soft_edge ? rim_alpha(recipe, x, y) : 255;
      }
    }
    return image;
  }
  return -1;
}

// Graphs of the stand-in layers.
struct StandIns {
  int window = -1;
};

// Composite characters of a body and three parts, laid out side by side.
void lay_out_characters(int count) {
  expand_sprite_set({"#RULE_SPR2", "#CHARA", "BODY", "HAIR,100,0", "FACE,130,90", "ARM,20,300"}, 0);
  const int* centres = count == 5 ? FIVE_CENTRES : TWO_CENTRES;
  const int first_word = count == 5 ? FIVE_CENTRES_WORD : TWO_CENTRES_WORD;
  for (int i = 0; i < count; ++i) {
    GameState()[first_word + i] = centres[i];
    g_strings.character_names[i] = "#CHARA";
  }
  g_characters.count = count;
  set_characters(-1);
}

// Sprites of three sizes spread over the screen, in all three places of the
// frame's order.
void show_sprites() {
  static const char* const sizes[] = {"SPRITE_S", "SPRITE_M", "SPRITE_L"};
  for (int k = 0; k < SPRITE_COUNT; ++k) {
    show_sprite(k, sizes[k % 3], (k * 197) % (GAME_WIDTH - 128), (k * 131) % (GAME_HEIGHT - 128));
    sprite_word(k, SPRITE_STATE) = 1 + k % 3;
  }
}

StandIns set_up_scene(bool heavy) {
  reset_engine_state();
  set_picture_source(make_picture);
  g_system.game_width = g_system.screen_width = GAME_WIDTH;
  g_system.game_height = g_system.screen_height = GAME_HEIGHT;
  GameState()[16] = 60;
  kit::resize_back_buffer(GAME_WIDTH, GAME_HEIGHT);
  g_words.GameMode = GAME_PLAY;
  expand_sprite_set({"#RULE_BG2", "#SCENE", "BASE", "PART,40,300", "PART,300,80", "PART,600,420", "PART,800,60"},
                    1);
  if (heavy) set_background_zoom(1500, 0, 512, 384);
  load_background("#SCENE", -1);
  lay_out_characters(heavy ? 5 : 2);
  if (heavy) show_sprites();
  StandIns graphs;
  graphs.window = kit::CreateGraphFromSoftImage(load_picture_cached("WINDOW", nullptr, nullptr));
  if (heavy) {
    compose_frame();  // the screen the dissolve starts from
    start_transition(DISSOLVE_KIND);
  }
  return graphs;
}

void draw_stand_ins(const StandIns& graphs) {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 200);
  kit::DrawGraph(0, GAME_HEIGHT - 220, graphs.window, 1);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
}

// Runs the frames and reports them in frames per second and as a share of a
// 16.7 ms frame, in percent.
template <typename DrawFrame>
void run_frames(benchmark::State& state, DrawFrame draw_frame) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) draw_frame();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double seconds_per_frame = elapsed.count() / static_cast<double>(state.iterations());
  state.counters["fps"] = 1 / seconds_per_frame;
  state.counters["frame_share_%"] = seconds_per_frame / FRAME_SECONDS * 100;
}

void BM_ComposeHeavyScene(benchmark::State& state) {
  const StandIns graphs = set_up_scene(true);
  run_frames(state, [&] {
    g_transition.value = MID_WAY + DISSOLVE_STEP;
    compose_frame();
    draw_stand_ins(graphs);
  });
  reset_engine_state();
}
BENCHMARK(BM_ComposeHeavyScene)->Unit(benchmark::kMillisecond);

void BM_ComposeTypicalScene(benchmark::State& state) {
  const StandIns graphs = set_up_scene(false);
  run_frames(state, [&] {
    compose_frame();
    draw_stand_ins(graphs);
  });
  reset_engine_state();
}
BENCHMARK(BM_ComposeTypicalScene)->Unit(benchmark::kMillisecond);

// The floor for any frame: copying its pixels once.
void BM_CopyOneFrame(benchmark::State& state) {
  const std::vector<uint32_t> source(static_cast<size_t>(GAME_WIDTH) * GAME_HEIGHT, 0x80402010u);
  std::vector<uint32_t> target(source.size());
  run_frames(state, [&] {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_CopyOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// compose_frame of a heavy 1024x768 scene and of a typical one, in frames per
// second and as a share of a 16.7 ms frame, beside a plain copy of one frame's
// pixels. The heavy scene zooms a full composite background under five
// composite characters and 32 soft-edged sprites, half-way through a rule
// dissolve through a random mask, with the message window (its picture, 800
// glyphs, the name plate and 16 quick buttons, one of them zoomed) and a
// five-item text choice over it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench_goals.h"
#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/choices.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/glyph_atlas.h"
#include "present/message_window.h"
#include "present/picture_cache.h"
#include "present/quick_buttons.h"
#include "present/sprites.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/state_words.h"
#include "shell/config.h"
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
    {"sys_tw", GAME_WIDTH, 220, false},       {"sys_np", 240, 40, false},   {"GLYPH", 36, 36, true},
    {"QUICK_BUTTON", 48, 24, false},
};
// The characters' places for two and for five (GameState S71 to S72, S80 to S84).
constexpr int TWO_CENTRES_WORD = CHARACTER_CENTRE_X + 1;
constexpr int FIVE_CENTRES_WORD = CHARACTER_CENTRE_X + 10;
constexpr int TWO_CENTRES[] = {312, 712};
constexpr int FIVE_CENTRES[] = {112, 312, 512, 712, 912};

uint8_t rim_alpha(const PictureRecipe& recipe, int x, int y) {
  const double dx = (x + 0.5) / recipe.width * 2 - 1;
  const double dy = (y + 0.5) / recipe.height * 2 - 1;
  const double edge = (1 - std::sqrt(dx * dx + dy * dy)) * 40;
  return static_cast<uint8_t>(std::fmax(0, std::fmin(255, edge * 255)));
}

int make_picture(const std::string& requested) {
  // Every quick button's pictures look alike.
  const std::string name = requested.rfind("SYS_QB", 0) == 0 ? "QUICK_BUTTON" : requested;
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

// A full page of 800 glyphs: 20 lines of 40 cells.
void fill_page() {
  constexpr int GLYPHS = 800;
  for (int i = 0; i < GLYPHS; ++i) {
    const int image = load_picture_uncached("GLYPH");
    g_page_glyphs.push_back({image, kit::CreateGraphFromSoftImage(image), (i % 40) * 24, (i / 40) * 10});
  }
}

// The message window along the bottom with a speaker, 16 quick buttons and
// the pointer on one of them.
void show_message_window() {
  GameConfig& c = g_config;
  c.window_y = GAME_HEIGHT - 220;
  c.text_area_x = 20;
  c.text_area_y = 10;
  c.text_area_width = GAME_WIDTH - 40;
  c.text_area_height = 200;
  c.name_width = 240;
  c.name_height = 40;
  c.name_plate_y = -40;
  c.quick_button_hover_max = 60;
  for (size_t i = 0; i < QUICK_BUTTON_COUNT; ++i) {
    c.quick_button_x[i] = 40 + static_cast<int>(i) * 60;
    c.quick_button_y[i] = 190;
  }
  SettingsBlock()[WINDOW_ALPHA] = 220;
  load_window_graphics();
  start_window_show(0);
  fill_page();
  g_text.SpeakerState = 1;
  g_speaker_plate.graph = kit::CreateGraphFromSoftImage(g_speaker_plate.image);
  g_system.mouse_x = 40 + 2 * 60 + 10;
  g_system.mouse_y = c.window_y + 190 + 10;
  update_quick_button_hover();  // button 3 is pointed at and zooms
}

// Five text-choice buttons over the window.
void open_text_choice() {
  constexpr int ITEMS = 5;
  g_interpreter.BlockDepth = 1;
  g_choices.ChoiceCounts[1] = ITEMS;
  for (int i = 0; i < ITEMS; ++i) g_strings.choice_texts[CHOICE_ITEM_LIMIT + i] = "CHOICE";
  start_text_choice();
}

void set_up_scene(bool heavy) {
  reset_engine_state();
  set_picture_source(make_picture);
  g_system.game_width = g_system.screen_width = GAME_WIDTH;
  g_system.game_height = g_system.screen_height = GAME_HEIGHT;
  GameState()[REFRESH_RATE] = 60;
  GameState()[SAVE_LOCK] = SAVE_LOCK_NO_SAVING;  // saving is locked, so the choice writes no auto save
  kit::resize_back_buffer(GAME_WIDTH, GAME_HEIGHT);
  g_words.GameMode = GAME_PLAY;
  expand_sprite_set({"#RULE_BG2", "#SCENE", "BASE", "PART,40,300", "PART,300,80", "PART,600,420", "PART,800,60"},
                    1);
  if (heavy) set_background_zoom(1500, 0, 512, 384);
  load_background("#SCENE", -1);
  lay_out_characters(heavy ? 5 : 2);
  if (heavy) show_sprites();
  show_message_window();
  if (heavy) {
    open_text_choice();
    compose_frame();  // the screen the dissolve starts from
    start_transition(DISSOLVE_KIND);
  }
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
  set_up_scene(true);
  run_frames(state, [&] {
    g_transition.value = MID_WAY + DISSOLVE_STEP;
    compose_frame();
  });
  reset_engine_state();
}
BENCHMARK(BM_ComposeHeavyScene)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

void BM_ComposeTypicalScene(benchmark::State& state) {
  set_up_scene(false);
  run_frames(state, [] { compose_frame(); });
  reset_engine_state();
}
BENCHMARK(BM_ComposeTypicalScene)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

// The window block of the heavy scene alone: the window, its 800 glyphs,
// the plate, the 16 buttons with one zoomed, and the five choice buttons.
void BM_MessageWindowStage(benchmark::State& state) {
  set_up_scene(true);
  run_frames(state, [] {
    draw_message_window();
    draw_text_choice();
  });
  reset_engine_state();
}
BENCHMARK(BM_MessageWindowStage)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_CopyOneFrame)->Unit(benchmark::kMillisecond)->Apply(bench_goals::best_of_five);

}  // namespace

int main(int argc, char** argv) {
  return bench_goals::run_with_goals(
      argc, argv,
      {{"heavy scene compose, 1024x768 / one frame copy", "BM_ComposeHeavyScene", "BM_CopyOneFrame", 9, true},
       {"typical scene compose, 1024x768 / one frame copy", "BM_ComposeTypicalScene", "BM_CopyOneFrame", 4.5, true}});
}

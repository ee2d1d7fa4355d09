// The transition's draw alone at 1024x768, mid-way, over one capture: a
// dissolve through mask 1 (kind 14) and through a random mask (kind 19)
// beside a fade (kind 1) at the same value. After the runs, one line gives
// each dissolve's time as a multiple of the fade's.
#include <benchmark/benchmark.h>

#include "bench_goals.h"
#include "kit/picture.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "shell/state.h"

namespace {

constexpr int GAME_WIDTH = 1024;
constexpr int GAME_HEIGHT = 768;
constexpr int MID_WAY = 128;

// A screen of varied colours, captured as the previous screen.
void start_over_a_screen(int kind) {
  reset_engine_state();
  g_system.game_width = g_system.screen_width = GAME_WIDTH;
  g_system.game_height = g_system.screen_height = GAME_HEIGHT;
  kit::resize_back_buffer(GAME_WIDTH, GAME_HEIGHT);
  const kit::BackBuffer screen = kit::back_buffer();
  for (int i = 0; i < GAME_WIDTH * GAME_HEIGHT; ++i) {
    screen.pixels[i] = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
  }
  start_transition(kind);
}

// Each pass draws the frame in which the value comes to MID_WAY.
void transition_draw(benchmark::State& state, int kind, int step) {
  start_over_a_screen(kind);
  for (auto _ : state) {
    g_transition.value = MID_WAY + step;
    draw_transition_frame();
    benchmark::ClobberMemory();
  }
  reset_engine_state();
  state.SetItemsProcessed(state.iterations() * GAME_WIDTH * GAME_HEIGHT);
}

}  // namespace

int main(int argc, char** argv) {
  struct Draw {
    const char* name;
    int kind;
    int step;  // the kind's step per frame at S11 = 0
  };
  const Draw draws[] = {
      {"transition/fade_kind_1", 1, 32},
      {"transition/mask_1_kind_14", 14, 8},
      {"transition/random_mask_kind_19", 19, 8},
  };
  for (const Draw& draw : draws) {
    benchmark::RegisterBenchmark(draw.name, transition_draw, draw.kind, draw.step)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2)
        ->Apply(bench_goals::best_of_five);
  }
  return bench_goals::run_with_goals(
      argc, argv,
      {{"rule dissolve kind 14 (mask 1) / fade, same bytes", "transition/mask_1_kind_14", "transition/fade_kind_1", 1.5,
        true},
       {"rule dissolve kind 19 (random mask) / fade", "transition/random_mask_kind_19", "transition/fade_kind_1", 0,
        true}});
}

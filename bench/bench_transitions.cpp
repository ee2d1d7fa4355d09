// The transition's draw alone at 1024x768, mid-way, over one capture: a
// dissolve through mask 1 (kind 14) and through a random mask (kind 19)
// beside a fade (kind 1) at the same value. After the runs, one line gives
// each dissolve's time as a multiple of the fade's (aim for kind 14: 1.5 at
// the most).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    const auto fade = seconds.find("transition/fade_kind_1");
    if (fade == seconds.end()) return;
    std::printf("\ntransition draws beside the fade (%.3f ms)\n", fade->second * 1e3);
    for (const auto& [name, time] : seconds) {
      if (name != fade->first) std::printf("  %-36s %8.3f ms  %5.2f x the fade\n", name.c_str(), time * 1e3, time / fade->second);
    }
  }

 private:
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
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
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}

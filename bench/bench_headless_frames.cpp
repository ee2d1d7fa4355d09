// One headless frame of each loop of costly commands at 1280 x 720 (pictures
// decoded, shown from the cache, effects opened, the screen captured for a
// transition, a picture scrolled), beside an ordinary frame: a background
// shown while the script sleeps. The time is the wall time of a pass of the
// frame loop over the frames it presented (a scroll or a fade presents its
// own; the counter gives how many).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_goals.h"
#include "support/costly_loops.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"

namespace {

const std::string& game_folder() {
  static const auto folder = [] {
    auto made = std::make_unique<test_support::TempFolder>();
    test_support::make_costly_loop_game(made->path(), "@STOP\n");
    return made;
  }();
  return folder->path();
}

void headless_frame(benchmark::State& state, const std::string& start_script) {
  test_support::write_costly_loop_start(game_folder(), start_script);
  EngineDriver engine(game_folder());
  if (engine.start_result() != EngineStart::RUNNING) return state.SkipWithError("the game did not start");
  int presented = 0;
  engine.on_presented([&] { ++presented; });
  engine.run_frames(1);  // the first frame sets the scene up
  presented = 0;
  for (auto _ : state) {
    const int presented_before = presented;
    const auto start = std::chrono::steady_clock::now();
    engine.run_frames(1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / std::max(1, presented - presented_before));
  }
  state.counters["presented"] = benchmark::Counter(presented, benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> frames = {{"ordinary", "@BG BIG,0\n@SLEEP 1000000\n"}};
  for (const test_support::CostlyLoop& loop : test_support::costly_loops()) frames.emplace_back(loop.name, loop.script);
  for (const auto& [name, script] : frames) {
    benchmark::RegisterBenchmark(("headless_frame/" + name).c_str(), headless_frame, script)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Apply(bench_goals::best_of_five);
  }
  return bench_goals::run_with_goals(argc, argv, {});
}

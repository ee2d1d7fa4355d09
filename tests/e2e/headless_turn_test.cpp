// A headless frame ends quickly whatever its script does: costly work takes
// its share of the turn's count, so every frame of a loop of costly commands
// holds a bounded amount of it.
#include <gtest/gtest.h>

#include "kit/costly_work.h"
#include "kit/headless.h"
#include "shell/game_frame.h"
#include "support/costly_loops.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"

namespace {

// Every presented frame of each costly loop does at most a turn's share of
// costly work: the instruction that spends the share may add its own
// pieces, and the frame's drawing and sound none.
TEST(HeadlessTurn, CostlyWorkBoundsEveryFrame) {
  constexpr size_t FRAMES = 3;
  const test_support::TempFolder game;
  test_support::make_costly_loop_game(game.path(), "@STOP\n");
  for (const test_support::CostlyLoop& loop : test_support::costly_loops()) {
    SCOPED_TRACE(loop.name);
    test_support::write_costly_loop_start(game.path(), loop.script);
    EngineDriver engine(game.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    std::vector<uint64_t> work_per_frame;
    uint64_t before = kit::costly_work_done();
    engine.on_presented([&] {
      work_per_frame.push_back(kit::costly_work_done() - before);
      before = kit::costly_work_done();
      if (work_per_frame.size() == FRAMES) kit::inject_window_close();
    });
    engine.run_frames(FRAMES);
    ASSERT_EQ(work_per_frame.size(), FRAMES);
    for (const uint64_t work : work_per_frame) EXPECT_LE(work, uint64_t{HEADLESS_COSTLY_WORK_PER_TURN} + 1);
  }
}

}  // namespace

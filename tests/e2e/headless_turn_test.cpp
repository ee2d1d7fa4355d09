// A headless frame ends quickly whatever its script does: costly work takes
// its share of the turn's count, so every frame of a loop of costly commands
// holds a bounded amount of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/costly_work.h"
#include "kit/headless.h"
#include "shell/game_frame.h"
#include "support/costly_loops.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "kit/frame.h"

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

// A scroll presents its frames, so the clock is past the turn's 10 ms when
// it ends, headless as in a window: the cross-fade after it starts in the
// next frame, from a screen composed again, with the character that the
// new background clears drawn on it, and fades that character out; it does
// not start from the bare last frame of the scroll.
TEST(HeadlessTurn, AScrollEndsTheTurn) {
  const test_support::TempFolder game;
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", "@SPR CHR,0\n@SCROLL TALL,0,2\n@BG S0F0,1000\n@STOP\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("CHR", 40, 40, 0xFFFFFFFFu),
                              test_support::solid_picture_entry("TALL", 640, 960, 0xFFFF0000u)});
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  std::vector<uint32_t> at_character;  // per presented frame, the pixel where the character stands
  engine.on_presented([&] {
    const kit::BackBuffer screen = engine.back_buffer();
    at_character.push_back(screen.pixels[460 * screen.width + 320] & 0xFFFFFFu);
  });
  engine.run_frames(200);
  constexpr uint32_t RED = 0xFF0000u;  // the scroll's frames, with no character
  const auto after_scroll = std::find_if(at_character.begin(), at_character.end(), [](uint32_t rgb) { return rgb != RED; });
  ASSERT_GT(after_scroll - at_character.begin(), 100) << "the scroll presents its frames";
  ASSERT_LT(after_scroll + 1, at_character.end());
  EXPECT_EQ(after_scroll[0], 0xFFFFFFu) << "the frame after the scroll shows the character";
  EXPECT_EQ(after_scroll[1] >> 16, after_scroll[1] & 0xFFu) << "the fade starts from white, not from the red scroll";
}

}  // namespace

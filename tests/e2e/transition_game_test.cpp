// Transitions and graph restoration in a built game played frame by frame:
// a click ends a transition for good, S3 makes it uncuttable, and the scene
// reset command brings the scene and the rule picture back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/compositor.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using authoring::PackKind;
using test_support::script_entry;
using test_support::solid_picture_entry;
using test_support::TempFolder;

constexpr uint32_t OLD = 0xFFF00000u;
constexpr uint32_t NEW = 0xFF0000F0u;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiTransitions\"\n"
    "window_title = \"Emaki transitions\"\n"
    "game_width = 320\n"
    "game_height = 240\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n";

// A game of the old and new scenes, a grey rule picture of level 128 and a
// composite "#ROOM" of the old scene with a green part, playing "_start".
void write_game(const TempFolder& game, const std::string& start) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(game.path(), "kr_scr.kru", PackKind::Script,
                             {script_entry("_START", start),
                              script_entry("_BGSET", "#RULE_BG2\n#ROOM\nOLD\nPART,100,100\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", PackKind::Graphic,
                             {solid_picture_entry("OLD", 320, 240, OLD), solid_picture_entry("NEW", 320, 240, NEW),
                              solid_picture_entry("RULE", 320, 240, 0xFF808080u),
                              solid_picture_entry("PART", 40, 40, 0x8000FF00u)});
}

uint32_t pixel(const EngineDriver& engine, int x, int y) {
  const kit::BackBuffer screen = engine.back_buffer();
  return screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u;
}

std::vector<uint32_t> frame(const EngineDriver& engine) {
  const kit::BackBuffer screen = engine.back_buffer();
  return std::vector<uint32_t>(screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height);
}

// Runs frames until the transition of that kind runs; false after 100.
bool run_until_transition(EngineDriver& engine, int kind) {
  return engine.run_until([kind] { return g_transition.kind == kind; }, 100);
}

class TransitionGameTest : public ::testing::TestWithParam<int> {
 protected:
  TempFolder game_;
};

// A click mid-way shows the new scene in the next frame, and the shake the
// script starts next keeps the script waiting for all its steps.
TEST_P(TransitionGameTest, AClickEndsTheTransitionForGood) {
  const int kind = GetParam();
  write_game(game_,
             "!S11=1\n@BG OLD,0\n@SLEEP 50\n@BG NEW," + std::to_string(kind) + "\n@SHAKE 0,10,200\n@SLEEP 9000\n");
  EngineDriver engine(game_.path());
  ASSERT_TRUE(run_until_transition(engine, kind));
  engine.run_frames(2);
  EXPECT_EQ(pixel(engine, 1, 2), OLD);
  engine.click_at(engine.frames_run(), 160, 120);
  engine.run_frames(1);
  EXPECT_EQ(pixel(engine, 1, 2), NEW);
  EXPECT_EQ(g_transition.kind, 0);
  EXPECT_EQ(GameState()[19], 1);
  EXPECT_EQ(GameState()[11], 0);

  engine.run_frames(1);
  ASSERT_EQ(g_words.BlockingEffect, 1);
  while (g_shake.steps_left > 0) {
    EXPECT_EQ(g_words.BlockingEffect, 1) << "shake steps left " << g_shake.steps_left;
    engine.run_frames(1);
  }
  EXPECT_EQ(g_words.BlockingEffect, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransitionGameTest, ::testing::Values(14, 11, 17));

TEST(TransitionGame, WithS3AClickDoesNotCutIt) {
  TempFolder game;
  write_game(game, "!S3=1\n@BG OLD,0\n@SLEEP 50\n@BG NEW,14\n@SLEEP 9000\n");
  EngineDriver engine(game.path());
  ASSERT_TRUE(run_until_transition(engine, 14));
  EXPECT_EQ(g_words.BlockingEffect, 1);
  engine.click_at(engine.frames_run(), 160, 120);
  engine.run_frames(1);
  EXPECT_EQ(g_transition.kind, 14);
  EXPECT_EQ(GameState()[19], 0);
  engine.run_frames(30);  // 32 frames in all
  EXPECT_EQ(g_transition.kind, 0);
}

// The scene-reset command empties the picture cache and rebuilds every
// graph: the frames around it are the same, and a dissolve after it still
// goes through the rule picture.
TEST(TransitionGame, TheSceneResetCommandKeepsTheSceneAndTheRulePicture) {
  TempFolder game;
  write_game(game,
             "@MASK RULE\n@BG #ROOM,0\n@SLEEP 50\n@MEMCLR\n@SLEEP 50\n@UPDATE 0\n@BG NEW,5\n@SLEEP 9000\n");
  EngineDriver engine(game.path());
  engine.run_frames(2);
  const std::vector<uint32_t> scene = frame(engine);
  EXPECT_EQ(pixel(engine, 2, 2), OLD);
  int frames = 0;
  while (g_transition.kind != 5 && frames < 100) {
    EXPECT_TRUE(frame(engine) == scene) << "frame " << engine.frames_run();
    engine.run_frames(1);
    ++frames;
  }
  ASSERT_EQ(g_transition.kind, 5);
  EXPECT_EQ(pixel(engine, 2, 2), OLD);  // level 128 lies above the border of the first frame
  engine.run_frames(15);
  EXPECT_EQ(pixel(engine, 2, 2), NEW);
}

}  // namespace

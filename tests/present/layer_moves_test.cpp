// Blocking fades and moves of characters and sprites: one modal frame per
// 16-millisecond step (64 while skipping), lag skipping steps, and the values
// each ends with.
#include <gtest/gtest.h>

#include <cctype>

#include "kit/headless.h"
#include "present/characters.h"
#include "present/layer_common.h"
#include "present/sprites.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "shell/game_frame.h"

namespace {

int frames_run = 0;
int lag_ms_per_frame = 0;
int watched_word = 0;
std::vector<int32_t> watched_values;

void counting_compose() {
  ++frames_run;
  watched_values.push_back(GameState()[watched_word]);
  kit::set_virtual_clock(kit::virtual_clock() + lag_ms_per_frame);
}

struct MoveCase {
  const char* what;
  bool sprite;
  int type;
  int time_ms;
  bool skipping;
  bool skip_effects;  // the player's setting G62
  int lag_ms;         // added to every modal frame
  int frames;
  int word;            // GameState word watched
  int32_t first_value;  // in the first frame
  int32_t end_value;
};

const MoveCase CASES[] = {
    {"character fade-in over 100 ms", false, 0, 100, false, false, 0, 6, 95, 42 * 256, 255 * 256},
    {"its offset starts where given", false, 0, 100, false, false, 0, 6, 100, 60 * 256, 0},
    {"character move while skipping", false, 2, 100, true, false, 0, 1, 100, 0, 60 * 256},
    {"character fade-in over 10 ms", false, 0, 10, false, false, 0, 0, 95, 0, 255 * 256},
    {"character fade-out", false, 1, 100, false, false, 0, 6, 95, 255 * 256, 0},
    {"sprite fade-out over 8 ms keeps its alpha", true, 1, 8, false, false, 0, 0, 203, 0, 77},
    {"sprite fade-out over 160 ms", true, 1, 160, false, false, 0, 10, 203, 255, 0},
    // A negative time (as 32768 ms and more give through the 16-bit operand)
    // runs no step but ends the fade, as for the characters.
    {"sprite fade-out over a negative time", true, 1, -1600, false, false, 0, 0, 203, 0, 0},
    {"sprite fade-in over a negative time", true, 0, -16, false, false, 0, 0, 203, 0, 255},
    {"sprite move with effects skipped", true, 2, 640, false, true, 0, 10, 201, 10, 60},
    {"sprite fade-in starts from the point given", true, 0, 160, false, false, 0, 10, 201, 60, 10},
    {"lag of two frames skips two steps", true, 2, 160, false, false, 40, 4, 201, 10, 60},
};

class LayerMoves : public ::testing::Test {
 protected:
  void SetUp() override {
    test_pictures::start(800, 600);
    g_frame_hooks.compose_frame = counting_compose;
    frames_run = 0;
    watched_values.clear();
  }
  void TearDown() override { test_pictures::finish(); }
};

class LayerMoveTest : public LayerMoves, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(LayerMoveTest, StepsAndEndValues) {
  const MoveCase& c = GetParam();
  g_words.SkipFlag = c.skipping;
  SettingsBlock()[62] = c.skip_effects;
  lag_ms_per_frame = c.lag_ms;
  watched_word = c.word;
  if (c.sprite) {
    test_pictures::add("STAR", 10, 10);
    show_sprite(4, "STAR", 10, 0);  // S232 to S239
    GameState()[203 + 32] = 77;
    watched_word = c.word + 32;
    move_sprite(c.type, 4, c.time_ms, 60, 0);
  } else {
    move_character(c.type, 0, c.time_ms, 60, 0);
  }
  EXPECT_EQ(frames_run, c.frames);
  if (c.frames > 0) {
    EXPECT_EQ(watched_values.front(), c.first_value);
  }
  EXPECT_EQ(GameState()[watched_word], c.end_value);
}

INSTANTIATE_TEST_SUITE_P(Moves, LayerMoveTest, ::testing::ValuesIn(CASES), [](const auto& instance) {
  std::string name = instance.param.what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// A slow move over a short way: 12 s for 400 px takes 750 steps, more steps
// than pixels, and is half-way across after 6 s (step 375).
TEST_F(LayerMoves, ASlowMoveIsPartOfTheWayAcrossHalfWayThrough) {
  const struct {
    const char* what;
    bool sprite;
    int word;
    int32_t unit;  // character offsets carry 8 fraction bits
  } cases[] = {
      {"sprite", true, 201 + 32, 1},
      {"character", false, 100, 256},
  };
  for (const auto& c : cases) {
    frames_run = 0;
    watched_values.clear();
    watched_word = c.word;
    if (c.sprite) {
      test_pictures::add("STAR", 10, 10);
      show_sprite(4, "STAR", 0, 0);
      move_sprite(MOTION_MOVE, 4, 12000, 400, 200);
    } else {
      move_character(MOTION_MOVE, 0, 12000, 400, 200);
    }
    ASSERT_EQ(frames_run, 750) << c.what;
    EXPECT_EQ(watched_values[1], 0) << c.what;  // 400 * 1 / 750 truncates
    EXPECT_EQ(watched_values[2], 1 * c.unit) << c.what;
    EXPECT_EQ(watched_values[375], 200 * c.unit) << c.what;
    EXPECT_EQ(watched_values[749], 399 * c.unit) << c.what;
    EXPECT_EQ(GameState()[c.word], 400 * c.unit) << c.what;
    EXPECT_EQ(GameState()[c.word + (c.sprite ? 1 : 5)], 200 * c.unit) << c.what;
  }
}

TEST(LayerMoveBounds, CharactersBeyondTheLayoutAndUnknownTypesChangeNothing) {
  test_pictures::start(800, 600);
  move_character(0, 5, 0, 60, 0);  // would write S100 + 5, the next character's y offset
  move_character(3, 0, 0, 60, 0);
  move_sprite(7, 0, 0, 60, 0);
  for (int word = 95; word < 110; ++word) EXPECT_EQ(GameState()[word], 0) << word;
  EXPECT_EQ(GameState()[201], 0);
  test_pictures::finish();
}

}  // namespace

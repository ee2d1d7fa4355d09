// Return to play: the open screens close, the scene and the sound clear and
// the game mode goes back to play, except for a stopped game and the roll.
#include <gtest/gtest.h>

#include <algorithm>

#include "script/banks.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "shell/return_to_play.h"
#include "shell/state.h"

namespace {

class ReturnToPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    set_operation_log(&log);
  }
  void TearDown() override {
    set_operation_log(nullptr);
    reset_engine_state();
  }
  bool called(const std::string& operation) const {
    return std::find(log.begin(), log.end(), operation) != log.end();
  }
  std::vector<std::string> log;
};

struct ModeCase {
  int game_mode;
  int overlay_mode;
  const char* closing_operation;
  int expected_game_mode;
};

class ReturnModeTest : public ReturnToPlayTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReturnModeTest, ClosesWhatIsOpen) {
  const ModeCase& c = GetParam();
  g_words.GameMode = c.game_mode;
  g_words.OverlayMode = c.overlay_mode;
  return_to_script_mode();
  if (*c.closing_operation) {
    EXPECT_TRUE(called(c.closing_operation)) << ::testing::PrintToString(log);
  }
  EXPECT_EQ(g_words.GameMode, c.expected_game_mode);
  // The panic picture stays until clicked; the hidden window, the backlog,
  // the history replay and the configuration screen close here, the other
  // screens in their own parts.
  const bool closed_here = c.overlay_mode == OVERLAY_WINDOW_HIDDEN || c.overlay_mode == OVERLAY_BACKLOG ||
                           c.overlay_mode == OVERLAY_HISTORY_REPLAY || c.overlay_mode == OVERLAY_CONFIG;
  EXPECT_EQ(g_words.OverlayMode, closed_here ? OVERLAY_NONE : c.overlay_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReturnModeTest,
    ::testing::Values(ModeCase{GAME_TEXT_CHOICE, 0, "end_text_choice()", GAME_PLAY},
                      ModeCase{GAME_MAP_CHOICE, 0, "end_map_choice()", GAME_PLAY},
                      ModeCase{GAME_CS_SCREEN, 0, "end_cs_screen()", GAME_PLAY},
                      ModeCase{GAME_GALLERY, 0, "close_gallery()", GAME_PLAY},
                      ModeCase{GAME_STOPPED, 0, "", GAME_STOPPED},
                      ModeCase{GAME_CREDIT_ROLL, 0, "", GAME_CREDIT_ROLL},
                      ModeCase{GAME_PLAY, OVERLAY_CONFIG, "close_config_screen(1)", GAME_PLAY},
                      ModeCase{GAME_PLAY, OVERLAY_BACKLOG, "close_backlog()", GAME_PLAY},
                      ModeCase{GAME_PLAY, OVERLAY_HISTORY_REPLAY, "leave_history_replay()", GAME_PLAY},
                      ModeCase{GAME_PLAY, OVERLAY_WINDOW_HIDDEN, "", GAME_PLAY},
                      ModeCase{GAME_PLAY, OVERLAY_PANIC, "", GAME_PLAY}));

TEST_F(ReturnToPlayTest, ClearsTheSceneAndTheWords) {
  auto& state = GameState();
  state[1] = 2;  // a recollection plays
  state[14] = 1;
  state[15] = 3;
  state[20] = 4;
  g_choices.ChoiceCancelTarget = 30;
  g_words.ScriptRerunFlag = 1;
  g_words.TextState = 2;
  g_words.TimedWaitMs = 29000;  // the thrown-away script's wait
  return_to_script_mode();
  for (const char* operation :
       {"clear_background()", "hide_character(-1)", "hide_sprite(-1)", "load_overlay_picture(,-1)", "load_face(,0)",
        "stop_voice()", "stop_se()", "play_bgm(0)", "stop_loop_se(0)", "set_window_style(0)", "close_gallery()",
        "end_text_page()"})
    EXPECT_TRUE(called(operation)) << operation;
  EXPECT_EQ(state[1], 0);
  EXPECT_EQ(state[14], 0);
  EXPECT_EQ(state[15], 0);
  EXPECT_EQ(state[20], 0);
  EXPECT_EQ(state[803], 0);  // the message window's style, set anew
  EXPECT_EQ(g_choices.ChoiceCancelTarget, 0);
  EXPECT_EQ(g_words.ScriptRerunFlag, 0);
  EXPECT_EQ(g_words.TextState, 0);
  EXPECT_EQ(g_words.TimedWaitMs, 0);
  EXPECT_EQ(g_words.GameMode, GAME_STOPPED);
}

}  // namespace

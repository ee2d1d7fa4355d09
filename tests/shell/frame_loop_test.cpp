#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kit/costly_work.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "screens/system_menus.h"
#include "shell/game_frame.h"
#include "shell/state.h"

namespace {

// What the frame called, in order, and how the watched operations answer.
struct FrameRecorder {
  std::vector<std::string> calls;
  bool poll_consumes = false;
  bool voice_playing = false;
  bool se_playing = false;
  std::function<int()> script_step = [] { return 1; };
  std::function<void()> on_compose = [] {};
};
FrameRecorder recorder;

void note(const char* name) { recorder.calls.emplace_back(name); }

FrameHooks recording_hooks() {
  return FrameHooks{
      .poll_input = [] { note("poll"); return recorder.poll_consumes; },
      .sound_frame_update = [] { note("sound"); },
      .script_step = [](int) { note("script"); return recorder.script_step(); },
      .text_display_step = [] { note("text"); },
      .end_text_page = [] { note("end_page"); },
      .rework_hover_from_pointer = [] { note("hover"); },
      .is_voice_playing = [] { return recorder.voice_playing; },
      .is_se_playing = [] { return recorder.se_playing; },
      .backlog_hold_repeat = [] { note("backlog"); },
      .tick_config_cooldown = [] { note("config"); },
      .hold_dictionary_scroll = [] { note("dictionary"); },
      .tick_cs_screen = [] { note("cs_screen"); },
      .tick_credit_roll = [] { note("credit_roll"); },
      .gallery_hit_test = [] { note("gallery_hover"); },
      .compose_frame = [] { note("compose"); recorder.on_compose(); },
  };
}

using Calls = std::vector<std::string>;

class FrameLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    kit::reset_frame_state();
    kit::set_headless(true);
    recorder = FrameRecorder{};
    g_frame_hooks = recording_hooks();
    g_words.GameMode = GAME_PLAY;
  }
  void TearDown() override {
    reset_engine_state();
    kit::reset_frame_state();
  }

  // One game frame started now, as the frame loop starts it.
  static Calls game_frame() {
    recorder.calls.clear();
    g_system.frame_start_ms = kit::GetNowCount();
    run_game_frame();
    return recorder.calls;
  }

  static void advance_clock(int ms) { kit::set_virtual_clock(kit::virtual_clock() + ms); }
};

TEST_F(FrameLoop, LagCountsWholePeriodsUpToEight) {
  const struct {
    int elapsed_ms;
    int lag;
  } cases[] = {{0, 0}, {15, 0}, {16, 1}, {47, 2}, {143, 8}, {144, 0}, {10000, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(lag_frames_for(c.elapsed_ms), c.lag) << c.elapsed_ms << " ms";
}

TEST_F(FrameLoop, PassMeasuresLagWithoutTheFlipAndCounts) {
  recorder.on_compose = [] { advance_clock(40); };
  ASSERT_TRUE(run_frame_pass());
  EXPECT_EQ(g_system.lag_frames, 2);
  EXPECT_EQ(g_system.frame_counter, 1);

  // The modal frame measures the same way but counts no frame and runs no
  // script; a consumed poll makes no difference to it.
  recorder.calls.clear();
  recorder.poll_consumes = true;
  EXPECT_EQ(run_modal_frame(), 2);
  EXPECT_EQ(recorder.calls, (Calls{"poll", "sound", "compose"}));
  EXPECT_EQ(g_system.frame_counter, 1);
}

TEST_F(FrameLoop, QuitFlagIsTestedOnlyAtTheTopOfAPass) {
  // A pass that sets QuitFlag still completes, flips and counts.
  recorder.on_compose = [] { g_words.QuitFlag = 1; };
  run_frame_loop();
  EXPECT_EQ(g_system.frame_counter, 1);
  EXPECT_EQ(recorder.calls.back(), "compose");

  // A closed window ends the loop at once: no flip, no count.
  reset_engine_state();
  g_frame_hooks = recording_hooks();
  recorder.on_compose = [] { kit::inject_window_close(); };
  run_frame_loop();
  EXPECT_EQ(g_system.frame_counter, 0);
}

TEST_F(FrameLoop, TimedWaitCountsDownByFrameAndLag) {
  const struct {
    int lag;
    std::vector<int> left_after_each_frame;
  } cases[] = {{0, {24, 8, 0}}, {2, {0}}};
  for (const auto& c : cases) {
    g_words.TimedWaitMs = 40;
    for (const int left : c.left_after_each_frame) {
      g_system.lag_frames = c.lag;
      // While it runs, only the sound frame and the compositor run.
      EXPECT_EQ(game_frame(), (Calls{"poll", "sound", "compose"}));
      EXPECT_EQ(g_words.TimedWaitMs, left) << "lag " << c.lag;
    }
    EXPECT_EQ(game_frame(), (Calls{"poll", "sound", "script", "text", "compose"}));
  }
}

TEST_F(FrameLoop, ConsumedPollLeavesOnlyTheDrawing) {
  recorder.poll_consumes = true;
  EXPECT_EQ(game_frame(), (Calls{"poll", "compose"}));
}

TEST_F(FrameLoop, BlockingEffectOrPanelStopsScreensAndGameButDraws) {
  const struct {
    int blocking_effect;
    int confirm_kind;
  } blockers[] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}};
  for (const auto& b : blockers) {
    for (const int overlay : {OVERLAY_NONE, OVERLAY_BACKLOG}) {
      g_words.BlockingEffect = b.blocking_effect;
      g_words.ConfirmKind = b.confirm_kind;
      g_words.OverlayMode = overlay;
      EXPECT_EQ(game_frame(), (Calls{"poll", "sound", "compose"}))
          << "effect " << b.blocking_effect << " panel " << b.confirm_kind << " overlay " << overlay;
    }
  }
}

TEST_F(FrameLoop, OverlayScreenTakesTheFrameExceptUnderThePanicPicture) {
  const struct {
    int overlay;
    Calls calls;
  } cases[] = {
      {OVERLAY_WINDOW_HIDDEN, {"poll", "sound", "compose"}},
      {OVERLAY_BACKLOG, {"poll", "sound", "backlog", "compose"}},
      {OVERLAY_HISTORY_REPLAY, {"poll", "sound", "compose"}},
      {OVERLAY_CONFIG, {"poll", "sound", "config", "compose"}},
      {OVERLAY_SAVE_LOAD, {"poll", "sound", "compose"}},
      {OVERLAY_DICTIONARY, {"poll", "sound", "dictionary", "compose"}},
      {OVERLAY_PANIC, {"poll", "sound", "script", "text", "compose"}},
  };
  for (const auto& c : cases) {
    g_words.OverlayMode = c.overlay;
    g_game_frame.PrevOverlayMode = c.overlay;
    EXPECT_EQ(game_frame(), c.calls) << "overlay " << c.overlay;
  }
}

// What ends a blocking animation: a replaced scene (a load, the return to
// the title, a dropped script) or a QuitFlag set since the mark was taken.
TEST_F(FrameLoop, TheSceneMarkSeesReplacementsAndANewQuit) {
  SceneMark mark = mark_scene();
  EXPECT_FALSE(scene_replaced_since(mark));
  note_scene_replaced();
  EXPECT_TRUE(scene_replaced_since(mark));
  mark = mark_scene();
  g_words.QuitFlag = 1;
  EXPECT_TRUE(scene_replaced_since(mark));
  EXPECT_FALSE(scene_replaced_since(mark_scene())) << "a quit already under way ends nothing";
}

// A screen that input or a script opened covers the popup or the menu bar,
// which closes before the frame is drawn, so the screen takes the next click.
TEST_F(FrameLoop, AnOverlayScreenClosesTheSystemMenu) {
  const struct {
    int overlay;
    bool menu_stays;
  } cases[] = {{OVERLAY_NONE, true},     {OVERLAY_WINDOW_HIDDEN, true}, {OVERLAY_BACKLOG, false},
               {OVERLAY_CONFIG, false},  {OVERLAY_SAVE_LOAD, false},    {OVERLAY_DICTIONARY, false},
               {OVERLAY_PANIC, true}};
  recorder.poll_consumes = true;  // the frame's input opened the screen
  for (const auto& c : cases) {
    for (int kind : {MENU_POPUP, MENU_BAR}) {
      g_system_menu.kind = kind;
      g_words.OverlayMode = c.overlay;
      game_frame();
      EXPECT_EQ(system_menu_open(), c.menu_stays) << "overlay " << c.overlay << " menu " << kind;
    }
  }
}

TEST_F(FrameLoop, GameModeStepsByMode) {
  const struct {
    int game_mode;
    int credit_line_request;
    Calls calls;
  } cases[] = {
      {GAME_STOPPED, 0, {"poll", "sound", "compose"}},
      {GAME_TEXT_CHOICE, 0, {"poll", "sound", "compose"}},
      {GAME_MAP_CHOICE, 0, {"poll", "sound", "compose"}},
      {GAME_GALLERY, 0, {"poll", "sound", "gallery_hover", "compose"}},
      {GAME_CS_SCREEN, 0, {"poll", "sound", "cs_screen", "compose"}},
      {GAME_CREDIT_ROLL, 0, {"poll", "sound", "credit_roll", "compose"}},
      {GAME_CREDIT_ROLL, 1, {"poll", "sound", "script", "credit_roll", "compose"}},
  };
  for (const auto& c : cases) {
    g_words.GameMode = c.game_mode;
    g_words.CreditLineRequest = c.credit_line_request;
    EXPECT_EQ(game_frame(), c.calls) << "mode " << c.game_mode;
  }
}

TEST_F(FrameLoop, ClosedOverlayRetestsQuickButtonHoverOnce) {
  g_words.OverlayMode = OVERLAY_BACKLOG;
  game_frame();
  g_words.OverlayMode = OVERLAY_NONE;
  EXPECT_EQ(game_frame(), (Calls{"poll", "sound", "hover", "script", "text", "compose"}));
  EXPECT_EQ(game_frame(), (Calls{"poll", "sound", "script", "text", "compose"}));

  // A frame held by a blocking effect does not see the close; the next
  // frame that gets through does.
  g_words.OverlayMode = OVERLAY_BACKLOG;
  game_frame();
  g_words.OverlayMode = OVERLAY_NONE;
  g_words.BlockingEffect = 1;
  game_frame();
  g_words.BlockingEffect = 0;
  EXPECT_EQ(game_frame(), (Calls{"poll", "sound", "hover", "script", "text", "compose"}));
}

// One scripted instruction: what script_step answers and what it does.
struct Instruction {
  int result = 0;
  bool sets_rerun = false;
  bool starts_blocking_effect = false;
  int costly_work = 0;          // pieces of costly work it charges
  bool presents_frames = false;  // a loop of its own presented frames
};

// A program of n instructions that go on, then the given ones.
std::vector<Instruction> after_plain_steps(int n, std::vector<Instruction> last) {
  std::vector<Instruction> program(static_cast<size_t>(n));
  program.insert(program.end(), last.begin(), last.end());
  return program;
}

// The frame's budget headless is a count of instructions, in which costly
// work takes its share, as the clock does not move within a frame unless a
// loop presented frames; then, as in a window, the turn is over.
TEST_F(FrameLoop, ScriptTurnEndsOnStopBudgetOrBlockingEffect) {
  const int budget = HEADLESS_SCRIPT_BUDGET_INSTRUCTIONS;
  const int costly_turn = HEADLESS_COSTLY_WORK_PER_TURN;
  const struct {
    const char* what;
    std::vector<Instruction> program;  // the last instruction repeats
    int steps;
  } cases[] = {
      {"the first instruction asks to stop", {{1}}, 1},
      {"runs on until one asks to stop", {{0}, {0}, {1}}, 3},
      {"the budget ends the turn", {{0}}, budget},
      {"a blocking effect ends the turn", {{0, false, true}}, 1},
      {"a re-run goes on past the budget", after_plain_steps(budget - 1, {{0, true}, {0}, {1}}), budget + 1},
      {"a re-run after a stop still runs", {{1, true}, {0}}, 2},
      {"a chained step that asks to stop ends the turn", {{0, true}, {1}, {0}}, 2},
      {"re-runs chain", {{0, true}, {0, true}, {0}, {1}}, 4},
      {"a chained stop that sets the flag again goes on, then ends", {{1, true}, {1, true}, {0}, {0}}, 3},
      {"costly work ends the turn after its share", {{0, false, false, 1}}, costly_turn},
      {"costly work and instructions share the count",
       after_plain_steps(budget - HEADLESS_INSTRUCTIONS_PER_COSTLY_WORK - 1, {{0, false, false, 1}, {0}}),
       budget - HEADLESS_INSTRUCTIONS_PER_COSTLY_WORK},
      {"an instruction that presented frames ends the turn", {{0}, {0, false, false, 0, true}, {0}}, 2},
  };
  for (const auto& c : cases) {
    g_words.BlockingEffect = 0;
    g_words.ScriptRerunFlag = 0;
    size_t next = 0;
    recorder.script_step = [&] {
      const Instruction& step = c.program[std::min(next++, c.program.size() - 1)];
      if (step.sets_rerun) g_words.ScriptRerunFlag = 1;
      if (step.starts_blocking_effect) g_words.BlockingEffect = 1;
      for (int piece = 0; piece < step.costly_work; ++piece) kit::charge_costly_work();
      if (step.presents_frames) kit::ScreenFlip();
      return step.result;
    };
    game_frame();
    EXPECT_EQ(next, static_cast<size_t>(c.steps)) << c.what;
  }
}

// The budget is a little over 10 ms from the frame's start in both modes
// (headless on the virtual clock); headless it is also a count of
// instructions, each piece of costly work taking a share of it.
TEST(ScriptTurnBudget, IsTimeInBothModesAndACountHeadless) {
  const int budget = HEADLESS_SCRIPT_BUDGET_INSTRUCTIONS;
  const int share = HEADLESS_INSTRUCTIONS_PER_COSTLY_WORK;
  const uint64_t pieces = HEADLESS_COSTLY_WORK_PER_TURN;
  const struct {
    bool headless;
    TurnSpent spent;
    bool over;
  } cases[] = {
      {false, {100000, 1000, 10}, false}, {false, {1, 0, 11}, true},
      {true, {budget - 1, 0, 10}, false}, {true, {budget, 0, 0}, true},
      {true, {1, 0, 11}, true},           {true, {0, pieces - 1, 0}, false},
      {true, {0, pieces, 0}, true},       {true, {share - 1, pieces - 1, 0}, false},
      {true, {share, pieces - 1, 0}, true}, {true, {0, UINT64_MAX / 2, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_turn_budget_spent(c.headless, c.spent), c.over)
        << c.headless << " " << c.spent.instructions << " " << c.spent.costly_work << " " << c.spent.elapsed_ms;
  }
}

TEST_F(FrameLoop, TextStatesWaitForClicksVoicesAndEffects) {
  const struct {
    const char* what;
    int text_state;
    int skip;
    int auto_speed;
    int auto_counter;
    bool voice;
    bool se;
    int text_state_after;
    int auto_counter_after;
    bool page_ended;
  } cases[] = {
      {"click wait holds", 1, 0, 0, 0, false, false, 1, 0, false},
      {"skip ends a page wait", 1, 1, 0, 0, false, false, 0, 0, true},
      {"skip ends a line wait", 2, 1, 0, 0, false, false, 0, 0, false},
      {"auto counts down", 1, 0, 3, 5, false, false, 1, 4, false},
      {"auto ends the page", 1, 0, 3, 1, false, false, 0, 0, true},
      {"auto waits for the voice", 1, 0, 3, 1, true, false, 1, 1, false},
      {"auto ends a line wait", 2, 0, 3, 1, false, false, 0, 0, false},
      {"auto with no count left ends the wait", 1, 0, 3, 0, false, false, 0, 0, true},
      {"auto with no count left waits for the voice", 1, 0, 3, 0, true, false, 1, 1, false},
      {"voice wait holds", 3, 0, 0, 0, true, false, 3, 0, false},
      {"voice wait ends", 3, 0, 0, 0, false, true, 0, 0, false},
      {"effect wait holds", 4, 0, 0, 0, false, true, 4, 0, false},
      {"effect wait ends", 4, 0, 0, 0, true, false, 0, 0, false},
      {"both wait holds for the voice", 5, 0, 0, 0, true, false, 5, 0, false},
      {"both wait holds for the effect", 5, 0, 0, 0, false, true, 5, 0, false},
      {"both wait ends", 5, 0, 0, 0, false, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    g_words.TextState = c.text_state;
    g_words.SkipFlag = c.skip;
    g_words.AutoSpeed = c.auto_speed;
    g_words.AutoCounter = c.auto_counter;
    recorder.voice_playing = c.voice;
    recorder.se_playing = c.se;
    const Calls calls = game_frame();
    EXPECT_EQ(g_words.TextState, c.text_state_after) << c.what;
    EXPECT_EQ(g_words.AutoCounter, c.auto_counter_after) << c.what;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "end_page"), c.page_ended ? 1 : 0) << c.what;
    // The text display steps in every state. Skipping ends the wait before
    // the script's turn, so the script runs in the same frame; a wait that
    // ends by itself lets it run in the next.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "text"), 1) << c.what;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "script"), c.skip) << c.what;
  }
}

}  // namespace

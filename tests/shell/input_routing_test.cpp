// Input polling and routing: which handler an event reaches in each mode,
// the keys' edge cases, an inactive window and the window menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/compositor.h"
#include "present/quick_buttons.h"
#include "present/transitions.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "shell/config.h"
#include "shell/input_routing.h"
#include "shell/state.h"

namespace {

// SetUp leaves every test in GAME_PLAY on a 640 by 480 picture with GameState()[1] set. The mouse
// rests at (100, 100), inside the picture.
class InputRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    kit::set_headless(true);
    kit::reset_frame_state();
    g_system.game_width = 640;
    g_system.game_height = 480;
    g_words.GameMode = GAME_PLAY;
    GameState()[1] = 1;
    kit::inject_mouse_move(100, 100);
    // This poll takes the mouse move. It runs before the log is installed, so its own calls are
    // never recorded.
    poll_input();
    set_operation_log(&log);
  }
  void TearDown() override {
    set_operation_log(nullptr);
    kit::reset_frame_state();
    reset_engine_state();
  }

  // True when any logged entry equals the operation text exactly, argument included.
  bool called(const std::string& operation) const {
    return std::find(log.begin(), log.end(), operation) != log.end();
  }
  // Presses and releases within one frame, as a quick click does.
  bool click(int buttons = kit::MOUSE_INPUT_LEFT) {
    kit::inject_click(buttons);
    const bool consumed = poll_input();
    // Only the press's result is returned; polling the release leaves no button held for the next
    // step.
    poll_input();  // the release
    return consumed;
  }
  // The release is injected but not polled here, so the next poll sees it together with that
  // step's own events.
  bool press_key(int key) {
    kit::inject_key(key, true);
    const bool consumed = poll_input();
    kit::inject_key(key, false);
    return consumed;
  }

  std::vector<std::string> log;
};

// One row per mode combination; with an empty expected_operation only the consumed result is
// checked.
struct RouteCase {
  const char* name;
  int game_mode;
  int overlay_mode;
  int confirm_kind;
  int text_state;
  const char* expected_operation;  // "" for none
  bool consumed;
};

class ClickRouteTest : public InputRoutingTest, public ::testing::WithParamInterface<RouteCase> {};

// Every row uses a left click, whose handlers log the argument 1; the right and middle buttons log
// 2 and 4 in later tests.
TEST_P(ClickRouteTest, ReachesTheHandlerInFront) {
  const RouteCase& c = GetParam();
  g_words.GameMode = c.game_mode;
  g_words.OverlayMode = c.overlay_mode;
  g_words.ConfirmKind = c.confirm_kind;
  g_words.TextState = c.text_state;
  EXPECT_EQ(click(), c.consumed);
  if (std::string(c.expected_operation).empty()) return;
  EXPECT_TRUE(called(c.expected_operation)) << ::testing::PrintToString(log);
}

// By these rows, text_state 0 shows the page at once, 1 ends it and 3 leaves the click unconsumed.
// confirm_kind 3 puts the confirm panel ahead of the config overlay.
const RouteCase CLICK_ROUTES[] = {
    {"PlayTypingShowsThePage", GAME_PLAY, 0, 0, 0, "show_page_at_once()", true},
    {"PlayPageWaitEndsThePage", GAME_PLAY, 0, 0, 1, "end_text_page()", true},
    {"PlayVoiceWaitIgnoresTheClick", GAME_PLAY, 0, 0, 3, "", false},
    {"TextChoiceQuickButtonsFirst", GAME_TEXT_CHOICE, 0, 0, 0, "click_choice(1)", true},
    {"MapChoice", GAME_MAP_CHOICE, 0, 0, 0, "click_choice(1)", true},
    {"SelectionScreen", GAME_CS_SCREEN, 0, 0, 0, "click_cs_screen(1)", true},
    {"Gallery", GAME_GALLERY, 0, 0, 0, "gallery_input(1)", true},
    {"CreditRoll", GAME_CREDIT_ROLL, 0, 0, 0, "credit_roll_input(1)", true},
    {"StoppedGameTextClick", GAME_STOPPED, 0, 0, 1, "end_text_page()", true},
    {"Backlog", GAME_PLAY, OVERLAY_BACKLOG, 0, 0, "backlog_input(1)", true},
    {"HistoryReplay", GAME_PLAY, OVERLAY_HISTORY_REPLAY, 0, 0, "history_replay_input(1)", true},
    {"ConfigScreen", GAME_PLAY, OVERLAY_CONFIG, 0, 0, "config_input(1)", true},
    {"SaveScreen", GAME_PLAY, OVERLAY_SAVE_LOAD, 0, 0, "save_load_input(1)", true},
    {"Dictionary", GAME_PLAY, OVERLAY_DICTIONARY, 0, 0, "click_dictionary(1)", true},
    {"HiddenWindowShowsAgain", GAME_PLAY, OVERLAY_WINDOW_HIDDEN, 0, 0, "show_hidden_window(500)", true},
    {"PanicPictureCloses", GAME_PLAY, OVERLAY_PANIC, 0, 0, "close_panic_picture()", true},
    {"ConfirmPanelFirst", GAME_PLAY, OVERLAY_CONFIG, 3, 0, "confirm_panel_input(1)", true},
};

// Each row's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Modes, ClickRouteTest, ::testing::ValuesIn(CLICK_ROUTES),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The soft image is freed once the graph exists; the click must leave no overlay and set the graph
// handle back to -1.
TEST_F(InputRoutingTest, ClosingThePanicPictureFreesItsGraph) {
  const int image = kit::MakeARGB8ColorSoftImage(4, 4);
  g_panic_picture.graph = kit::CreateGraphFromSoftImage(image);
  kit::DeleteSoftImage(image);
  g_words.OverlayMode = OVERLAY_PANIC;
  EXPECT_TRUE(click());
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_panic_picture.graph, -1);
}

// With no choice, a right click reaches the system menu first in the log. A non-zero
// ChoiceCancelTarget in a text choice sends it to click_choice(2) instead.
TEST_F(InputRoutingTest, TheSystemMenuSeesClicksFirstUnlessTheChoiceHasACancelItem) {
  click(kit::MOUSE_INPUT_RIGHT);
  EXPECT_EQ(log.front(), "system_menu_input(2)");
  log.clear();
  g_choices.ChoiceCancelTarget = 40;
  g_words.GameMode = GAME_TEXT_CHOICE;
  click(kit::MOUSE_INPUT_RIGHT);
  EXPECT_FALSE(called("system_menu_input(2)"));
  EXPECT_TRUE(called("click_choice(2)"));
}

// Each click is consumed and clears one kind of state: TextState 2 and a 300 ms wait both go to 0,
// then both skip words, then an AutoSpeed of 3.
TEST_F(InputRoutingTest, ClickStatesChangeAsTheTextAndWaitsSay) {
  g_words.TextState = 2;
  g_words.TimedWaitMs = 300;
  EXPECT_TRUE(click());
  EXPECT_EQ(g_words.TextState, 0);
  EXPECT_EQ(g_words.TimedWaitMs, 0);  // a click cuts a timed wait

  g_words.SkipFlag = 1;
  g_words.SkipArmed = 1;
  EXPECT_TRUE(click());
  EXPECT_EQ(g_words.SkipFlag, 0);
  EXPECT_EQ(g_words.SkipArmed, 0);

  g_words.AutoSpeed = 3;
  EXPECT_TRUE(click());
  EXPECT_EQ(g_words.AutoSpeed, 0);
}

// An offset of 200 puts y 100 above the picture; with no offset, y 500 lies below its 480 rows.
// Neither click is consumed, and TextState stays 2.
TEST_F(InputRoutingTest, ClicksOutsideThePictureAreNotTaken) {
  g_words.TextState = 2;
  g_system.draw_offset_y = 200;  // the mouse at y 100 lies in the bar above
  EXPECT_FALSE(click());
  EXPECT_EQ(g_words.TextState, 2);
  g_system.draw_offset_y = 0;
  kit::inject_mouse_move(100, 500);  // below the picture
  EXPECT_FALSE(click());
  EXPECT_EQ(g_words.TextState, 2);
}

// The middle button still reaches the system menu, but it is not consumed as a click on the text.
TEST_F(InputRoutingTest, MiddleButtonIsNotATextClick) {
  g_words.TextState = 2;
  EXPECT_FALSE(click(kit::MOUSE_INPUT_MIDDLE));
  EXPECT_EQ(g_words.TextState, 2);
  EXPECT_TRUE(called("system_menu_input(4)"));
}

// Effect 2 ends on a click, releasing the capture graph and setting GameState()[19] to 1.
TEST_F(InputRoutingTest, BlockingEffects) {
  g_words.BlockingEffect = 2;
  g_transition.capture_graph = 77;
  EXPECT_TRUE(click());
  EXPECT_EQ(g_words.BlockingEffect, 0);
  EXPECT_EQ(GameState()[19], 1);
  EXPECT_EQ(g_transition.capture_graph, -1);

  // A movie stops after a short pause, and the click counts as not taken.
  g_words.BlockingEffect = 1;
  g_compositor.movie_graph = 42;
  g_words.TextState = 2;
  EXPECT_FALSE(click());
  EXPECT_EQ(g_compositor.movie_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
  EXPECT_TRUE(called("delete_temp_media_files()"));
  EXPECT_EQ(g_words.TextState, 2);
}

// A roll of -1 ends a waiting page. A roll of +1 enters the history replay, or opens the backlog
// once SettingsBlock()[56] is set.
TEST_F(InputRoutingTest, WheelRouting) {
  kit::inject_wheel(-1);
  g_words.TextState = 1;
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_words.TextState, 0);
  EXPECT_TRUE(called("end_text_page()"));

  kit::inject_wheel(1);
  EXPECT_TRUE(poll_input());
  EXPECT_TRUE(called("enter_history_replay()"));

  SettingsBlock()[56] = 1;
  kit::inject_wheel(1);
  EXPECT_TRUE(poll_input());
  EXPECT_TRUE(called("open_backlog()"));
  // The backlog overlay is cleared so that the next roll starts with no overlay in front.
  g_words.OverlayMode = OVERLAY_NONE;

  g_text.TypingState = 1;
  kit::inject_wheel(1);
  EXPECT_FALSE(poll_input());  // nothing opens while text is typed

  // With ConfirmKind 4 the panel consumes the roll, and TypingState is left at 1.
  g_words.ConfirmKind = 4;
  kit::inject_wheel(-1);
  EXPECT_TRUE(poll_input());  // swallowed by the panel
  EXPECT_EQ(g_text.TypingState, 1);
}

// Enter acts as a left click, ending the page. Escape acts as a right click; Return's pending
// release arrives in the same poll.
TEST_F(InputRoutingTest, EnterAndEscapeActAsClicks) {
  g_words.TextState = 2;
  EXPECT_TRUE(press_key(kit::KEY_RETURN));
  EXPECT_EQ(g_words.TextState, 0);
  EXPECT_TRUE(press_key(kit::KEY_ESCAPE));
  EXPECT_TRUE(called("system_menu_input(2)"));
}

// With GameState()[809] clear, a Ctrl press is consumed but leaves skipping off. Once it is set,
// holding Ctrl sets SkipFlag and ctrl_down, and the release clears SkipFlag again.
TEST_F(InputRoutingTest, CtrlSkipsOnlyReadTextUnlessEverythingIsSkipped) {
  EXPECT_TRUE(press_key(kit::KEY_LCONTROL));
  EXPECT_EQ(g_words.SkipFlag, 0);
  // This poll takes the left Ctrl release that press_key left pending.
  poll_input();  // the release
  GameState()[809] = 1;
  kit::inject_key(kit::KEY_RCONTROL, true);
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_words.SkipFlag, 1);
  EXPECT_EQ(g_system.ctrl_down, 1);
  kit::inject_key(kit::KEY_RCONTROL, false);
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_words.SkipFlag, 0);
}

// disabled_byte indexes g_config.hotkey_disable, and -1 leaves every hotkey enabled.
struct HotkeyCase {
  int key;
  int play_state;
  int disabled_byte;  // -1 none
  bool taken;
};

class HotkeyTest : public InputRoutingTest, public ::testing::WithParamInterface<HotkeyCase> {};

TEST_P(HotkeyTest, QuickSaveAndLoadKeys) {
  const HotkeyCase& c = GetParam();
  // This overrides the 1 that SetUp stored.
  GameState()[1] = c.play_state;
  if (c.disabled_byte >= 0) g_config.hotkey_disable[c.disabled_byte] = 1;
  EXPECT_EQ(press_key(c.key), c.taken);
}

// By these rows, L and W are taken at play state 0 and S is not; S is taken at 1 unless byte 1 is
// set, and that byte blocks L too. Byte 2 blocks A and byte 4 blocks Up; Q is never taken.
INSTANTIATE_TEST_SUITE_P(Keys, HotkeyTest,
                         ::testing::Values(HotkeyCase{kit::KEY_L, 0, -1, true}, HotkeyCase{kit::KEY_S, 0, -1, false},
                                           HotkeyCase{kit::KEY_S, 1, -1, true}, HotkeyCase{kit::KEY_S, 1, 1, false},
                                           HotkeyCase{kit::KEY_L, 1, 1, false}, HotkeyCase{kit::KEY_A, 0, -1, false},
                                           HotkeyCase{kit::KEY_A, 1, 2, false}, HotkeyCase{kit::KEY_W, 0, -1, true},
                                           HotkeyCase{kit::KEY_UP, 1, 4, false}, HotkeyCase{kit::KEY_Q, 1, -1, false}));

// With ConfirmKind 1, Return is consumed without ending the page, but a Ctrl release still clears
// SkipFlag.
TEST_F(InputRoutingTest, NameEntrySwallowsEveryKeyButCtrlStillEndsSkipping) {
  g_words.ConfirmKind = 1;
  g_words.TextState = 2;
  EXPECT_TRUE(press_key(kit::KEY_RETURN));
  EXPECT_EQ(g_words.TextState, 2);
  g_words.SkipFlag = 1;
  kit::inject_key(kit::KEY_LCONTROL, true);
  poll_input();
  kit::inject_key(kit::KEY_LCONTROL, false);
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_words.SkipFlag, 0);
}

// Return ends the page; the A pressed in the same frame must not run quick button action 4, either
// then or on the next poll.
TEST_F(InputRoutingTest, AConsumedKeyHidesTheOtherPressOfTheSameFrame) {
  g_words.TextState = 2;
  kit::inject_key(kit::KEY_A, true);
  kit::inject_key(kit::KEY_RETURN, true);
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(g_words.TextState, 0);
  poll_input();
  EXPECT_FALSE(called("run_quick_button_action(4)"));
}

TEST_F(InputRoutingTest, AnInactiveWindowPollsNothing) {
  kit::inject_active(false);
  // The index is read before the inactive poll, so an unchanged value shows that the key tables
  // were not swapped.
  const int index = g_input_routing.KeyBufferIndex;
  kit::inject_key(kit::KEY_LCONTROL, true);
  kit::inject_click(kit::MOUSE_INPUT_LEFT);
  EXPECT_FALSE(poll_input());
  EXPECT_EQ(g_input_routing.KeyBufferIndex, index);
  EXPECT_TRUE(log.empty());
  // The first active poll compares with the tables of the last active one.
  kit::inject_active(true);
  EXPECT_TRUE(poll_input());
}

// A rate of 1.5 set from outside is copied into WindowScaleRate and adds the standard size item;
// choosing that item restores 1.0 and removes the item again.
TEST_F(InputRoutingTest, WindowMenuAndScale) {
  // Menu captions are compared as CP932 bytes, so the UTF-8 text is converted first.
  const std::string standard_size = platform::utf8_to_cp932("標準サイズ");
  kit::SetWindowSizeExtendRate(1.5, -1.0);
  poll_input();
  EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, 1.5);
  EXPECT_TRUE(kit::has_menu_item(standard_size));

  kit::inject_menu_selection(standard_size);
  poll_input();
  EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, 1.0);
  EXPECT_FALSE(kit::has_menu_item(standard_size));
  EXPECT_EQ(g_input_routing.StandardSizeItemAdded, 0);

  // Mode 2: the window may grow but not shrink.
  g_config.window_resize_mode = 2;
  // In mode 2 a request for 0.5 is pulled back to 1.0, in both the window and WindowScaleRate.
  kit::SetWindowSizeExtendRate(0.5, -1.0);
  poll_input();
  double rate = 0;
  double unused = 0;
  kit::GetWindowSizeExtendRate(&rate, &unused);
  EXPECT_DOUBLE_EQ(rate, 1.0);
  EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, 1.0);

  // Choosing the quit item opens the confirm panel with confirm_texts[1] and kind 2.
  g_strings.confirm_texts[1] = "Q";
  kit::AddMenuItem_Name(nullptr, platform::utf8_to_cp932("終了").c_str());
  kit::inject_menu_selection(platform::utf8_to_cp932("終了"));
  EXPECT_TRUE(poll_input());
  EXPECT_TRUE(called("open_confirm_panel(Q,2)"));
}

}  // namespace

// The quick buttons: the hover zoom, the rules that enable them and their
// actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "present/choices.h"
#include "present/message_window.h"
#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/save_screen.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/graphic_loader.h"
#include "shell/input_routing.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

using test_pictures::screen_rgb;

// The three state pictures of a button, in the order of the state index, so
// `PICTURE_COLOURS[state]` is the colour a drawn button should show. `add_button` ORs in an opaque
// alpha, and `screen_rgb` drops alpha, so these 0xRRGGBB values compare directly with screen
// pixels.
constexpr uint32_t PICTURE_COLOURS[3] = {0x00FF00u, 0x0000FFu, 0xFF00FFu};  // A, B, C

// Each button sits at a fixed screen place: id n at (20n, 300). State slot 1 is set to 1 as the
// "play" value. Slot 14 is set to 1, which the click and hide cases below treat as the window
// being shown. Every call the code under test records lands in `log`, which `called` searches.
class QuickButtonsTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_config.quick_buttons_absolute = 1;
    // Ids run 1..16 and index id-1. With 16-pixel pictures, button 9 covers x 180..195, and a
    // click at (184, 304) lands inside it.
    for (int id = 1; id <= 16; ++id) {
      g_config.quick_button_x[static_cast<size_t>(id - 1)] = 20 * id;
      g_config.quick_button_y[static_cast<size_t>(id - 1)] = 300;
    }
    GameState()[1] = 1;
    GameState()[14] = 1;
    // The log is detached in `TearDown` before the base fixture finishes, so no later engine call
    // writes into a vector that is about to go away.
    set_operation_log(&log);
  }
  void TearDown() override {
    set_operation_log(nullptr);
    SceneTest::TearDown();
  }

  // Registers the three pictures of one button under generated names, e.g. id 3 gives "SYS_QB03A",
  // "SYS_QB03B" and "SYS_QB03C", each filled with its colour. The 16-byte buffer fits the 9
  // characters plus the terminator.
  static void add_button(int id, int width, int height) {
    char name[16];
    for (int i = 0; i < 3; ++i) {
      std::snprintf(name, sizeof name, "SYS_QB%02d%c", id, "ABC"[i]);
      test_pictures::add(name, width, height, 0xFF000000u | PICTURE_COLOURS[i]);
    }
  }

  // Moving the mouse alone changes nothing; the hover update is run at once, so states and
  // `hovered` can be checked without drawing a frame.
  static void point_at(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    update_quick_button_hover();
  }

  // True when the operation text was logged at least once since the log was last cleared.
  bool called(const std::string& operation) const { return std::count(log.begin(), log.end(), operation) > 0; }

  std::vector<std::string> log;
};

// The extent of one colour along a row or a column of the screen.
int span(uint32_t rgb, int fixed, bool along_row) {
  // Counts every pixel of the colour, contiguous or not, so the span is only a size while no other
  // pixel on that line has the colour. Rows scan x 0..799; columns scan y 0..599 because of the y
  // < 600 filter.
  int count = 0;
  for (int i = 0; i < 800; ++i) {
    const int x = along_row ? i : fixed;
    const int y = along_row ? fixed : i;
    if (y < 600 && screen_rgb(x, y) == rgb) ++count;
  }
  return count;
}

// Button 3 is 100x40 at (200, 300), so (250, 320) lies inside it. The hovered picture is B, and
// the unhovered picture is A.
TEST_F(QuickButtonsTest, AHoveredButtonGrowsAndShrinksBack) {
  add_button(3, 100, 40);
  g_config.quick_button_x[2] = 200;
  g_config.quick_button_hover_max = 60;
  load_quick_buttons();
  const auto draw = [] {
    kit::ClsDrawScreen();
    draw_quick_buttons();
  };
  // Width is measured on row 320 and height on column 250, both through the button's inside.
  const auto size = [] { return std::pair{span(PICTURE_COLOURS[1], 320, true), span(PICTURE_COLOURS[1], 250, false)}; };
  point_at(250, 320);
  draw();
  // One frame after pointing, the expected size is 110x44. The height keeps the 100:40 ratio of
  // the width.
  EXPECT_EQ(size(), (std::pair{110, 44}));
  for (int frame = 0; frame < 5; ++frame) draw();
  // After six frames in all, the width reaches 100 + hover_max = 160, and the height 40 x 1.6 =
  // 64. Further frames would not pass that cap.
  EXPECT_EQ(size(), (std::pair{160, 64}));
  point_at(10, 10);
  // Shrinking is slower than growing: after 11 frames the button is still wider than 100. It is
  // back to exactly 100 only on the 12th.
  for (int frame = 0; frame < 11; ++frame) draw();
  EXPECT_GT(span(PICTURE_COLOURS[0], 320, true), 100);
  draw();
  EXPECT_EQ(span(PICTURE_COLOURS[0], 320, true), 100);
  // The top-left corner is back at the configured (200, 300), so the zoom leaves no offset behind.
  EXPECT_EQ(screen_rgb(200, 300), PICTURE_COLOURS[0]);

  // With a maximum of 0, a hovered button keeps its own size.
  g_config.quick_button_hover_max = 0;
  point_at(250, 320);
  for (int frame = 0; frame < 3; ++frame) draw();
  EXPECT_EQ(size(), (std::pair{100, 40}));
}

struct EnableCase {
  const char* name;
  int id;
  int save_lock;   // S0
  int play;        // S1
  int forced_auto; // S20
  int skip_mode;   // G65
  int line_read;   // S809
  bool skip_armed;
  bool auto_on;
  bool pointed;
  // The picture index the button should show; state 1 is also the only one that sets `hovered`.
  int expected;  // 0 A, 1 B, 2 C
};

class QuickButtonEnableTest : public QuickButtonsTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(QuickButtonEnableTest, ShowsThePictureOfItsState) {
  const EnableCase& c = GetParam();
  add_button(c.id, 16, 16);
  load_quick_buttons();
  auto& s = GameState();
  s[0] = c.save_lock;
  s[1] = c.play;
  s[20] = c.forced_auto;
  s[809] = c.line_read;
  SettingsBlock()[65] = c.skip_mode;
  g_words.SkipArmed = c.skip_armed ? 1 : 0;
  g_words.AutoSpeed = c.auto_on ? 5 : 0;
  const int x = 20 * c.id;
  // When pointed, the mouse goes to the centre (x+8, 308) of the 16x16 button; otherwise it goes
  // to (5, 5), away from every button.
  point_at(c.pointed ? x + 8 : 5, c.pointed ? 308 : 5);
  EXPECT_EQ(g_quick_buttons.buttons[static_cast<size_t>(c.id - 1)].state, c.expected);
  // Every case expecting B is pointed. A pointed but disabled button (A) does not count as
  // hovered.
  EXPECT_EQ(g_quick_buttons.hovered, c.expected == 1 ? c.id : 0);
  kit::ClsDrawScreen();
  draw_quick_buttons();
  EXPECT_EQ(screen_rgb(x + 8, 308), PICTURE_COLOURS[c.expected]);
}

// Each case reads as: button, state words, expected picture. Skip (1) is disabled on an unread
// line unless skip mode is 1. Armed skip and auto on show C without the mouse. Quick save (5) and
// save (7) need no save lock and play 1. Quick load (6) and load (8) still work under lock 1 but
// not under lock 2. Button 3 is disabled under forced auto.
INSTANTIATE_TEST_SUITE_P(
    Rules, QuickButtonEnableTest,
    ::testing::Values(EnableCase{"SkipUnreadLine", 1, 0, 1, 0, 0, 0, false, false, true, 0},
                      EnableCase{"SkipReadLine", 1, 0, 1, 0, 0, 1, false, false, true, 1},
                      EnableCase{"SkipModeOne", 1, 0, 1, 0, 1, 0, false, false, true, 1},
                      EnableCase{"SkipArmed", 1, 0, 1, 0, 0, 0, true, false, false, 2},
                      EnableCase{"AutoOn", 4, 0, 1, 0, 0, 0, false, true, false, 2},
                      EnableCase{"QuickSaveFree", 5, 0, 1, 0, 0, 0, false, false, true, 1},
                      EnableCase{"QuickSaveLocked", 5, 1, 1, 0, 0, 0, false, false, true, 0},
                      EnableCase{"QuickSaveInRecollection", 5, 0, 2, 0, 0, 0, false, false, true, 0},
                      EnableCase{"SaveNoGame", 7, 0, 0, 0, 0, 0, false, false, true, 0},
                      EnableCase{"QuickLoadUnderSaveLock", 6, 1, 1, 0, 0, 0, false, false, true, 1},
                      EnableCase{"QuickLoadLocked", 6, 2, 1, 0, 0, 0, false, false, true, 0},
                      EnableCase{"LoadUnderSaveLock", 8, 1, 1, 0, 0, 0, false, false, true, 1},
                      EnableCase{"ForcedAuto", 3, 0, 1, 1, 0, 0, false, false, true, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

struct SkipCase {
  const char* name;
  int skip_mode;
  int line_read;
  int skip_before, armed_before;
  int skip_after, armed_after;
};

class QuickSkipTest : public QuickButtonsTest, public ::testing::WithParamInterface<SkipCase> {};

// AutoSpeed is set before the press so the case can check that the skip action always turns auto
// off. The system sound always plays. The voice stops only when skipping ends up on.
TEST_P(QuickSkipTest, FollowsTheSkipModeAndTheReadState) {
  const SkipCase& c = GetParam();
  g_words.GameMode = GAME_PLAY;
  SettingsBlock()[65] = c.skip_mode;
  GameState()[809] = c.line_read;
  g_words.SkipFlag = c.skip_before;
  g_words.SkipArmed = c.armed_before;
  g_words.AutoSpeed = 4;
  run_quick_button_action(1);
  EXPECT_EQ(g_words.SkipFlag != 0, c.skip_after != 0);
  EXPECT_EQ(g_words.SkipArmed != 0, c.armed_after != 0);
  EXPECT_EQ(g_words.AutoSpeed, 0);
  EXPECT_TRUE(called("play_system_se(1)"));
  EXPECT_EQ(called("stop_voice()"), c.skip_after != 0);
}

// Read as before → after for (skip, armed). Mode 0 on a read line starts skipping, and pressing
// again while skipping stops both. Mode 1 on a read line starts skipping and arms. On an unread
// line, mode 1 only toggles the arming. Mode 2 starts skipping on an unread line and clears the
// arming.
INSTANTIATE_TEST_SUITE_P(Modes, QuickSkipTest,
                         ::testing::Values(SkipCase{"ModeZeroRead", 0, 1, 0, 0, 1, 0},
                                           SkipCase{"ModeZeroUnread", 0, 0, 1, 1, 0, 0},
                                           SkipCase{"ModeOneRead", 1, 1, 0, 0, 1, 1},
                                           SkipCase{"ModeOneUnreadArms", 1, 0, 0, 0, 0, 1},
                                           SkipCase{"ModeOneUnreadDisarms", 1, 0, 0, 1, 0, 0},
                                           SkipCase{"ModeTwoUnread", 2, 0, 0, 1, 1, 0}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Each row sets the word, confirms the button shows active through a hover update, then runs one
// event that ends skipping. It expects both the word and the picture to drop back to normal at
// once.
TEST_F(QuickButtonsTest, TheSkipAndAutoButtonsGoBackWhenTheirModeEnds) {
  add_button(1, 16, 16);
  add_button(4, 16, 16);
  load_quick_buttons();
  g_words.GameMode = GAME_PLAY;
  const auto skip_state = [] { return g_quick_buttons.buttons[0].state; };
  const auto auto_state = [] { return g_quick_buttons.buttons[3].state; };
  const struct {
    const char* name;
    int* word;
    std::function<int()> state;
    std::function<void()> end_mode;
  } enders[] = {
      {"a text choice closes", &g_words.SkipFlag, skip_state, [] { end_text_choice(); }},
      {"Ctrl is released", &g_words.SkipFlag, skip_state, [] { on_key_up(kit::KEY_LCONTROL); }},
      {"a confirmation panel opens", &g_words.SkipFlag, skip_state,
       [] { open_confirm_panel("?", CONFIRM_KIND_QUIT); }},
      {"the backlog closes", &g_words.SkipFlag, skip_state, [] { close_backlog(); }},
      {"an unread line comes", &g_words.SkipFlag, skip_state, [] { check_line_read(0); }},
  };
  for (const auto& e : enders) {
    SCOPED_TRACE(e.name);
    *e.word = 1;
    update_quick_button_hover();
    ASSERT_EQ(e.state(), QUICK_BUTTON_ACTIVE);
    e.end_mode();
    EXPECT_EQ(*e.word, 0);
    EXPECT_EQ(e.state(), QUICK_BUTTON_NORMAL);
    // Opening the confirmation panel leaves `ConfirmKind` set. Closing it here keeps the following
    // rows from running with a panel open.
    if (g_words.ConfirmKind != 0) close_confirm_panel();
  }
  // A script's forced auto speed shows at once.
  GameState()[20] = 5;
  // One text step is enough for the state slot 20 forced speed to show as active, without a hover
  // update.
  text_display_step();
  EXPECT_EQ(auto_state(), QUICK_BUTTON_ACTIVE);
  // Holding Ctrl shows it at once.
  GameState()[809] = 1;
  ASSERT_TRUE(on_key_down(kit::KEY_LCONTROL));
  EXPECT_EQ(skip_state(), QUICK_BUTTON_ACTIVE);
}

TEST_F(QuickButtonsTest, AutoTurnsOnAndOff) {
  // Settings slot 69 = 95 gives an auto speed of (255 - 95) / 16 + 1 = 160 / 16 + 1 = 11.
  SettingsBlock()[69] = 95;
  g_words.SkipFlag = 1;
  g_words.TextState = 1;
  run_quick_button_action(4);
  EXPECT_EQ(g_words.AutoSpeed, (255 - 95) / 16 + 1);
  EXPECT_EQ(g_words.SkipFlag, 0);
  EXPECT_TRUE(called("auto_wait_frames(10)"));
  // The second press turns auto off. It is expected to zero the counter left from the running wait
  // and to set the typing state from 1 to 2.
  g_words.AutoCounter = 7;
  g_text.TypingState = 1;
  run_quick_button_action(4);
  EXPECT_EQ(g_words.AutoSpeed, 0);
  EXPECT_EQ(g_words.AutoCounter, 0);
  EXPECT_EQ(g_text.TypingState, 2);
}

TEST_F(QuickButtonsTest, AnExtremeAutoSpeedWordGivesTheNearestSpeed) {
  // 255 and 0 are the settings values whose formula results are 1 and 16. Words far outside that
  // range are expected to give those end speeds without overflow, and to leave the stored word as
  // it was.
  for (const auto& [word, speed] : {std::pair{INT32_MIN, 16}, std::pair{INT32_MAX, 1}}) {
    SettingsBlock()[69] = word;
    g_words.AutoSpeed = 0;
    run_quick_button_action(4);
    EXPECT_EQ(g_words.AutoSpeed, speed) << word;
    EXPECT_EQ(SettingsBlock()[69], word);
  }
}

// Button 2 hides the window: slot 14 goes to 0, and a left click brings it back with a 500 fade
// towards the full value 65535.
TEST_F(QuickButtonsTest, HiddenWindowComesBackAtAClick) {
  run_quick_button_action(2);
  EXPECT_TRUE(called("start_window_hide(1000)"));
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_WINDOW_HIDDEN);
  EXPECT_EQ(GameState()[14], 0);
  on_mouse_down(kit::MOUSE_INPUT_LEFT);
  EXPECT_TRUE(called("show_hidden_window(500)"));
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_window_fade.target, 65535);
}

TEST_F(QuickButtonsTest, SpaceHidesAndShowsTheWindowThroughThePoll) {
  // Headless mode takes keys from `inject_key`. Each press is a down and an up, each followed by a
  // poll, so one press is seen per call. The frame state is reset at the end so no injected key
  // reaches later tests.
  kit::set_headless(true);
  kit::reset_frame_state();
  g_words.GameMode = GAME_PLAY;
  const auto press_space = [] {
    kit::inject_key(kit::KEY_SPACE, true);
    poll_input();
    kit::inject_key(kit::KEY_SPACE, false);
    poll_input();
  };
  press_space();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_WINDOW_HIDDEN);
  EXPECT_EQ(GameState()[14], 0);
  // The hide length 1000 becomes 1000 / 60 = 16 fade frames under integer division.
  EXPECT_EQ(g_window_fade.frames_left, 1000 / 60);
  press_space();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_window_fade.target, 65535);
  kit::reset_frame_state();
}

TEST_F(QuickButtonsTest, SaveLockRefusesQuietly) {
  auto& lock = GameState()[0];
  // The log is cleared before each action, so `called` sees only what that one button ran.
  const auto runs = [this](int id, const std::string& operation) {
    log.clear();
    run_quick_button_action(id);
    return called(operation);
  };
  // Lock levels stack: 1 blocks quick save and save, 2 also blocks both loads, and 3 also blocks
  // the config screen.
  lock = 1;
  EXPECT_FALSE(runs(5, "quick_save()"));
  EXPECT_FALSE(runs(7, "open_save_load_screen(1)"));
  EXPECT_TRUE(runs(6, "quick_load()"));
  EXPECT_TRUE(runs(8, "open_save_load_screen(0)"));
  close_save_load_screen();  // the real screens open: each is closed again
  lock = 2;
  EXPECT_FALSE(runs(6, "quick_load()"));
  EXPECT_FALSE(runs(8, "open_save_load_screen(0)"));
  EXPECT_TRUE(runs(9, "open_config_screen()"));
  close_config_screen(0);
  lock = 3;
  EXPECT_FALSE(runs(9, "open_config_screen()"));
  // A quick save that wrote nothing shows no notice.
  lock = 0;
  EXPECT_TRUE(runs(5, "quick_save()"));
  EXPECT_EQ(g_words.ConfirmKind, 0);
  // Nothing runs while an overlay screen is open.
  g_words.OverlayMode = OVERLAY_CONFIG;
  // An open overlay screen stops even an action that lock 0 allows.
  EXPECT_FALSE(runs(9, "open_config_screen()"));
}

TEST_F(QuickButtonsTest, ThePanicPictureNeedsItsFile) {
  // With an empty folder as the game root, button 16 finds no picture file: the overlay stays off
  // and no graph is loaded.
  test_support::TempFolder folder;
  platform::set_game_root(folder.path());
  run_quick_button_action(16);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_panic_picture.graph, -1);

  // An 8x8 filled image is written as panic.bmp. After that the same button opens the panic
  // overlay, loads a graph and updates the sound volumes.
  const int image = kit::MakeARGB8ColorSoftImage(8, 8);
  kit::FillSoftImage(image, 200, 10, 10, 255);
  ASSERT_TRUE(save_soft_image_bmp("panic.bmp", image));
  kit::DeleteSoftImage(image);
  run_quick_button_action(16);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_PANIC);
  EXPECT_NE(g_panic_picture.graph, -1);
  EXPECT_TRUE(called("update_sound_volumes()"));
  // The root is set back so later tests do not look in this folder.
  platform::set_game_root("");
}

TEST_F(QuickButtonsTest, AClickOnAButtonRunsItsActionOnlyWhileTheWindowShows) {
  add_button(9, 16, 16);
  load_quick_buttons();
  point_at(20 * 9 + 4, 304);
  GameState()[14] = 0;
  // With the window hidden, even a left click on the button is not taken. The right button is
  // never taken, and only a shown window with a left click runs the action.
  EXPECT_FALSE(click_quick_button(kit::MOUSE_INPUT_LEFT));
  GameState()[14] = 1;
  EXPECT_FALSE(click_quick_button(kit::MOUSE_INPUT_RIGHT));
  EXPECT_TRUE(click_quick_button(kit::MOUSE_INPUT_LEFT));
  EXPECT_TRUE(called("open_config_screen()"));
}

}  // namespace

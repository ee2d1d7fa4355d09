/*
 * Checks how the engine measures and reads the display refresh rate kept in word 16 of GameState,
 * and how set_screen_mode moves between the window (0), full screen (1), the stretched mode (2)
 * and mode 3. Each fixture test starts and ends with reset_engine_state, so g_system, g_words and
 * g_config never carry over from one test to the next. ScreenSwitchTest::start prepares the
 * headless kit and must run before any switch. expect_surface then compares the game's surface
 * with the kit's back buffer, and stored_mode rereads the CFG_SCR value that a switch persists.
 */
#include "screens/screen_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/display_modes.h"
#include "platform/text_store.h"
#include "kit/window_menu.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "shell/config.h"
#include "shell/new_game.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

class ScreenModeTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

// Headless runs have no display to ask: S16 reads 60, also after the
// new-game reset, which measures it again.
TEST_F(ScreenModeTest, RefreshRateIsMeasuredInto16) {
  query_refresh_rate();
  EXPECT_EQ(GameState()[16], 60);
  GameState()[16] = 0;
  reset_game_variables();
  EXPECT_EQ(GameState()[16], 60);
}

// Zero and negative words, INT32_MIN among them, fall back to 60; any positive word is returned
// unchanged, even 1.
TEST_F(ScreenModeTest, RefreshRateForTimingReadsNothingUsableAs60) {
  const struct {
    int word;
    int hz;
  } cases[] = {{0, 60}, {-144, 60}, {INT32_MIN, 60}, {1, 1}, {75, 75}, {144, 144}};
  for (const auto& c : cases) {
    GameState()[16] = c.word;
    EXPECT_EQ(game_refresh_rate(), c.hz) << c.word;
  }
}

TEST(AbsInt, GivesMagnitudes) {
  EXPECT_EQ(abs_int(-5), 5);
  EXPECT_EQ(abs_int(7), 7);
  // The magnitude of INT32_MIN does not fit in an int, so abs_int is expected to saturate at
  // INT32_MAX rather than overflow.
  EXPECT_EQ(abs_int(INT32_MIN), INT32_MAX);
}

// A started headless kit with a given desktop and display-mode list, and a
// game in a window.
class ScreenSwitchTest : public ScreenModeTest {
 protected:
  // The headless flag, the desktop with its work-area height and the display-mode list are set
  // before DxLib_Init, which must return 0. Screen and game start the same size, so every switch
  // begins from the window with no draw offset.
  void start(int game_width, int game_height, int desktop_width, int desktop_height,
             std::vector<kit::DisplayMode> modes = {}, int work_area_height = 1040) {
    kit::set_headless(true);
    kit::set_headless_display({desktop_width, desktop_height, work_area_height, false});
    kit::set_display_modes(std::move(modes));
    g_system.game_width = game_width;
    g_system.game_height = game_height;
    g_system.screen_width = game_width;
    g_system.screen_height = game_height;
    g_system.desktop_width = desktop_width;
    g_system.desktop_height = desktop_height;
    // stored_mode reads back under this key, with a "Software\\" prefix, and under this section.
    g_strings.registry_key = "EmakiTest";
    g_strings.registry_section = "Game";
    kit::SetGraphMode(game_width, game_height, 32, 60);
    ASSERT_EQ(kit::DxLib_Init(), 0);
  }
  // Gives -1 when no CFG_SCR value was ever written, which is how the refusal cases show that
  // nothing was stored.
  int stored_mode() {
    platform::reset_text_store();
    return platform::read_store_integer("Software\\EmakiTest", "Game", "CFG_SCR", -1);
  }
  void expect_surface(int width, int height, int offset_x, int offset_y) {
    EXPECT_EQ(g_system.screen_width, width);
    EXPECT_EQ(g_system.screen_height, height);
    EXPECT_EQ(g_system.draw_offset_x, offset_x);
    EXPECT_EQ(g_system.draw_offset_y, offset_y);
    EXPECT_EQ(kit::back_buffer().width, width);
    EXPECT_EQ(kit::back_buffer().height, height);
  }

  test_support::PrivateTextStore store_;
};

// Game 800x600. The 1920x1080 desktop is wider, so the height stays 600 and the width becomes
// 600*1920/1080 = 1066.7, held as 1067, with offset (1067-800)/2 = 133. The 1280x1024 desktop is
// taller, so the width stays 800, the height becomes 800*1024/1280 = 640 and the offset is
// (640-600)/2 = 20.
TEST_F(ScreenSwitchTest, StretchedModeWidensOrHeightensToTheDesktopAspect) {
  const struct {
    int desktop_width, desktop_height;
    int screen_width, screen_height, offset_x, offset_y;
    double rate;
  } cases[] = {
      {1920, 1080, 1067, 600, 133, 0, 1920.0 / 1067},
      {1280, 1024, 800, 640, 0, 20, 1024.0 / 640},
      {1600, 1200, 800, 600, 0, 0, 2.0},  // the same aspect: no bars
  };
  for (const auto& c : cases) {
    reset_engine_state();
    start(800, 600, c.desktop_width, c.desktop_height);
    EXPECT_TRUE(set_screen_mode(2));
    EXPECT_EQ(g_words.ScreenMode, 2);
    expect_surface(c.screen_width, c.screen_height, c.offset_x, c.offset_y);
    EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, c.rate);
    EXPECT_EQ(stored_mode(), 2);
  }
}

// With a desktop exactly the game's size, requests for 1 and 2 both end in mode 3, and 3 is
// stored.
TEST_F(ScreenSwitchTest, DesktopOfTheGameSizeTurnsOneAndTwoIntoThree) {
  for (int mode : {1, 2}) {
    reset_engine_state();
    start(800, 600, 800, 600);
    EXPECT_TRUE(set_screen_mode(mode));
    EXPECT_EQ(g_words.ScreenMode, 3);
    expect_surface(800, 600, 0, 0);
    EXPECT_EQ(stored_mode(), 3);
  }
  // The mode already set: nothing happens.
  g_system.draw_offset_x = 5;
  EXPECT_TRUE(set_screen_mode(3));
  EXPECT_EQ(g_system.draw_offset_x, 5);
}

// Game 1024x768 on 1920x1080, so the letterboxed target is 768*1920/1080 = 1365.3, held as
// 1365x768. An exact match wins whatever its depth. Otherwise the nearest larger listed mode wins,
// and 2730x1536, twice the target, is too large.
TEST_F(ScreenSwitchTest, FullScreenPicksADisplayModeForTheLetterboxedSize) {
  using Modes = std::vector<kit::DisplayMode>;
  const struct {
    const char* what;
    Modes modes;
    int width, height;
  } cases[] = {
      {"exact in 16 bits", {{1366, 768, 32}, {1365, 768, 16}}, 1365, 768},
      {"the nearest larger", {{1920, 1080, 32}, {1366, 768, 32}, {1600, 900, 32}}, 1366, 768},
      // Each candidate narrows the limits: 1600 x 900 after 1920 x 1080
      // would also fit, but 1400 x 800 comes last and is narrower still.
      {"the narrowing rule", {{1920, 1080, 32}, {1600, 900, 32}, {1400, 800, 32}, {1500, 850, 32}}, 1400, 800},
      {"twice the size is too large", {{2730, 1536, 32}, {1440, 900, 24}}, 1440, 900},
  };
  for (const auto& c : cases) {
    reset_engine_state();
    start(1024, 768, 1920, 1080, c.modes);
    EXPECT_TRUE(set_screen_mode(1)) << c.what;
    EXPECT_EQ(g_words.ScreenMode, 1) << c.what;
    // The game is centred in the chosen mode: 1366x768 gives offsets (1366-1024)/2 = 171 and 0.
    expect_surface(c.width, c.height, (c.width - 1024) / 2, (c.height - 768) / 2);
    EXPECT_EQ(stored_mode(), 1) << c.what;
  }
}

// Neither mode fits: 1024x600 is shorter than the game and 3000x2000 is too large. The request
// fails with a message, and the window, its surface and the store stay as they were.
TEST_F(ScreenSwitchTest, NoSuitableDisplayModeKeepsTheWindow) {
  start(1024, 768, 1920, 1080, {{1024, 600, 32}, {3000, 2000, 32}});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(set_screen_mode(1));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_words.ScreenMode, 0);
  expect_surface(1024, 768, 0, 0);
  EXPECT_EQ(stored_mode(), -1);
}

// From the stretched mode too: the picture stays stretched over the desktop.
TEST_F(ScreenSwitchTest, NoSuitableDisplayModeKeepsTheStretchedMode) {
  start(1024, 768, 1920, 1080, {{1024, 600, 32}, {3000, 2000, 32}});
  ASSERT_TRUE(set_screen_mode(2));
  const double rate = g_words.WindowScaleRate;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(set_screen_mode(1));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_words.ScreenMode, 2);
  // The stretched surface for 1024x768 on 1920x1080 is 1365x768, with offset (1365-1024)/2 = 170.
  expect_surface(1365, 768, 170, 0);
  EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, rate);
  EXPECT_EQ(stored_mode(), 2);
}

// A display that refuses full screen, or a size it does not list, ends in a
// window with CFG_SCR 0 and one line naming the size.
TEST_F(ScreenSwitchTest, RefusedFullScreenFallsBackToTheWindow) {
  // When no mode fits, the current mode is kept. These two failures instead go back to the window
  // and store 0. A refusing display names the chosen mode, 1366x768; a fixed size missing from the
  // list names that size.
  const struct {
    bool refuses;
    int fixed_width, fixed_height;
  } cases[] = {{true, 0, 0}, {false, 1000, 700}};
  for (const auto& c : cases) {
    reset_engine_state();
    start(1024, 768, 1920, 1080, {{1366, 768, 32}});
    // Set after start has initialised the kit, so only the switch meets a refusing display.
    kit::set_headless_display({1920, 1080, 1040, c.refuses});
    g_config.fixed_fullscreen_width = c.fixed_width;
    g_config.fixed_fullscreen_height = c.fixed_height;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set_screen_mode(1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.refuses ? "1366x768" : "1000x700"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(g_words.ScreenMode, 0);
    expect_surface(1024, 768, 0, 0);
    EXPECT_EQ(stored_mode(), 0);
  }
}

// A configured fixed size is used with no display modes listed at all. Centring 800x600 in
// 1280x1024 gives (1280-800)/2 = 240 and (1024-600)/2 = 212.
TEST_F(ScreenSwitchTest, FixedFullScreenSizeIsUsedAsGiven) {
  start(800, 600, 1280, 1024);
  g_config.fixed_fullscreen_width = 1280;
  g_config.fixed_fullscreen_height = 1024;
  EXPECT_TRUE(set_screen_mode(1));
  expect_surface(1280, 1024, 240, 212);
  EXPECT_TRUE(set_screen_mode(0));
  expect_surface(800, 600, 0, 0);
  EXPECT_EQ(stored_mode(), 0);
}

// Leaving the stretched mode recomputes the window scale from the work area: a 1040-high area
// keeps 1.0, while a 600-high one gives 600.0 / 664.
TEST_F(ScreenSwitchTest, BackFromStretchedRestoresTheWindowScale) {
  const struct {
    int work_area_height;
    double rate;
  } cases[] = {{1040, 1.0}, {600, 600.0 / 664}};
  for (const auto& c : cases) {
    reset_engine_state();
    start(800, 600, 1920, 1080, {}, c.work_area_height);
    ASSERT_TRUE(set_screen_mode(2));
    EXPECT_TRUE(set_screen_mode(0));
    EXPECT_EQ(g_words.ScreenMode, 0);
    expect_surface(800, 600, 0, 0);
    EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, c.rate);
    EXPECT_EQ(stored_mode(), 0);
  }
}

// The menu bar belongs to the covering modes: one left open by the pointer
// at the top edge closes when the window comes back (W, or a full screen
// the display refuses), and the window menu is there instead.
TEST_F(ScreenSwitchTest, WindowModeClosesTheMenuBar) {
  // In the last case the stretched mode asks for full screen on a refusing display. The request
  // fails yet still ends in the window, so the bar must close on that path too.
  const struct {
    const char* what;
    int covering_mode;
    int request;
    bool refuses_full_screen;
    bool set;
  } cases[] = {{"back from the stretched mode", 2, 0, false, true},
               {"back from full screen", 1, 0, false, true},
               {"full screen refused", 2, 1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_engine_state();
    start(800, 600, 1920, 1080, {{800, 600, 32}});
    ASSERT_TRUE(set_screen_mode(c.covering_mode));
    // Set only once the covering mode is reached, so the refusal meets the requested switch alone.
    kit::set_headless_display({1920, 1080, 1040, c.refuses_full_screen});
    open_system_menu(MENU_BAR);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_screen_mode(c.request), c.set);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_words.ScreenMode, 0);
    EXPECT_EQ(g_system_menu.kind, MENU_NONE);
    EXPECT_EQ(g_system_menu.graph, -1);
    // Back in a window, the kit's menu strip is shown again.
    EXPECT_GT(kit::menu_strip_height(), 0);
  }
}

// Other values return false, and they neither switch nor store anything.
TEST_F(ScreenSwitchTest, OtherValuesAreRefused) {
  start(800, 600, 1920, 1080);
  for (int mode : {-1, 4, 7}) EXPECT_FALSE(set_screen_mode(mode));
  EXPECT_EQ(g_words.ScreenMode, 0);
  EXPECT_EQ(stored_mode(), -1);
}

}  // namespace

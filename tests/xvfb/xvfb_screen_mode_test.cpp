// Screen modes on a real display: an 800 x 600 game in a real SDL window on
// a 1280 x 1024 screen (CI runs these under Xvfb). Without a display the
// tests skip, unless EMAKI_REQUIRE_DISPLAY=1 makes a missing display fail.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/sdl_window.h"
#include "kit/window_menu.h"
#include "screens/screen_mode.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

constexpr uint32_t BLACK = 0xFF000000;
constexpr uint32_t WHITE = 0xFFFFFFFF;

bool display_required() {
  const char* value = std::getenv("EMAKI_REQUIRE_DISPLAY");
  return value && std::strcmp(value, "1") == 0;
}

class XvfbScreenModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    const char* headless = std::getenv("EMAKI_HEADLESS");
    const bool no_display = (headless && std::strcmp(headless, "1") == 0) || !std::getenv("DISPLAY");
    if (no_display) {
      if (display_required()) FAIL() << "a display is required (EMAKI_REQUIRE_DISPLAY=1)";
      GTEST_SKIP() << "no display";
    }
    kit::set_headless(false);
    g_system.game_width = g_system.screen_width = 800;
    g_system.game_height = g_system.screen_height = 600;
    g_strings.registry_key = "EmakiTest";
    g_strings.registry_section = "Game";
    kit::SetGraphMode(800, 600, 32, 60);
    ASSERT_EQ(kit::DxLib_Init(), 0);
    ASSERT_TRUE(kit::window_is_open());
    kit::GetDesktopSize(&g_system.desktop_width, &g_system.desktop_height);
    ASSERT_EQ(g_system.desktop_width, 1280);
    ASSERT_EQ(g_system.desktop_height, 1024);
  }
  void TearDown() override {
    kit::DxLib_End();
    reset_engine_state();
    kit::set_headless(true);
  }

  // A white game picture at the draw offsets on black, presented, and the
  // window settled (the X server applies changes a little later).
  void present_game_picture() {
    kit::ClsDrawScreen();
    kit::DrawBox(g_system.draw_offset_x, g_system.draw_offset_y, g_system.draw_offset_x + 800,
                 g_system.draw_offset_y + 600, kit::GetColor(255, 255, 255), 1);
    for (int i = 0; i < 20; ++i) {
      kit::ProcessMessage();
      kit::ScreenFlip();
    }
    ASSERT_TRUE(kit::read_presented_pixels(&pixels, &width, &height));
  }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] | 0xFF000000; }
  kit::WindowFacts facts() const {
    kit::WindowFacts window;
    kit::window_facts(&window);
    return window;
  }

  test_support::PrivateTextStore store_;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

TEST_F(XvfbScreenModeTest, ModesOnTheRealWindow) {
  // Borderless over the desktop: 32-row bars above and below, the picture
  // scaled by 1.6 between them.
  ASSERT_EQ(set_screen_mode(2), 0);
  present_game_picture();
  kit::WindowFacts window = facts();
  EXPECT_FALSE(window.bordered);
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  EXPECT_EQ(at(640, 10), BLACK);
  EXPECT_EQ(at(640, 28), BLACK);
  EXPECT_EQ(at(640, 36), WHITE);
  EXPECT_EQ(at(10, 512), WHITE);
  EXPECT_EQ(at(640, 988), WHITE);
  EXPECT_EQ(at(640, 996), BLACK);

  // Back to a captioned window of the game's size.
  ASSERT_EQ(set_screen_mode(0), 0);
  present_game_picture();
  window = facts();
  EXPECT_TRUE(window.bordered);
  EXPECT_FALSE(window.full_screen);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600 + kit::menu_strip_height());  // the window menu's strip above the picture

  // Xvfb lists no 800 x 600 mode: full screen falls back to the window.
  testing::internal::CaptureStderr();
  EXPECT_EQ(set_screen_mode(1), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("800x600"), std::string::npos);
  EXPECT_EQ(g_words.ScreenMode, 0);
  EXPECT_FALSE(facts().full_screen);

  // A fixed full-screen size the display has: the picture unscaled, centred.
  g_config.fixed_fullscreen_width = 1280;
  g_config.fixed_fullscreen_height = 1024;
  ASSERT_EQ(set_screen_mode(1), 0);
  present_game_picture();
  EXPECT_TRUE(facts().full_screen);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  EXPECT_EQ(at(239, 300), BLACK);
  EXPECT_EQ(at(240, 212), WHITE);
  EXPECT_EQ(at(1039, 811), WHITE);
  EXPECT_EQ(at(1040, 812), BLACK);

  ASSERT_EQ(set_screen_mode(0), 0);
  present_game_picture();
  EXPECT_FALSE(facts().full_screen);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600 + kit::menu_strip_height());  // the window menu's strip above the picture
}

}  // namespace

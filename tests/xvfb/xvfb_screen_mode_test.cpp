// Screen modes on a real display: an 800 x 600 game in a real SDL window on
// a 1280 x 1024 screen (CI runs these under Xvfb), framed by a window
// manager as on a player's desktop. Without a display the tests skip, unless
// EMAKI_REQUIRE_DISPLAY=1 makes a missing display fail.
#include "xvfb/x_session.h"
// SDL after Xlib's header, which the session header tidies up after.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/sdl_window.h"
#include "kit/window_menu.h"
#include "screens/screen_mode.h"
#include "screens/system_menus.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

using x_session::WindowPlace;

constexpr uint32_t BLACK = 0xFF000000;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr const char* WINDOW_TITLE = "Emaki screen modes";

class XvfbScreenModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    const char* headless = std::getenv("EMAKI_HEADLESS");
    const bool no_display = (headless && std::strcmp(headless, "1") == 0) || !std::getenv("DISPLAY");
    if (no_display) {
      if (x_session::display_required()) FAIL() << "a display is required (EMAKI_REQUIRE_DISPLAY=1)";
      GTEST_SKIP() << "no display";
    }
    display_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(display_, nullptr);
    window_manager_ = std::make_unique<x_session::WindowManager>(DisplayString(display_.get()));
    ASSERT_TRUE(window_manager_->running()) << "the window manager did not start";
    kit::set_headless(false);
    kit::SetMainWindowText(WINDOW_TITLE);
    g_system.game_width = g_system.screen_width = 800;
    g_system.game_height = g_system.screen_height = 600;
    g_strings.registry_key = "EmakiTest";
    g_strings.registry_section = "Game";
    kit::SetGraphMode(800, 600, 32, 60);
    build_window_menu(1);  // as the entry does before the kit starts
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
    window_manager_.reset();
  }

  // The window's place once the window manager has done with it: frames
  // are presented until the place stays the same for a quarter second.
  WindowPlace settled_place() {
    const std::optional<Window> window = x_session::find_window(display_.get(), DefaultRootWindow(display_.get()),
                                                                WINDOW_TITLE);
    if (!window) {
      ADD_FAILURE() << "no window titled " << WINDOW_TITLE;
      return {};
    }
    std::optional<WindowPlace> place;
    int unchanged = 0;
    for (int frame = 0; frame < 200 && unchanged < 15; ++frame) {
      kit::ProcessMessage();
      kit::ScreenFlip();
      const std::optional<WindowPlace> now = x_session::window_place(display_.get(), *window);
      unchanged = now && now == place ? unchanged + 1 : 0;
      place = now;
    }
    EXPECT_TRUE(place);
    return place.value_or(WindowPlace{});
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

  std::unique_ptr<Display, int (*)(Display*)> display_{nullptr, XCloseDisplay};
  std::unique_ptr<x_session::WindowManager> window_manager_;
  test_support::PrivateTextStore store_;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

TEST_F(XvfbScreenModeTest, ModesOnTheRealWindow) {
  // Borderless over the desktop: 32-row bars above and below, the picture
  // scaled by 1.6 between them.
  ASSERT_TRUE(set_screen_mode(2));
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
  ASSERT_TRUE(set_screen_mode(0));
  present_game_picture();
  window = facts();
  EXPECT_TRUE(window.bordered);
  EXPECT_FALSE(window.full_screen);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600 + kit::menu_strip_height());  // the window menu's strip above the picture

  // Xvfb lists no 800 x 600 mode: full screen falls back to the window.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(set_screen_mode(1));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("800x600"), std::string::npos);
  EXPECT_EQ(g_words.ScreenMode, 0);
  EXPECT_FALSE(facts().full_screen);

  // A fixed full-screen size the display has: the picture unscaled, centred.
  g_config.fixed_fullscreen_width = 1280;
  g_config.fixed_fullscreen_height = 1024;
  ASSERT_TRUE(set_screen_mode(1));
  present_game_picture();
  EXPECT_TRUE(facts().full_screen);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  EXPECT_EQ(at(239, 300), BLACK);
  EXPECT_EQ(at(240, 212), WHITE);
  EXPECT_EQ(at(1039, 811), WHITE);
  EXPECT_EQ(at(1040, 812), BLACK);

  ASSERT_TRUE(set_screen_mode(0));
  present_game_picture();
  EXPECT_FALSE(facts().full_screen);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600 + kit::menu_strip_height());  // the window menu's strip above the picture
}

// The window manager places the window when it opens. The borderless and
// the full-screen modes cover the desktop from its origin with no frame (so
// the menu bar along the top edge is whole); back in window mode the window
// is where it was, its frame on the desktop, and stays there when its size
// changes afterwards.
TEST_F(XvfbScreenModeTest, CoveringModesCoverTheDesktopAndTheWindowComesBackWhereItWas) {
  const WindowPlace opened = settled_place();
  ASSERT_GE(opened.frame_x, 0);
  ASSERT_GE(opened.frame_y, 0);
  ASSERT_GT(opened.client_y, opened.frame_y) << "the window manager gave the window no title bar";
  g_config.fixed_fullscreen_width = 1280;
  g_config.fixed_fullscreen_height = 1024;
  for (int mode : {2, 1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ASSERT_TRUE(set_screen_mode(mode));
    EXPECT_EQ(settled_place(), (WindowPlace{0, 0, 1280, 1024, 0, 0}));
    ASSERT_TRUE(set_screen_mode(0));
    const WindowPlace back = settled_place();
    EXPECT_EQ(back.client_x, opened.client_x);
    EXPECT_EQ(back.client_y, opened.client_y);
    EXPECT_EQ(back.frame_y, opened.frame_y);
  }
  // The window's size changes ("標準サイズ" and the like) keep its corner.
  kit::SetWindowSizeExtendRate(0.5, -1.0);
  const WindowPlace smaller = settled_place();
  EXPECT_EQ(smaller.client_width, 400);
  EXPECT_EQ(smaller.frame_x, opened.frame_x);
  EXPECT_EQ(smaller.frame_y, opened.frame_y);
}

}  // namespace

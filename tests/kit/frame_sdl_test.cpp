#include <gtest/gtest.h>

#include <SDL.h>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "support/scoped_env.h"

namespace {

using namespace kit;

// The real window path on SDL's display-less "dummy" video driver: events
// pushed into SDL's queue must reach the kit's input state as injected ones do.
class KitSdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frame_state();
    set_headless(false);
    SetGraphMode(320, 240, 32, 60);
    SetMainWindowText("\x83\x65\x83\x58\x83\x67");  // テスト
    if (DxLib_Init() != 0 || is_headless()) GTEST_SKIP() << "SDL video does not start here";
  }
  void TearDown() override {
    DxLib_End();
    set_headless(true);
    reset_frame_state();
  }

  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

  test_support::ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};
};

TEST_F(KitSdlWindow, PresentsAndTurnsEventsIntoInput) {
  EXPECT_EQ(ScreenFlip(), 0);
  EXPECT_GT(GetRefreshRate(), 0);

  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 100;
  down.button.y = 50;
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  push(down);
  push(up);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  push(key);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  push(wheel);

  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/games/テスト.txt");
  push(drop);

  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_LEFT);
  EXPECT_EQ(GetMouseInput(), 0);
  int x = 0, y = 0;
  GetMousePoint(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(CheckHitKey(KEY_A), 1);
  EXPECT_EQ(GetMouseWheelRotVol(), 2);
  char path[1024];
  ASSERT_EQ(GetDragFilePath(path), 0);
  EXPECT_STREQ(path, "/games/\x83\x65\x83\x58\x83\x67.txt");

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_EQ(ProcessMessage(), -1);
}

// The window menu's strip sits above the game picture: presses on it choose
// items and never reach the game, which is shown and pointed at below it.
TEST_F(KitSdlWindow, TheMenuStripKeepsItsPresses) {
  AddMenuItem_Name(nullptr, "Save");
  EXPECT_EQ(ScreenFlip(), 0);  // the window grows by the strip
  auto press = [](int x, int y) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = x;
    down.button.y = y;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    push(down);
    push(up);
  };
  press(4, 4);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(GetMouseInput(), 0);
  EXPECT_EQ(CheckMenuItemSelect_Name("Save"), 1);

  press(100, MENU_STRIP_HEIGHT + 50);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_LEFT);
  int x = 0, y = 0;
  GetMousePoint(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(CheckMenuItemSelect_Name("Save"), 0);
  DeleteMenuItemAll();
}

}  // namespace

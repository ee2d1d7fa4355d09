/*
 * Drives the headless kit through its injection hooks and checks what the game-facing calls report
 * for mouse, wheel, keys, dropped files, focus, closing, the virtual clock and window scale, plus
 * the scancode table and letterbox math. The fixture turns headless mode on, clears frame state
 * and starts the kit at 800x600, then ends the kit and clears the state again. Latched events are
 * used up by reading: a click, a wheel total or a short key press shows up on the first read only.
 */
#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include <array>
#include <climits>
#include <utility>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/key_codes.h"
#include "kit/letterbox.h"
#include "kit/picture.h"

namespace {

using namespace kit;

class KitHeadless : public ::testing::Test {
 protected:
  // Headless mode is chosen before the reset, which keeps it, and the mode is set before
  // DxLib_Init so the back buffer starts at 800x600.
  void SetUp() override {
    set_headless(true);
    reset_frame_state();
    SetGraphMode(800, 600, 32, 60);
    ASSERT_EQ(DxLib_Init(), 0);
  }
  void TearDown() override {
    DxLib_End();
    reset_frame_state();
  }

  // Every call is a fresh read, which is how the tests see a short press cleared after one read.
  static std::array<char, 256> key_table() {
    std::array<char, 256> table{};
    GetHitKeyStateAll(table.data());
    return table;
  }
};

TEST_F(KitHeadless, StartSizesTheBackBufferAndOpensNoWindow) {
  EXPECT_EQ(back_buffer().width, 800);
  EXPECT_EQ(back_buffer().height, 600);
  EXPECT_EQ(ProcessMessage(), 0);
  int width = 0, height = 0;
  GetDesktopSize(&width, &height);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_EQ(GetWorkAreaHeight(), 1040);
  EXPECT_EQ(GetRefreshRate(), 60);
  EXPECT_EQ(WaitKey(), 0);  // never waits for a person
}

TEST_F(KitHeadless, GraphModeRefusesSizesNoBackBufferCanHold) {
  // Empty, negative, oversized and INT_MAX sizes each return -1 and leave the 800x600 buffer as it
  // was.
  for (auto [width, height] : {std::pair{0, 600}, {800, -1}, {16384, 16384}, {INT_MAX, 1}}) {
    EXPECT_EQ(SetGraphMode(width, height, 32, 60), -1) << width << "x" << height;
  }
  EXPECT_EQ(back_buffer().width, 800);
  EXPECT_EQ(back_buffer().height, 600);
  EXPECT_EQ(SetGraphMode(1024, 768, 32, 60), 0);
  EXPECT_EQ(back_buffer().width, 1024);
}

TEST_F(KitHeadless, ShortPressesAreSeenOnceAndHeldButtonsStay) {
  inject_click(MOUSE_INPUT_LEFT);
  EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_LEFT);
  EXPECT_EQ(GetMouseInput(), 0);

  inject_mouse_button(MOUSE_INPUT_RIGHT, true);
  EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_RIGHT);
  EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_RIGHT);
  // The middle click is latched, but the right button is released before the read, so only MIDDLE
  // is reported.
  inject_click(MOUSE_INPUT_MIDDLE);
  inject_mouse_button(MOUSE_INPUT_RIGHT, false);
  EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_MIDDLE);
  EXPECT_EQ(GetMouseInput(), 0);

  inject_mouse_move(123, -4);
  int x = 0, y = 0;
  GetMousePoint(&x, &y);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, -4);
}

TEST_F(KitHeadless, WheelNotchesAccumulateUntilRead) {
  // 1 plus 2 notches read as 3, and that read zeroes the count.
  inject_wheel(1);
  inject_wheel(2);
  EXPECT_EQ(GetMouseWheelRotVol(), 3);
  EXPECT_EQ(GetMouseWheelRotVol(), 0);
  inject_wheel(-1);
  inject_wheel(-1);
  EXPECT_EQ(GetMouseWheelRotVol(), -2);
}

TEST_F(KitHeadless, KeysLandUnderTheKitCodes) {
  // The table is indexed by kit code: KEY_LSHIFT lands at 42 and, later, KEY_RETURN at 28.
  inject_key(KEY_LSHIFT, true);
  EXPECT_EQ(CheckHitKey(KEY_LSHIFT), 1);
  auto table = key_table();
  EXPECT_EQ(table[42], 1);
  EXPECT_EQ(key_table()[42], 1);  // held keys stay in the table
  inject_key(KEY_LSHIFT, false);
  EXPECT_EQ(key_table()[42], 0);

  // A press released before the next read is still seen once.
  inject_key(KEY_RETURN, true);
  inject_key(KEY_RETURN, false);
  EXPECT_EQ(key_table()[28], 1);
  EXPECT_EQ(key_table()[28], 0);

  // Codes outside the 256-entry table, 300 and -1, are dropped, so 300 reads as 0.
  inject_key(300, true);  // out of range: ignored
  inject_key(-1, true);
  EXPECT_EQ(CheckHitKey(300), 0);
}

TEST_F(KitHeadless, DroppedFilesAreHandedOverNewestFirst) {
  // Names come back newest first and byte for byte.
  inject_dropped_file("a.txt");
  inject_dropped_file("b\\\x83\x65.txt");
  inject_dropped_file("c.txt");
  EXPECT_EQ(GetDragFileNum(), 3);
  char path[1024];
  ASSERT_EQ(GetDragFilePath(path), 0);
  EXPECT_STREQ(path, "c.txt");
  ASSERT_EQ(GetDragFilePath(path), 0);
  EXPECT_STREQ(path, "b\\\x83\x65.txt");
  EXPECT_EQ(GetDragFileNum(), 1);
  DragFileInfoClear();
  EXPECT_EQ(GetDragFileNum(), 0);
  EXPECT_EQ(GetDragFilePath(path), -1);

  // A 1024-byte name leaves no room for the terminator in the 1024-byte buffer: the read fails and
  // nothing stays counted.
  inject_dropped_file(std::string(1024, 'x'));  // too long for the buffer: not handed over
  EXPECT_EQ(GetDragFilePath(path), -1);
  EXPECT_EQ(GetDragFileNum(), 0);

  SetDragFileValidFlag(0);
  inject_dropped_file("ignored.txt");
  EXPECT_EQ(GetDragFileNum(), 0);
}

TEST_F(KitHeadless, FocusAndClose) {
  EXPECT_EQ(GetActiveFlag(), 1);
  inject_active(false);
  EXPECT_EQ(GetActiveFlag(), 0);
  inject_active(true);
  EXPECT_EQ(ProcessMessage(), 0);
  // Once closed, ProcessMessage keeps returning -1 on every later call.
  inject_window_close();
  EXPECT_EQ(ProcessMessage(), -1);
  EXPECT_EQ(ProcessMessage(), -1);
}

// One 60 Hz refresh a flip, in whole milliseconds: 50 ms every 3 frames.
TEST_F(KitHeadless, VirtualClockAdvancesOnlyPerFlip) {
  // Reads never advance the clock. After n flips it shows 100 plus n times 1000/60, rounded up:
  // two flips give 33.3, so 134.
  set_virtual_clock(100);
  EXPECT_EQ(GetNowCount(), 100);
  EXPECT_EQ(GetNowCount(), 100);
  std::vector<int> after_flips;
  for (int flip = 0; flip < 6; ++flip) {
    EXPECT_EQ(ScreenFlip(), 0);
    after_flips.push_back(GetNowCount());
  }
  EXPECT_EQ(after_flips, (std::vector<int>{117, 134, 150, 167, 184, 200}));
}

TEST_F(KitHeadless, ResetPutsEverythingBack) {
  inject_click(MOUSE_INPUT_LEFT);
  inject_key(KEY_SPACE, true);
  inject_wheel(5);
  inject_window_close();
  set_virtual_clock(50);
  SetWindowSizeExtendRate(0.5, -1.0);
  reset_frame_state();
  EXPECT_EQ(GetMouseInput(), 0);
  EXPECT_EQ(CheckHitKey(KEY_SPACE), 0);
  EXPECT_EQ(GetMouseWheelRotVol(), 0);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(virtual_clock(), 0);
  double x = 0, y = 0;
  GetWindowSizeExtendRate(&x, &y);
  EXPECT_EQ(x, 1.0);
  EXPECT_TRUE(is_headless());  // the headless choice survives a reset
}

TEST_F(KitHeadless, ExtendRateIsWhatWasSet) {
  double x = 0, y = 0;
  GetWindowSizeExtendRate(&x, &y);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 1.0);
  // A negative y takes the x rate; a zero x is refused.
  EXPECT_EQ(SetWindowSizeExtendRate(0.875, -1.0), 0);
  GetWindowSizeExtendRate(&x, &y);
  EXPECT_EQ(x, 0.875);
  EXPECT_EQ(y, 0.875);
  EXPECT_EQ(SetWindowSizeExtendRate(0.0, 1.0), -1);
}

TEST(KitKeyCodes, ScancodesMapToThePcNumbering) {
  struct Case {
    SDL_Scancode scancode;
    int key_code;
  };
  // Keypad Enter and right Control get their own codes; keys with no kit code, such as media keys,
  // and values outside the scancode range give 0.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, KEY_ESCAPE}, {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_A, 30},              {SDL_SCANCODE_Z, 44},          {SDL_SCANCODE_W, KEY_W},
      {SDL_SCANCODE_L, KEY_L},           {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_LCTRL, 29},          {SDL_SCANCODE_RCTRL, 157},     {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_UP, 200},            {SDL_SCANCODE_DOWN, 208},      {SDL_SCANCODE_PAGEUP, 201},
      {SDL_SCANCODE_PAGEDOWN, 209},      {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_UNKNOWN, 0},         {SDL_SCANCODE_AUDIOPLAY, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(key_code_from_scancode(c.scancode), c.key_code) << c.scancode;
  EXPECT_EQ(key_code_from_scancode(-1), 0);
  EXPECT_EQ(key_code_from_scancode(100000), 0);
}

TEST(KitLetterbox, FitsKeepingAspectAndMapsBack) {
  struct Case {
    int window_w, window_h;
    PictureRect expected;
    int window_x, window_y;  // a point in the window
    int picture_x, picture_y;  // where it lands on the picture
  };
  // The scale is the smaller window-to-picture ratio, and the spare space is split evenly. At
  // 1600x600 the scale is 1 with 400 on each side, so x 500 maps to 100. At 800x900 there are 150
  // rows above, so y 100 maps to -50, unclamped. At 1200x900 the scale is 1.5, and (600, 450) maps
  // to (400, 300). At 400x300 it is 0.5, and 399 maps to 798.
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}, 10, 20, 10, 20},
      {1600, 600, {400, 0, 800, 600}, 500, 300, 100, 300},
      {800, 900, {0, 150, 800, 600}, 0, 100, 0, -50},
      {1200, 900, {0, 0, 1200, 900}, 600, 450, 400, 300},
      {400, 300, {0, 0, 400, 300}, 399, 299, 798, 598},
  };
  for (const Case& c : cases) {
    PictureRect rect = letterbox_rect(c.window_w, c.window_h, 800, 600);
    EXPECT_EQ(rect.x, c.expected.x) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
    int x = 0, y = 0;
    window_to_picture(rect, 800, 600, c.window_x, c.window_y, &x, &y);
    EXPECT_EQ(x, c.picture_x);
    EXPECT_EQ(y, c.picture_y);
  }
  PictureRect empty = letterbox_rect(0, 600, 800, 600);
  EXPECT_EQ(empty.width, 0);
}

}  // namespace

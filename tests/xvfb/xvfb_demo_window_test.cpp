// The real program on the demo in a real window (CI runs this under Xvfb):
// started as a player starts it, it shows the title menu, and a screenshot
// of its window, taken from the X server, finds the window-menu strip along
// the top and the menu's first and last items where the game puts them.
// Without a display the test skips, unless EMAKI_REQUIRE_DISPLAY=1 makes a
// missing display fail.
#include "xvfb/x_session.h"
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "authoring/archive_packer.h"
#include "kit/window_menu.h"
#include "support/demo_game.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

namespace fs = std::filesystem;

// The demo's layout (demo/game.cfg): its window title, and the title
// menu's eleven 500 x 40 buttons from (390, 98), 52 pixels apart, framed in
// this colour.
constexpr const char* WINDOW_TITLE = "Emaki demo";
constexpr int MENU_LEFT = 390;
constexpr int FIRST_ITEM_TOP = 98;
constexpr int LAST_ITEM_TOP = FIRST_ITEM_TOP + 10 * 52;
constexpr uint32_t ITEM_FRAME = 0x96AAE6;
constexpr uint32_t STRIP = 0xE8E8E8;  // the kit's window-menu strip

// This process's environment for the program: the display, private
// settings and lock folders.
test_support::EnvironmentChanges program_environment(const std::string& display, const std::string& private_folder) {
  test_support::EnvironmentChanges changes;
  changes.remove = {"EMAKI_HEADLESS", "XDG_CACHE_HOME"};
  changes.set.push_back("DISPLAY=" + display);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
    changes.set.push_back(std::string(name) + "=" + private_folder);
  return changes;
}

// A virtual display of its own, wider and taller than the game: a game as
// wide or as tall as the desktop would play borderless over it, and the
// window (with its menu strip) is what the test looks at. The server picks
// a free display number and writes it to the pipe.
class OwnDisplay {
 public:
  OwnDisplay() {
    int ends[2];
    if (pipe(ends) != 0) return;
    server_ = std::make_unique<x_session::ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                 "1600x1200x24", "-nolisten", "tcp"},
        test_support::EnvironmentChanges{});
    close(ends[1]);
    std::string number;
    char c = 0;
    while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    close(ends[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  const std::string& name() const { return name_; }  // empty when the server did not start

 private:
  std::unique_ptr<x_session::ChildProcess> server_;
  std::string name_;
};

// An X screenshot of the window's inside: 0xRRGGBB per pixel.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::optional<Screenshot> take_screenshot(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Screenshot shot{attributes.width, attributes.height, {}};
  shot.pixels.reserve(static_cast<size_t>(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return shot;
}

// Polls until the condition holds on a fresh screenshot or time runs out.
std::optional<Screenshot> wait_for_screen(Display* display, Window window,
                                          const std::function<bool(const Screenshot&)>& ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    std::optional<Screenshot> shot = take_screenshot(display, window);
    if (shot && ready(*shot)) return shot;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return std::nullopt;
}

// White pixels (the item's caption) inside an item's button.
int caption_pixels(const Screenshot& shot, int strip, int top) {
  int count = 0;
  for (int y = top; y < top + 40; ++y) {
    for (int x = MENU_LEFT; x < MENU_LEFT + 500; ++x) count += shot.at(x, strip + y) == 0xFFFFFF;
  }
  return count;
}

TEST(XvfbDemoWindow, TheTitleMenuAndTheWindowMenuStripAreWhereTheGamePutsThem) {
  const char* headless = std::getenv("EMAKI_HEADLESS");
  if ((headless && std::strcmp(headless, "1") == 0) || !std::getenv("DISPLAY")) {
    if (x_session::display_required()) FAIL() << "a display is required (EMAKI_REQUIRE_DISPLAY=1)";
    GTEST_SKIP() << "no display";
  }
  const test_support::DemoGameCopy game;
  test_support::TempFolder private_folder;
  // The opening plays in real time and waits for clicks; a patch archive's
  // "_start" goes straight to the title, as the game's own menu would.
  test_support::pack_archive(game.path(), "kr_apnd1.kru", authoring::PackKind::Patch,
                             {test_support::script_entry("_START", "@JMP stitle\n")});

  const OwnDisplay own_display;
  ASSERT_FALSE(own_display.name().empty()) << "cannot start Xvfb";
  const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(own_display.name().c_str()), XCloseDisplay);
  Display* display = connection.get();
  ASSERT_NE(display, nullptr) << "cannot open the display " << own_display.name();
  const x_session::WindowManager window_manager(own_display.name());
  ASSERT_TRUE(window_manager.running()) << "the window manager did not start";
  x_session::ChildProcess program({EMAKI_ENGINE_PATH, game.path()},
                         program_environment(own_display.name(), private_folder.path()));
  ASSERT_TRUE(program.started());

  std::optional<Window> window;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!window && program.still_running() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    window = x_session::find_window(display, DefaultRootWindow(display), WINDOW_TITLE);
  }
  ASSERT_TRUE(window) << "no window titled " << WINDOW_TITLE;

  const int strip = kit::MENU_STRIP_HEIGHT;
  const std::optional<Screenshot> shot = wait_for_screen(display, *window, [strip](const Screenshot& s) {
    return s.width >= 1280 && s.height >= 720 + strip && s.at(MENU_LEFT + 1, strip + LAST_ITEM_TOP + 1) == ITEM_FRAME;
  });
  ASSERT_TRUE(shot) << "the title menu never showed";
  EXPECT_EQ(shot->width, 1280);
  EXPECT_EQ(shot->height, 720 + strip);
  // The strip along the top, above the game picture, at both ends.
  EXPECT_EQ(shot->at(1, 2), STRIP);
  EXPECT_EQ(shot->at(1278, 2), STRIP);
  // The first and the last item, framed and captioned, inside the picture.
  for (int top : {FIRST_ITEM_TOP, LAST_ITEM_TOP}) {
    SCOPED_TRACE("the item at y " + std::to_string(top));
    EXPECT_EQ(shot->at(MENU_LEFT + 1, strip + top + 1), ITEM_FRAME);
    EXPECT_EQ(shot->at(MENU_LEFT + 498, strip + top + 38), ITEM_FRAME);
    EXPECT_GT(caption_pixels(*shot, strip, top), 40);
  }
}

}  // namespace

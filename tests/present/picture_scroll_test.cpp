// The picture scroll: its frames, where the picture starts and what stays on
// screen as the background.
#include "present/picture_scroll.h"

#include <gtest/gtest.h>

#include "kit/frame.h"
#include "kit/headless.h"
#include "present/background.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "shell/game_frame.h"

namespace {

constexpr uint32_t TOP_LEFT = 0xFF102030u;
constexpr uint32_t TOP_RIGHT = 0xFF405060u;
constexpr uint32_t BOTTOM_LEFT = 0xFF708090u;
constexpr uint32_t GREY = 0xFF808080u;

struct FrameWatch {
  int frames = 0;
  uint32_t first_frame_probe = 0;  // the probe's pixel on the first scrolled frame
  int probe_x = 0;
  int probe_y = 0;
};
FrameWatch watch;

// The scroll updates the sound once a frame, before drawing it: the back
// buffer then holds the frame before.
void count_frame() {
  if (++watch.frames == 2) watch.first_frame_probe = test_pictures::screen_rgb(watch.probe_x, watch.probe_y);
}

class PictureScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_pictures::start(800, 600);
    kit::set_headless(true);
    test_pictures::add("BIG", 1600, 1200, GREY,
                       {{0, 0, TOP_LEFT}, {1599, 0, TOP_RIGHT}, {0, 1199, BOTTOM_LEFT}});
    watch = FrameWatch{};
    g_frame_hooks.sound_frame_update = count_frame;
    set_error_capture([this](int, const std::string& message) { errors.push_back(message); });
  }
  void TearDown() override {
    set_error_capture(nullptr);
    test_pictures::finish();
  }

  std::vector<std::string> errors;
};

TEST_F(PictureScrollTest, EachDirectionRunsItsLengthAndLeavesItsEnd) {
  struct Case {
    int direction;
    int frames;
    int first_x, first_y;  // a corner of the picture on the first frame
    uint32_t first;
    int end_x, end_y;  // and on the background afterwards
    uint32_t end;
  };
  const Case cases[] = {
      {0, 150, 0, 599, BOTTOM_LEFT, 0, 0, TOP_LEFT},  // the bottom first, the top stays
      {1, 200, 799, 0, TOP_RIGHT, 0, 0, TOP_LEFT},
      {2, 150, 0, 0, TOP_LEFT, 0, 599, BOTTOM_LEFT},
      {3, 200, 0, 0, TOP_LEFT, 799, 0, TOP_RIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction);
    watch = FrameWatch{0, 0, c.first_x, c.first_y};
    scroll_picture("big", c.direction, 2);
    EXPECT_EQ(watch.frames, c.frames);
    EXPECT_EQ(watch.first_frame_probe, c.first & 0xFFFFFF);
    compose_frame();
    EXPECT_EQ(test_pictures::screen_rgb(c.end_x, c.end_y), c.end & 0xFFFFFF);

    // The end stands under its own name, from which a load and the scene
    // image of a save's thumbnail build it again.
    const std::string end_name = g_strings.background_name;
    EXPECT_EQ(end_name, "BIG>" + std::to_string(c.direction));
    load_background("S000", -1);
    load_background(end_name, -1);
    compose_frame();
    EXPECT_EQ(test_pictures::screen_rgb(c.end_x, c.end_y), c.end & 0xFFFFFF);
    const int scene = kit::MakeARGB8ColorSoftImage(800, 600);
    ASSERT_TRUE(compose_background_into(scene, end_name));
    const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(scene));
    EXPECT_EQ(pixels[c.end_y * 800 + c.end_x], c.end);
    kit::DeleteSoftImage(scene);
  }
}

TEST_F(PictureScrollTest, AHeldButtonOrAClosedWindowEndsItBeforeTheFirstFrame) {
  kit::inject_mouse_button(kit::MOUSE_INPUT_LEFT, true);
  scroll_picture("BIG", 0, 2);
  EXPECT_EQ(watch.frames, 0);
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), TOP_LEFT & 0xFFFFFF);

  kit::inject_mouse_button(kit::MOUSE_INPUT_LEFT, false);
  kit::inject_window_close();
  scroll_picture("BIG", 2, 0);
  EXPECT_EQ(watch.frames, 1);  // the window's close is seen in the first frame
}

TEST_F(PictureScrollTest, SpeedsAboveFiveCountAsFive) {
  scroll_picture("BIG", 0, 9);
  EXPECT_EQ(watch.frames, 19);  // 600 pixels, 32 a frame
}

TEST_F(PictureScrollTest, BadDirectionsAndMissingPicturesDoNothing) {
  load_background("SF00", -1);
  scroll_picture("BIG", 4, 2);
  scroll_picture("NONE", 0, 2);
  EXPECT_EQ(watch.frames, 0);
  EXPECT_EQ(errors.size(), 2u);  // the direction and the missing picture
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(400, 300), 0xF00000u);
}

TEST_F(PictureScrollTest, TheEndEndsAZoomAndHidesACompositesParts) {
  test_pictures::add("BASE", 800, 600, 0xFF0000FFu);
  test_pictures::add("PART", 20, 20, 0xFF00FF00u);
  expand_sprite_set({"#RULE_BG2", "#ROOM", "BASE", "PART,100,100"}, 1);
  GameState()[16] = 60;
  set_background_zoom(2000, 0, 400, 300);
  load_background("#ROOM", -1);
  ASSERT_EQ(GameState()[150], 2);
  scroll_picture("BIG", 0, 5);
  EXPECT_EQ(GameState()[150], 0);
  EXPECT_EQ(g_strings.background_name, "BIG>0");
  compose_frame();
  EXPECT_EQ(test_pictures::screen_rgb(0, 0), TOP_LEFT & 0xFFFFFF);
  EXPECT_EQ(test_pictures::screen_rgb(105, 105), GREY & 0xFFFFFF);

  // The next background frees the scroll's picture and shows itself.
  load_background("#ROOM", -1);
  compose_frame();
  EXPECT_EQ(g_background.scroll_image, -1);
  EXPECT_EQ(test_pictures::screen_rgb(105, 105), 0x00FF00u);
}

}  // namespace

// The message window: styles and the words they set, the tint, the
// nine-patch frame, the fades and their alphas.
#include <tuple>

#include <gtest/gtest.h>

#include "kit/picture.h"
#include "present/glyph_atlas.h"
#include "present/graph_restore.h"
#include "present/message_window.h"
#include "present/text_engine.h"
#include "present/soft_image_helpers.h"
#include "present_test_pictures.h"
#include "script/banks.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

using test_pictures::image_argb;
using test_pictures::screen_rgb;

// Each config field is given a distinct value so the words a style writes can be traced back to
// their source. The normal text area is (20, 30), 300 x 100, 9 x 2 at pitch 32 x 44. The
// full-screen area is (40, 50), 700 x 500, 20 x 10 at pitch 30 x 40.
class MessageWindowTest : public test_pictures::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    GameConfig& c = g_config;
    c.window_x = 10;
    c.window_y = 400;
    c.window_height = 120;
    c.text_area_x = 20;
    c.text_area_y = 30;
    c.text_area_width = 300;
    c.text_area_height = 100;
    c.text_columns = 9;
    c.text_lines = 2;
    c.text_pitch_x = 32;
    c.text_pitch_y = 44;
    c.name_plate_x = 5;
    c.name_plate_y = -40;
    c.full_text_area_x = 40;
    c.full_text_area_y = 50;
    c.full_text_area_width = 700;
    c.full_text_area_height = 500;
    c.full_text_columns = 20;
    c.full_text_lines = 10;
    c.full_text_pitch_x = 30;
    c.full_text_pitch_y = 40;
    // Word 16 is the refresh rate used by the fade tests; at 60, a 1000 ms fade runs 16 frames and
    // a 500 ms one 8.
    GameState()[16] = 60;
  }

  static void set_style(int style) { set_window_style(style); }

  // Frames of the window block until the fade ends; at most 100.
  static int frames_until_fade_ends() {
    int frames = 0;
    // The 100-frame cap keeps a fade that never reaches zero from hanging the test; a result of
    // 100 then fails the frame count checks.
    while (g_window_fade.frames_left != 0 && frames < 100) {
      draw_message_window();
      ++frames;
    }
    return frames;
  }
};

// Words 184 to 195 hold, in order, window x and y, text area x, y, width and height, columns,
// lines, pitch x and y, and name plate x and y.
TEST_F(MessageWindowTest, EachStyleSetsItsWords) {
  test_pictures::add("sys_tw", 100, 50);
  test_pictures::add("ALT", 60, 70);
  auto& s = GameState();
  s[803] = -1;
  set_style(0);
  EXPECT_EQ((std::vector<int>{s[184], s[185], s[186], s[187], s[188], s[189], s[190], s[191], s[192], s[193], s[194],
                              s[195]}),
            (std::vector<int>{10, 400, 20, 30, 300, 100, 9, 2, 32, 44, 5, -40}));
  EXPECT_EQ(g_message_window.pitch_x, 32);
  // A "sys_tw" picture sets the window height, 50 here, in place of the configured 120.
  EXPECT_EQ(message_window_height(), 50);
  EXPECT_NE(g_message_window.window_graph, -1);
  int width = 0;
  int height = 0;
  // The text image is sized to the style's text area, 300 x 100.
  kit::GetSoftImageSize(g_window_pictures.text.image, &width, &height);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 100);

  // The full-screen style puts the window at (0, 0) and copies the full-screen grid.
  set_style(1);
  EXPECT_EQ((std::vector<int>{s[184], s[185], s[186], s[187], s[188], s[189], s[190], s[191], s[192], s[193], s[194],
                              s[195]}),
            (std::vector<int>{0, 0, 40, 50, 700, 500, 20, 10, 30, 40, 5, -40}));
  EXPECT_EQ(g_message_window.pitch_x, 30);
  EXPECT_EQ(message_window_height(), 50);

  // The alternate window keeps the words its command set, but the pitch.
  g_strings.alternate_window_picture_name = "ALT";
  // Style 2 keeps word 184 at 0, left by style 1, but restores the normal pitch 32 x 44, and takes
  // its height of 70 from the "ALT" picture.
  set_style(2);
  EXPECT_EQ(s[184], 0);
  EXPECT_EQ(s[192], 32);
  EXPECT_EQ(s[193], 44);
  EXPECT_EQ(message_window_height(), 70);
  EXPECT_EQ(g_window_pictures.alternate_window.width, 60);

  // Without "sys_tw" the configured height places the face.
  test_pictures::registry().erase("sys_tw");
  // Without "sys_tw", the height falls back to the configured 120 and no window graph is made.
  set_style(0);
  EXPECT_EQ(message_window_height(), 120);
  EXPECT_EQ(g_message_window.window_graph, -1);
}

// With derivation on, columns are width / pitch - 1 = 330 / 32 - 1 = 9, and lines are (height -
// 10) / pitch = 90 / 44 = 2. At full-screen pitch x 0, the 20 columns stay as they were instead of
// being divided by zero, while lines become 490 / 40 = 12.
TEST_F(MessageWindowTest, DerivedGridsLeaveAnEntryWithoutPitch) {
  g_config.derive_text_grid = 1;
  g_config.text_area_width = 330;
  g_config.full_text_pitch_x = 0;
  GameState()[803] = -1;
  set_style(0);
  EXPECT_EQ(GameState()[190], 330 / 32 - 1);
  EXPECT_EQ(GameState()[191], (100 - 10) / 44);
  EXPECT_EQ(g_config.full_text_columns, 20);
  EXPECT_EQ(g_config.full_text_lines, (500 - 10) / 40);
}

// The white 0x80FFFFFF pixel shows the tint's byte order: word 46 gives blue 0x0A, word 47 green
// 0x14 and word 48 red 0x1E, while the alpha of 0x80 is kept.
TEST_F(MessageWindowTest, TheTintColoursTheWindowAndKeepsItsAlpha) {
  test_pictures::add("sys_tw", 4, 4, 0x80FFFFFFu);
  auto& g = SettingsBlock();
  g[46] = 10;
  g[47] = 20;
  g[48] = 0x11E;  // only the low byte counts
  load_window_picture(0);
  EXPECT_EQ(image_argb(g_window_pictures.message_window.image, 1, 1), 0x80FFFFFFu);
  g[49] = 1;
  load_window_picture(1);
  EXPECT_EQ(image_argb(g_window_pictures.message_window.image, 1, 1), 0x801E140Au);
}

// A 48 x 48 "win_parts" whose nine 16 x 16 cells each have their own colour.
int cell_colour(int column, int row) { return 0xFF000000 | (column * 3 + row + 1) * 0x111111; }

// The probes cover the four corners, the middle of each edge and two inner points. The point (16,
// 16) still reads the top-left cell, so in this 100 x 60 frame the corner cell covers more than 16
// pixels.
TEST_F(MessageWindowTest, TheNinePatchFrameTakesEachCellToItsPlace) {
  const int parts = kit::MakeARGB8ColorSoftImage(48, 48);
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      fill_soft_image_rect(parts, column * 16, row * 16, column * 16 + 16, row * 16 + 16,
                           static_cast<uint32_t>(cell_colour(column, row)));
    }
  }
  g_window_pictures.frame_parts = {parts, -1, 48, 48};
  const int frame = make_nine_patch_frame(100, 60);
  struct Probe {
    int x, y, column, row;
  };
  const Probe probes[] = {{0, 0, 0, 0},   {99, 0, 2, 0},  {0, 59, 0, 2},  {99, 59, 2, 2}, {50, 0, 1, 0},
                          {50, 59, 1, 2}, {0, 30, 0, 1},  {99, 30, 2, 1}, {16, 16, 0, 0}, {40, 24, 1, 1}};
  for (const Probe& p : probes) {
    EXPECT_EQ(image_argb(frame, p.x, p.y), static_cast<uint32_t>(cell_colour(p.column, p.row)))
        << p.x << ", " << p.y;
  }
  kit::DeleteSoftImage(frame);
}

// A 2 x 2 "win_parts" is too small for nine 16 x 16 cells. Loading it writes a message naming the
// picture to stderr and replaces it with a 48 x 48 picture.
TEST_F(MessageWindowTest, ATooSmallFramePictureIsReplacedAndTheFrameCompletes) {
  test_pictures::add("win_parts", 2, 2, 0xFFFF0000u);
  testing::internal::CaptureStderr();
  load_window_graphics();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("win_parts"), std::string::npos);
  EXPECT_EQ(g_window_pictures.frame_parts.width, 48);
  // Without "sys_sel" the choice button is a 500 x 40 frame.
  EXPECT_EQ(g_window_pictures.choice_button.width, 500);
  EXPECT_EQ(image_argb(g_window_pictures.choice_button.image, 250, 20), 0x80404040u);
}

// An instant show sets word 14 and full value at once. A timed hide clears word 14 at its start
// and then steps the value down by 4095 for 16 frames. A timed show sets word 14 only on the frame
// where its fade ends, here the eighth.
TEST_F(MessageWindowTest, FadesStepByTheRefreshRate) {
  auto& shown = GameState()[14];
  start_window_show(0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(g_window_fade.value, 65535);

  start_window_hide(1000);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(g_window_fade.step, -4095);
  EXPECT_EQ(frames_until_fade_ends(), 16);
  EXPECT_EQ(g_window_fade.value, 0);

  start_window_show(500);
  EXPECT_EQ(g_window_fade.frames_left, 8);
  for (int frame = 0; frame < 7; ++frame) draw_message_window();
  EXPECT_EQ(shown, 0);
  draw_message_window();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(g_window_fade.value, 65535);

  // A refresh rate a script set to 0 reads as 60.
  GameState()[16] = 0;
  start_window_hide(1000);
  EXPECT_EQ(g_window_fade.frames_left, 16);
}

// A zero-time call made during a fade drops the running fade's frames and leaves the state that
// call asks for.
TEST_F(MessageWindowTest, AnInstantShowOrHideEndsARunningFade) {
  auto& shown = GameState()[14];
  start_window_show(500);
  draw_message_window();
  start_window_hide(0);
  EXPECT_EQ(g_window_fade.frames_left, 0);
  EXPECT_EQ(frames_until_fade_ends(), 0);
  draw_message_window();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(g_window_fade.value, 0);

  shown = 1;
  g_window_fade.value = 65535;
  start_window_hide(1000);
  draw_message_window();
  start_window_show(0);
  EXPECT_EQ(g_window_fade.frames_left, 0);
  draw_message_window();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(g_window_fade.value, 65535);
}

// Settings word 67 gives the window alpha 200, so the white window over black reads 0xC8C8C8,
// while "sys_tw2" is drawn at the full text alpha.
TEST_F(MessageWindowTest, AFadeDrawsTheWindowAndTheTextAtTheirAlphas) {
  g_config.window_x = 0;
  g_config.window_y = 0;
  test_pictures::add("sys_tw", 100, 50, 0xFFFFFFFFu);
  test_pictures::add("sys_tw2", 200, 10, 0xFFFF0000u);  // drawn with the text alpha
  SettingsBlock()[67] = 200;
  GameState()[803] = -1;
  set_style(0);
  start_window_show(0);
  kit::ClsDrawScreen();
  draw_message_window();
  EXPECT_EQ(screen_rgb(50, 30), 0xC8C8C8u);
  EXPECT_EQ(screen_rgb(150, 5), 0xFF0000u);

  start_window_hide(1000);
  kit::ClsDrawScreen();
  draw_message_window();
  // One hide frame leaves value 61440. The window alpha is then 61440 * 200 >> 16 = 187 and the
  // text alpha is 61440 >> 8 = 240, with a tolerance of 1 for rounding.
  const int value = 65535 - 4095;
  const int window_alpha = (value * 200) >> 16;
  EXPECT_NEAR(static_cast<int>(screen_rgb(50, 30) & 0xFF), window_alpha, 1);
  EXPECT_NEAR(static_cast<int>(screen_rgb(150, 5) >> 16), value >> 8, 1);

  // Full-screen text draws no window picture.
  GameState()[14] = 1;
  // The fade is reset so the full-screen frame is drawn at full value and word 14 shows the
  // window.
  g_window_fade = WindowFade{};
  set_style(1);
  kit::ClsDrawScreen();
  draw_message_window();
  EXPECT_EQ(screen_rgb(50, 30), 0u);
}

// `restore_graphics(1)` must rebuild every graph from its image before drawing: the window, the
// green quick button at absolute x 300, and the glyph at the text area's (20, 30) plus (200, 0),
// which the probe at (221, 31) reads.
TEST_F(MessageWindowTest, GraphsComeBackAfterTheKitDropsThem) {
  g_config.window_x = 0;
  g_config.window_y = 0;
  g_config.quick_buttons_absolute = 1;
  g_config.quick_button_x[0] = 300;
  test_pictures::add("sys_tw", 100, 50, 0xFFFFFFFFu);
  test_pictures::add("SYS_QB01A", 20, 20, 0xFF00FF00u);
  const int glyph = kit::MakeARGB8ColorSoftImage(4, 4);
  kit::FillSoftImage(glyph, 255, 0, 0, 255);
  SettingsBlock()[67] = 255;
  load_window_graphics();
  g_page_glyphs.push_back({glyph, -1, 200, 0});  // at the text area's (20, 30)
  start_window_show(0);
  restore_graphics(1);
  kit::ClsDrawScreen();
  draw_message_window();
  EXPECT_EQ(screen_rgb(50, 30), 0xFFFFFFu);
  EXPECT_EQ(screen_rgb(305, 5), 0x00FF00u);
  EXPECT_EQ(screen_rgb(221, 31), 0xFF0000u);
}

// The name stands at its offset from the plate, or from the window without
// a plate, both on screen and in the scene image.
TEST_F(MessageWindowTest, TheSpeakerNameStandsOnItsPlateOrOnTheWindow) {
  // The name box is 40 x 20, and the plate image is filled red below, so (name_x + 39, name_y +
  // 19) is its last pixel and the pixel up and to the left of its corner shows what lies beneath
  // it.
  g_config.name_text_x = 3;
  g_config.name_text_y = 2;
  g_config.name_width = 40;
  g_config.name_height = 20;
  test_pictures::add("sys_np", 60, 30, 0xFF00FF00u);
  SettingsBlock()[67] = 255;
  load_window_graphics();
  kit::FillSoftImage(g_speaker_plate.image, 255, 0, 0, 255);
  // The graph is made after the fill so the screen draw and the scene image both show the red
  // name.
  g_speaker_plate.graph = kit::CreateGraphFromSoftImage(g_speaker_plate.image);
  g_text.SpeakerState = 1;
  start_window_show(0);
  const int scene = kit::MakeARGB8ColorSoftImage(800, 600);
  constexpr uint32_t BLEND_ROUNDING = 0xF0F0F0u;  // the scene blend may round 255 down
  struct Case {
    int without_plate;
    int plate_x, plate_y;  // a pixel of the plate outside the name
    int name_x, name_y;    // the name's top-left
    uint32_t plate_rgb;
  };
  // The plate at the window (10, 400) plus (5, -40); the name 3 and 2 further.
  for (const Case& c : {Case{0, 15, 360, 18, 362, 0x00FF00u}, Case{1, 15, 360, 13, 402, 0u}}) {
    SCOPED_TRACE(c.without_plate);
    g_config.name_without_plate = c.without_plate;
    kit::ClsDrawScreen();
    draw_message_window();
    kit::FillSoftImage(scene, 0, 0, 0, 255);
    compose_message_window_image(scene);
    EXPECT_EQ(screen_rgb(c.plate_x, c.plate_y), c.plate_rgb);
    EXPECT_EQ(image_argb(scene, c.plate_x, c.plate_y) & BLEND_ROUNDING, c.plate_rgb & BLEND_ROUNDING);
    for (const auto& [x, y, rgb] : {std::tuple{c.name_x, c.name_y, 0xFF0000u},
                                    std::tuple{c.name_x + 39, c.name_y + 19, 0xFF0000u},
                                    std::tuple{c.name_x - 1, c.name_y - 1, c.plate_rgb}}) {
      EXPECT_EQ(screen_rgb(x, y), rgb) << x << "," << y;
      EXPECT_EQ(image_argb(scene, x, y) & BLEND_ROUNDING, rgb & BLEND_ROUNDING) << x << "," << y;
    }
  }
  kit::DeleteSoftImage(scene);
}

}  // namespace

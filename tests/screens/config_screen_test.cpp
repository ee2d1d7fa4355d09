// The configuration screen: the item table, slider geometry, the "on"
// looks, the input cooldown, cancel and the typing speed at close.
#include "screens/config_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "kit/headless.h"
#include "kit/picture.h"
#include "platform/text_store.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "screens/font_chooser.h"
#include "screens/save_fixture.h"
#include "script/operation_log.h"
#include "support/audio_writers.h"

namespace {

// Game, screen and back buffer all take this size, so pixel() can use GAME_WIDTH as the row length
// of the back buffer.
constexpr int GAME_WIDTH = 320;
constexpr int GAME_HEIGHT = 200;
// These are the colours of the solid pictures given in SetUp, in 0xAARRGGBB: blue as SYS_CFG2, red
// as SYS_CFG1 and white as SYS_CFG4.
constexpr uint32_t BASE = 0xFF0000FF;   // blue
constexpr uint32_t ON = 0xFFFF0000;     // red
constexpr uint32_t HOVER = 0xFFFFFFFF;  // white

// Each test starts a game with one script line and four solid pictures, and each operation the
// screen performs is appended to log as text, so a test can look for a call such as
// "set_screen_mode(1)".
class ConfigScreenTest : public save_test::SaveFixture {
 protected:
  void SetUp() override {
    begin({"Hello."}, {save_test::solid_picture("SYS_CFG1", GAME_WIDTH, GAME_HEIGHT, 255, 0, 0),
                       save_test::solid_picture("SYS_CFG2", GAME_WIDTH, GAME_HEIGHT, 0, 0, 255),
                       save_test::solid_picture("SYS_CFG3", 20, 10, 0, 255, 0),
                       save_test::solid_picture("SYS_CFG4", GAME_WIDTH, GAME_HEIGHT, 255, 255, 255)});
    g_system.game_width = g_system.screen_width = GAME_WIDTH;
    g_system.game_height = g_system.screen_height = GAME_HEIGHT;
    kit::resize_back_buffer(GAME_WIDTH, GAME_HEIGHT);
    g_system.desktop_width = 1920;
    g_system.desktop_height = 1080;
    // CancelPutsEverySettingBack reads stored values back under "Software\EmakiTest", section
    // "Game", built from these two strings.
    g_strings.registry_key = "EmakiTest";
    g_strings.registry_section = "Game";
    g_config.font_size = 24;
    g_config.text_font_size = 24;
    set_operation_log(&log);
  }
  void TearDown() override {
    // The log is unhooked before the fixture, and log with it, is destroyed, so nothing is left
    // pointing at it.
    set_operation_log(nullptr);
    kit::resize_back_buffer(0, 0);
  }

  // Only the given item, as a 20 x 10 rectangle at (x, y).
  void only_item(int item, int x = 100, int y = 50, int width = 20, int type = 1) {
    g_config_items = ConfigItemTable{};
    // The rectangle is stored as left, top, right, bottom, type: only_item(23, 100, 50, 200)
    // stores {100, 50, 300, 60, 1}.
    g_config_items[item] = {x, y, x + width, y + 10, type};
  }
  // The hit test picks the item under the pointer and, while a mouse button is held, also drags a
  // slider, as DraggingASliderSetsItsWord shows.
  void point_at(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    config_hit_test();
  }
  void click_at(int x, int y) {
    // Pointing first makes the click act on the item now under the pointer rather than on the one
    // hovered before.
    point_at(x, y);
    config_input(1);
  }
  uint32_t pixel(int x, int y) { return kit::back_buffer().pixels[y * GAME_WIDTH + x]; }

  std::vector<std::string> log;
};

// Each case opens the screen with one item, sets its word, clicks it and checks the word's new
// value or the logged call; items 3 and 4, for example, set word 61 to 0 and to 1.
TEST_F(ConfigScreenTest, ClickingAnItemSetsItsWordOrCallsItsOperation) {
  const struct {
    int item;
    int word;  // -1 for none
    int before, after;
    const char* operation;
  } cases[] = {
      {1, -1, 0, 0, "set_screen_mode(1)"},
      {3, 61, 1, 0, ""},
      {4, 61, 0, 1, ""},
      {13, 65, 0, 2, ""},
      {18, 66, 0, 4, ""},
      {19, 95, 0, 1, ""},
      {22, 98, 1, 0, ""},
      {31, 68, 0, 1, ""},
      {32, 70, 0, 1, ""},
      {47, 85, 1, 0, ""},
      {51, 86, 0, 3, ""},
      {60, 89, 2, 0, ""},
      {72, 59, 0, 1, ""},
      {74, 54, 0, 1, ""},
      {80, 57, 0, 1, ""},
      {83, 49, 0, 1, "load_window_picture(1)"},
  };
  for (const auto& c : cases) {
    only_item(c.item);
    open_config_screen();
    // The word is set after opening, so the click starts from the value the case gives.
    if (c.word >= 0) SettingsBlock()[c.word] = c.before;
    log.clear();
    click_at(105, 55);
    if (c.word >= 0) {
      EXPECT_EQ(SettingsBlock()[c.word], c.after) << c.item;
    }
    if (*c.operation) {
      EXPECT_NE(std::find(log.begin(), log.end(), c.operation), log.end()) << c.item;
    }
    // Closing with 0 keeps the changes; CancelPutsEverySettingBack passes 1 to put them back.
    close_config_screen(0);
  }
}

TEST_F(ConfigScreenTest, ButtonsCloseResetAndTestSounds) {
  only_item(64);
  open_config_screen();
  click_at(105, 55);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);

  // Item 66 resets words from these defaults: word 91 takes the second volume, 20, word 58 the
  // typing speed 77 and word 69 the auto speed 88, while words 62 and 96 go to 0.
  g_config.default_volumes = {10, 20, 30, 40, 50};
  g_config.default_typing_speed = 77;
  g_config.default_auto_speed = 88;
  only_item(66);
  open_config_screen();
  SettingsBlock()[62] = 1;
  SettingsBlock()[96] = 1;
  click_at(105, 55);
  EXPECT_EQ(SettingsBlock()[62], 0);
  EXPECT_EQ(SettingsBlock()[96], 0);
  EXPECT_EQ(SettingsBlock()[91], 20);
  EXPECT_EQ(SettingsBlock()[58], 77);
  EXPECT_EQ(SettingsBlock()[69], 88);

  only_item(88);
  SettingsBlock()[93] = 5;
  SettingsBlock()[94] = 9;
  click_at(105, 55);
  EXPECT_EQ(SettingsBlock()[93], 5);  // held G94 only while the effect started
}

TEST_F(ConfigScreenTest, SliderValuesFollowTheMouseAndTheArrows) {
  // The track runs from x 100 to 300 and the knob is 20 wide, the width of SYS_CFG3.
  only_item(23, 100, 50, 200);
  open_config_screen();
  ASSERT_EQ(g_config_screen.knob_width, 20);
  const struct {
    int x, value;
  } track[] = {{100, 0}, {110, 0}, {200, 127}, {290, 255}, {299, 255}};
  // Both ends of the track are flat: x 100 and 110 read 0, x 290 and 299 read 255, and x 200,
  // halfway, reads 127.
  for (const auto& t : track) {
    g_system.mouse_x = t.x;
    EXPECT_EQ(config_slider_value_at_mouse(23, 50), t.value) << t.x;
  }
  EXPECT_EQ(config_slider_knob_x(23, 255), 279);
  EXPECT_EQ(config_slider_knob_x(23, 900), 279);  // values past 255 are drawn as 255
  EXPECT_EQ(config_slider_value_at_mouse(24, 50), 0);  // absent

  // Arrows, with the slider of type 2.
  g_config.slider_left_x = -20;
  // With the track at 100 to 300, the clicks at x 85 and 305 below land just left and just right
  // of it, on the arrows.
  g_config.slider_right_x = 200;
  g_config.slider_arrow_width = 20;
  g_config.slider_arrow_height = 10;
  close_config_screen(0);
  open_config_screen();
  // The left arrow takes 10 to 0 and the right one takes 250 to 255, both held at the range; from
  // 400, clamped to 255, one step down gives 239, so a step is 16.
  SettingsBlock()[90] = 10;
  click_at(85, 55);
  EXPECT_EQ(SettingsBlock()[90], 0);
  SettingsBlock()[90] = 250;
  click_at(305, 55);
  EXPECT_EQ(SettingsBlock()[90], 255);
  SettingsBlock()[90] = 400;  // out of range in the data: clamped before the step
  click_at(85, 55);
  EXPECT_EQ(SettingsBlock()[90], 239);
}

// Items 71 and 72 are always there, and a slider arrow width makes items 23
// to 27 sliders, whatever the file gives them: one whose rectangle is all
// zero draws no knob at the top left and takes no click there.
TEST_F(ConfigScreenTest, AnItemWithAnAllZeroRectangleDrawsNothingAndTakesNoClick) {
  g_config.slider_arrow_height = 10;
  for (const int arrow_width : {0, 20}) {
    SCOPED_TRACE(arrow_width);
    g_config_items = ConfigItemTable{};
    g_config_items[71].type = g_config_items[72].type = 1;  // as the file's reader makes them
    g_config.slider_arrow_width = arrow_width;
    open_config_screen();
    draw_config_screen();
    // The 40 by 12 patch at the origin covers where a 20 by 10 knob would be drawn for a rectangle
    // of all zeros.
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 40; ++x) ASSERT_EQ(pixel(x, y), BASE) << x << "," << y;
    }
    const auto before = SettingsBlock();
    for (const int x : {1, 5, 15}) click_at(x, 5);
    EXPECT_EQ(SettingsBlock(), before);
    close_config_screen(0);
  }
}

TEST_F(ConfigScreenTest, TrackNoLongerThanTheKnobHasTwoEnds) {
  // Item and knob are both 21 wide, so the knob has no room to move along the track.
  only_item(29, 100, 50, 21);
  open_config_screen();
  // open_config_screen sets knob_width, as SliderValuesFollowTheMouseAndTheArrows checks, so it is
  // overridden only after opening.
  g_config_screen.knob_width = 21;
  // With no track the value jumps from 0 at x 109 to 255 at x 110, with nothing between.
  g_system.mouse_x = 109;
  EXPECT_EQ(config_slider_value_at_mouse(29, 0), 0);
  g_system.mouse_x = 110;
  EXPECT_EQ(config_slider_value_at_mouse(29, 0), 255);
  g_config_screen.knob_width = 40;  // longer than the item
  g_system.mouse_x = 120;
  EXPECT_EQ(config_slider_value_at_mouse(29, 0), 255);
}

TEST_F(ConfigScreenTest, DraggingASliderSetsItsWord) {
  // Item 81 drives word 58, the word TypingSpeedIsSetAtClose turns into a typing speed.
  only_item(81, 100, 50, 200);
  open_config_screen();
  g_system.mouse_buttons = 1;
  point_at(200, 55);
  EXPECT_EQ(SettingsBlock()[58], 127);
  g_system.mouse_buttons = 0;
  point_at(290, 55);
  EXPECT_EQ(SettingsBlock()[58], 127);
}

TEST_F(ConfigScreenTest, ItemsShowTheirOnLookFromTheSettings) {
  // Items side by side, 25 pixels wide, probed right of where a knob of the
  // tint sliders would lie.
  const int items[] = {0, 1, 3, 4, 19, 31, 72, 83, 84};
  // The item at index n spans x 30n to 30n + 25 and y 0 to 3 and is probed at x 30n + 22; item 4,
  // at index 3, is probed at x 112.
  auto probe_x = [&](int item) { return int(std::find(std::begin(items), std::end(items), item) - items) * 30 + 22; };
  g_config_items = ConfigItemTable{};
  for (int item : items) g_config_items[item] = {probe_x(item) - 22, 0, probe_x(item) + 3, 3, 1};
  // Words 95 and 59 show their item on while 0, words 68 and the rest while set, and words 61 and
  // 49 each choose between two items.
  const struct {
    int word, value;
    int item_on, item_off;
  } cases[] = {
      {61, 1, 4, 3}, {61, 0, 3, 4}, {95, 0, 19, -1}, {95, 1, -1, 19}, {68, 1, 31, -1}, {68, 0, -1, 31},
      {59, 0, 72, -1}, {49, 0, 83, 84}, {49, 1, 84, 83},
  };
  open_config_screen();
  for (const auto& c : cases) {
    SettingsBlock()[c.word] = c.value;
    draw_config_screen();
    if (c.item_on >= 0) {
      EXPECT_EQ(pixel(probe_x(c.item_on), 1), ON) << c.word << "=" << c.value;
    }
    if (c.item_off >= 0) {
      EXPECT_EQ(pixel(probe_x(c.item_off), 1), BASE) << c.word << "=" << c.value;
    }
  }
  EXPECT_EQ(pixel(probe_x(0), 1), ON);  // screen mode 0
  point_at(probe_x(1), 1);
  draw_config_screen();
  EXPECT_EQ(pixel(probe_x(1), 1), HOVER);
}

// Words a script or a save file stored out of range are drawn and changed as
// the nearest value an item can give; the stored words stay as they are
// until the player clicks, and then hold an item's value.
TEST_F(ConfigScreenTest, ExtremeSettingsWordsAreDrawnAndChangedWithinTheirRange) {
  const int32_t extremes[] = {INT32_MAX, INT32_MIN};
  const struct {
    int item, word;
    int32_t after_max, after_min;  // after a click on the item with each extreme
  } cases[] = {
      {3, 61, 0, 0},     // a choice
      {19, 95, 0, 0},    // a switch, on while 0: any other word reads as 1
      {31, 68, 0, 0},    // a switch, on while set
      {83, 49, 0, 1},    // the tint switch
      {23, 90, 0, 0},    // a slider clicked at its left end
  };
  for (const auto& c : cases) {
    for (const int32_t extreme : extremes) {
      // The slider item 23 is given type 2; the other items are plain type 1.
      only_item(c.item, 100, 50, 20, c.item == 23 ? 2 : 1);
      open_config_screen();
      SettingsBlock()[c.word] = extreme;
      draw_config_screen();
      point_at(0, 0);
      EXPECT_EQ(SettingsBlock()[c.word], extreme) << c.item;
      // x 100 is the left edge of every item, which for the slider means a value of 0.
      click_at(100, 55);
      EXPECT_EQ(SettingsBlock()[c.word], extreme == INT32_MAX ? c.after_max : c.after_min) << c.item;
      close_config_screen(0);
    }
  }
}

TEST_F(ConfigScreenTest, ScreenModeItemsBlockInputForTenFrames) {
  only_item(4);
  // Item 2, at the origin, sets ScreenMode to 2 and starts the cooldown.
  g_config_items[2] = {0, 0, 10, 10, 1};
  open_config_screen();
  click_at(5, 5);
  EXPECT_EQ(g_words.ScreenMode, 2);
  // During each of the CONFIG_MODE_COOLDOWN frames a click on item 4, which would set word 61 from
  // 0 to 1, is ignored; the click after the last tick is taken.
  for (int frame = 0; frame < CONFIG_MODE_COOLDOWN; ++frame) {
    click_at(105, 55);
    EXPECT_EQ(SettingsBlock()[61], 0) << frame;
    tick_config_cooldown();
  }
  click_at(105, 55);
  EXPECT_EQ(SettingsBlock()[61], 1);
}

TEST_F(ConfigScreenTest, CancelPutsEverySettingBack) {
  g_config_items = ConfigItemTable{};
  auto& g = SettingsBlock();
  // Words 46 to 99 get word × 7 mod 5, so word 57 holds 399 mod 5 = 4, the value later read back
  // as SOUND_GLOBAL.
  for (int word = 46; word < 100; ++word) g[word] = word * 7 % 5;
  g_strings.font_name = "before";
  const auto before = g;
  g_config_items[2] = {0, 0, 10, 10, 1};
  open_config_screen();
  click_at(5, 5);
  ASSERT_EQ(g_words.ScreenMode, 2);
  for (int word = 46; word < 100; ++word) g[word] = 1000 + word;
  g_strings.font_name = "after";
  g_config.text_font_size = 30;
  close_config_screen(1);
  for (int word = 46; word < 100; ++word) {
    // Words 86 to 89 are not checked; GameOptionsMirrorTheirVariables shows word 86 being refilled
    // from a game variable when the screen opens.
    if (word != 86 && word != 87 && word != 88 && word != 89) {
      EXPECT_EQ(g[word], before[word]) << word;
    }
  }
  EXPECT_EQ(g_words.ScreenMode, 0);
  EXPECT_EQ(g_strings.font_name, "before");
  EXPECT_EQ(g_config.text_font_size, 24);
  // After reset_text_store the font name and word 57 are still read back with their values from
  // before the screen opened.
  platform::reset_text_store();
  EXPECT_EQ(platform::read_store_string("Software\\EmakiTest", "Game", "FONT_NAME", ""), "before");
  EXPECT_EQ(platform::read_store_integer("Software\\EmakiTest", "Game", "SOUND_GLOBAL", -1), before[57]);
}

TEST_F(ConfigScreenTest, CancelStartsOrStopsTheMusicWhenTheMusicSwitchGoesBack) {
  test_support::pack_archive(folder_, "kr_ogm.kru", authoring::PackKind::Media,
                             {test_support::pack_entry("BGM01", test_support::ogg_file(8000, 1, test_support::sine_tone(
                                                                                                   8000, 1, 4000, 440, 0.5)))});
  ASSERT_TRUE(mount_archives());
  kit::set_headless(true);
  init_sound();
  g_sound.sound_active = 1;
  only_item(19);
  for (const int music_off : {0, 1}) {
    SCOPED_TRACE(music_off);
    SettingsBlock()[95] = music_off;
    play_bgm(0);
    play_bgm(1);
    ASSERT_EQ(g_sound.bgm != -1, music_off == 0);
    open_config_screen();
    // Item 19 flips the music switch, which starts or stops the music at once; the cancel must put
    // back both word 95 and whether bgm is playing.
    click_at(105, 55);
    ASSERT_EQ(g_sound.bgm != -1, music_off != 0);
    close_config_screen(1);
    EXPECT_EQ(SettingsBlock()[95], music_off);
    EXPECT_EQ(g_sound.bgm != -1, music_off == 0);
    EXPECT_EQ(GameState()[808], 1);
  }
}

TEST_F(ConfigScreenTest, TypingSpeedIsSetAtClose) {
  const struct {
    int g58, speed;
  } cases[] = {{0, 1}, {51, 1}, {52, 2}, {208, 0}, {255, 0}, {300, 0}};
  // With item 81 present the speed comes from word 58: 0 and 51 give 1, 52 gives 2, and 208, 255
  // and even 300 give 0.
  for (const auto& c : cases) {
    only_item(81);
    open_config_screen();
    SettingsBlock()[58] = c.g58;
    close_config_screen(0);
    EXPECT_EQ(g_text.TypeSpeed, c.speed) << c.g58;
  }
  // With no items at all, word 61 decides instead: 0 gives speed 2 and 1 gives 0.
  g_config_items = ConfigItemTable{};
  for (int g61 : {0, 1}) {
    open_config_screen();
    SettingsBlock()[61] = g61;
    close_config_screen(0);
    EXPECT_EQ(g_text.TypeSpeed, g61 == 0 ? 2 : 0);
  }
}

TEST_F(ConfigScreenTest, GameOptionsMirrorTheirVariables) {
  g_config_items = ConfigItemTable{};
  g_config.option_variable = {5, 0, 0, 0};
  g_banks.V[5] = 2;
  g_banks.V[0] = 7;
  open_config_screen();
  // Opening copies V[5] into word 86 and closing copies word 86 back; option 1, with variable 0,
  // leaves V[0] at 7 though word 87 changed.
  EXPECT_EQ(SettingsBlock()[86], 2);
  SettingsBlock()[86] = 3;
  SettingsBlock()[87] = 1;
  close_config_screen(0);
  EXPECT_EQ(g_banks.V[5], 3);
  EXPECT_EQ(g_banks.V[0], 7);  // an option without a variable writes nowhere
}

}  // namespace

// A built game played frame by frame: a spoken page types into the message
// window under the speaker's plate, a two-item choice opens over it and the
// player clicks the centre of the second button.
#include <gtest/gtest.h>

#include <string>

#include "present/choices.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/variables.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/test_fonts.h"

namespace {

using authoring::PackKind;
using test_support::solid_picture_entry;
using test_support::TempFolder;

// Both colours carry a full alpha byte because pixel() forces alpha to 0xFF before any comparison.
constexpr uint32_t WINDOW = 0xFF203060u;
constexpr uint32_t PLATE = 0xFF602040u;

// The window sits at (40,340), so the text area starts at (60,350) and spans 520x100, the
// rectangle that bright_pixels_in_text_area scans. The plate is 40 pixels above, at y 300.
constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiWindow\"\n"
    "window_title = \"Emaki window\"\n"
    "game_width = 640\n"
    "game_height = 480\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n"
    "default_window_alpha = 255\n"
    "window_x = 40\n"
    "window_y = 340\n"
    "window_height = 120\n"
    "text_area_x = 20\n"
    "text_area_y = 10\n"
    "text_area_width = 520\n"
    "text_area_height = 100\n"
    "text_pitch_x = 32\n"
    "text_pitch_y = 40\n"
    "text_columns = 15\n"
    "text_lines = 2\n"
    "name_width = 200\n"
    "name_height = 40\n"
    "name_plate_x = 0\n"
    "name_plate_y = -40\n"
    "game_colours[0] = 0xFFFFFF\n"
    "game_colours[2] = 0xFFFFFF\n"
    "game_colours[3] = 0xFFFF00\n";

// The spoken page has eight glyphs (よ う こ そ 、 町 へ 。), which the glyph count below checks. Each
// choice item sets V10 to its own value, and the long SLEEP keeps the script still once the choice
// is made.
constexpr const char* START =
    ">案内人\n"
    "ようこそ、町へ。\n"
    "@SELECT\n"
    "{\n"
    "<Stay\n"
    "!V10=1\n"
    "<Leave\n"
    "!V10=2\n"
    "}\n"
    "@SLEEP 9000\n";

void write_game(const TempFolder& game) {
  // ASSERT_TRUE here only leaves write_game, so the test checks HasFatalFailure after the call.
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(game.path(), "kr_scr.kru", PackKind::Script,
                             {test_support::script_entry("_START", START)});
  test_support::pack_archive(game.path(), "kr_gra.kru", PackKind::Graphic,
                             {solid_picture_entry("sys_tw", 560, 120, WINDOW),
                              solid_picture_entry("sys_np", 160, 36, PLATE)});
}

uint32_t pixel(const EngineDriver& engine, int x, int y) {
  const kit::BackBuffer screen = engine.back_buffer();
  // Whatever alpha the back buffer stores is ignored this way.
  return screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u;
}

// Pixels of the text area brighter than the window: the glyphs.
int bright_pixels_in_text_area(const EngineDriver& engine) {
  int bright = 0;
  for (int y = 350; y < 450; ++y) {
    for (int x = 60; x < 580; ++x) {
      // Only the low byte is tested: the window's is 0x60, and white glyphs give 0xFF, above 0xC0.
      if ((pixel(engine, x, y) & 0xFF) > 0xC0) ++bright;
    }
  }
  return bright;
}

TEST(MessageWindowGame, TheSpokenPageTypesIntoTheWindowAndAClickPicksTheSecondChoice) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  TempFolder game;
  write_game(game);
  if (::testing::Test::HasFatalFailure()) return;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  // The page types, then the choice opens over it with a transition.
  const auto choice_shown = [] { return g_words.GameMode == GAME_TEXT_CHOICE && g_words.BlockingEffect == 0; };
  // The 300-frame bound makes a stalled game fail at the ASSERT below instead of looping forever.
  for (int frame = 0; frame < 300 && !choice_shown(); ++frame) engine.run_frames(1);
  ASSERT_TRUE(choice_shown());
  engine.run_frames(1);
  EXPECT_EQ(g_page_glyphs.size(), 8u);
  // The sampled points fall inside the 560x120 window picture and inside the 160x36 plate at x
  // 40..200, y 300..336.
  EXPECT_EQ(pixel(engine, 560, 450), WINDOW) << "the window";
  EXPECT_EQ(pixel(engine, 150, 305), PLATE) << "the speaker's plate";
  EXPECT_GT(bright_pixels_in_text_area(engine), 100) << "the glyphs";

  EXPECT_EQ(pixel(engine, 320, 130), 0xFF202020u) << "the first choice button, a frame made from win_parts";
  // Index 1 is "Leave", whose block sets V10 to 2.
  ASSERT_TRUE(engine.click_choice_item(1));
  engine.run_frames(5);
  EXPECT_EQ(get_variable(10), 2);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  // A count of zero shows the choice was closed, not just answered.
  EXPECT_EQ(g_choice.count, 0);
}

}  // namespace

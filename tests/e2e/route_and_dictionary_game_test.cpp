// The route selection screen and the dictionary viewer in a built 1280 x 720
// game played frame by frame with clicks and the wheel: a pick ends the
// screen 48 frames later and the script branches on it; unlocked pages open
// on the last one, step with a wrap, scroll, and close back to the script.
#include <gtest/gtest.h>

#include <string>

#include "present/transitions.h"
#include "screens/cs_screen.h"
#include "screens/dictionary.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using authoring::PackKind;
using test_support::script_entry;
using test_support::solid_picture_entry;
using test_support::TempFolder;

// The colour of page five's picture. The test reads it back at (177, 41) to tell which page is
// drawn.
constexpr uint32_t PAGE_FIVE = 0xFF0000F5u;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiRoutes\"\n"
    "window_title = \"Emaki routes\"\n"
    "game_width = 1280\n"
    "game_height = 720\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n";

// V10 is set only when the route pick leaves V204 at 1. V11 is set only after the dictionary
// viewer has closed, so the test expects 0 while the viewer is open and 1 once it has closed.
constexpr const char* START =
    "!S1=1\n"
    "@MAP routes\n"
    "@IF V204=1\n"
    "{\n"
    "!V10=1\n"
    "}\n"
    "@DICT 2\n"
    "@DICT 5\n"
    "@DICT 0\n"
    "@SLEEP 10\n"
    "!V11=1\n"
    "@STOP\n";

// MAX:5 allows five pages. Page 002 holds forty numbered lines, enough text for the wheel to
// scroll.
std::string glossary() {
  std::string text = "#RULE_DIC\nMAX:5\n:001\nONE\n:002\n";
  for (int i = 0; i < 40; ++i) text += "LINE " + std::to_string(i) + "\n";
  return text + ":003\nTHREE\n:004\nFOUR\n:005\nFIVE\n";
}

// Only pages 2 and 5 get a dictionary picture, and they are the pages the script unlocks. The
// route screen gets a base and two 424 x 232 choice pictures.
void write_game(const TempFolder& game) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(game.path(), "kr_scr.kru", PackKind::Script,
                             {script_entry("_START", START), script_entry("MON_DIC", glossary())});
  test_support::pack_archive(
      game.path(), "kr_gra.kru", PackKind::Graphic,
      {solid_picture_entry("SYS_CS_BASE", 1280, 720, 0xFF202020u),
       solid_picture_entry("SYS_CS_A1", 424, 232, 0xFF800000u), solid_picture_entry("SYS_CS_B1", 424, 232, 0xFF008000u),
       solid_picture_entry("SYS_MP_BASE", 1280, 720, 0xFF101010u),
       solid_picture_entry("MONDIC002", 300, 300, 0xFF0000F2u), solid_picture_entry("MONDIC005", 300, 300, PAGE_FIVE)});
}

// The back buffer is row-major. The alpha byte is forced to opaque so that only the colour is
// compared.
uint32_t pixel(const EngineDriver& engine, int x, int y) {
  const kit::BackBuffer screen = engine.back_buffer();
  return screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u;
}

TEST(RouteAndDictionaryGame, APickBranchesTheScriptAndTheDictionaryStepsScrollsAndCloses) {
  TempFolder game;
  write_game(game);
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_CS_SCREEN; }, 200));
  // Clicks wait until both the screen mode and its transition have settled.
  ASSERT_TRUE(engine.run_until([] { return g_transition.kind == 0; }, 200));

  // The pick sets V204 at once, but the screen stays up for 47 more frames. The mode turns to play
  // only on the 48th frame.
  engine.click_at(engine.frames_run(), 400, 200);
  engine.run_frames(47);
  EXPECT_EQ(g_words.GameMode, GAME_CS_SCREEN);
  EXPECT_EQ(g_banks.V[204], 1);
  engine.run_frames(1);  // frame 48
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_banks.V[201], 1);
  // The script's branch runs one frame after the mode changes.
  engine.run_frames(1);
  EXPECT_EQ(g_banks.V[10], 1);

  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_DICTIONARY; }, 200));
  engine.run_frames(1);
  EXPECT_EQ(g_dictionary.current_page, 5);
  EXPECT_EQ(pixel(engine, 177, 41), PAGE_FIVE);
  EXPECT_EQ(g_banks.V[11], 0);

  // With only pages 2 and 5 unlocked, stepping on from page 5 wraps round to page 2.
  engine.click_at(engine.frames_run(), 1160, 360);
  engine.run_frames(2);
  EXPECT_EQ(g_dictionary.current_page, 2);
  EXPECT_EQ(pixel(engine, 177, 41), 0xFF0000F2u);
  // Two downward notches on consecutive frames leave the scroll at 60.
  engine.wheel_at(engine.frames_run(), -1);
  engine.wheel_at(engine.frames_run() + 1, -1);
  engine.run_frames(3);
  EXPECT_EQ(g_dictionary.scroll, 60);

  // Closing the viewer hands control back to the script, which then goes on to set V11.
  engine.click_at(engine.frames_run(), 1200, 670);
  engine.run_frames(2);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_banks.V[11], 1);
}

}  // namespace

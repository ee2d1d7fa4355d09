// A game built by emaki-make, saved through the window menu's strip and the
// save screen, played on, and loaded back the same way: the picture and the
// variables come back as they were when it was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/transitions.h"
#include "screens/confirm_panel.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiSaveScreen\"\n"
    "window_title = \"Emaki save screen\"\n"
    "game_width = 640\n"
    "game_height = 480\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n"
    "slot_columns = 2\n"
    "slot_rows = 5\n"
    "save_pages = 2\n"
    "slot_x = 40\n"
    "slot_y = 60\n"
    "slot_step_x = 300\n"
    "slot_step_y = 80\n"
    "slot_width = 280\n"
    "slot_height = 70\n"
    "thumb_width = 64\n"
    "thumb_height = 48\n";

constexpr const char* START_SCRIPT =
    "!S1=1\n"
    "!V100=7\n"
    "!F5=1\n"
    "@BG SF00,0\n"
    "First page.\n"
    "!V100=9\n"
    "!F5=0\n"
    "@BG S00F,0\n"
    "Second page.\n"
    "@SLEEP 99999\n";

// The game folder from its sources, through the authoring tool.
void build_game(const TempFolder& game, const TempFolder& sources) {
  std::ofstream(sources.file("game.cfg")) << GAME_CONFIG;
  fs::create_directory(sources.file("scripts"));
  std::ofstream(sources.file("scripts/_start.S")) << platform::utf8_to_cp932(START_SCRIPT);
  const std::string config = game.file("_CONFIG.KRU");
  ASSERT_EQ(test_support::run_emaki_make({"config", sources.file("game.cfg"), config}).exit_code, 0);
  ASSERT_EQ(test_support::run_emaki_make({"compile", sources.file("scripts"), "--force", "--config", config}).exit_code,
            0);
  ASSERT_EQ(test_support::run_emaki_make({"pack", "script", game.file("kr_scr.kru"), sources.file("scripts")}).exit_code,
            0);
  // The game draws solid colours only: its picture archive is empty.
  ASSERT_EQ(test_support::run_emaki_make({"pack", "graphic", game.file("kr_gra.kru")}).exit_code, 0);
}

bool page_waits() { return g_words.TextState == 1 && g_words.BlockingEffect == 0; }
bool no_transition() { return g_words.BlockingEffect == 0; }

// A press and release at (x, y), then a frame with the button up, so the
// next click is a new press.
void click(EngineDriver& engine, int x, int y, int buttons = kit::MOUSE_INPUT_LEFT) {
  kit::inject_mouse_move(x, y);
  kit::inject_click(buttons);
  engine.run_frames(2);
}

// A press on the strip's item of that caption, as the player's click.
void strip_click(EngineDriver& engine, const char* caption) {
  const kit::MenuBox box = kit::menu_item_box(platform::utf8_to_cp932(caption));
  ASSERT_GT(box.width, 0) << caption;
  ASSERT_TRUE(kit::inject_menu_click(box.x + 4, box.y + 4));
  engine.run_frames(1);
}

std::vector<uint32_t> picture(const EngineDriver& engine) {
  const kit::BackBuffer screen = engine.back_buffer();
  return {screen.pixels, screen.pixels + static_cast<size_t>(screen.width) * screen.height};
}

TEST(SaveScreenGameTest, SavedThroughTheStripAndLoadedBack) {
  TempFolder game;
  TempFolder sources;
  build_game(game, sources);
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(engine.run_until(page_waits, 120));
  const std::vector<uint32_t> before = picture(engine);

  strip_click(engine, "セーブ");
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
  ASSERT_TRUE(engine.run_until(no_transition, 120));
  click(engine, 45, 145);  // slot 3
  ASSERT_TRUE(fs::exists(game.file("save/save03.sav")));
  const VariableBank saved = g_banks;  // as the slot file holds them
  click(engine, 300, 20, kit::MOUSE_INPUT_RIGHT);  // closes the screen
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);

  click(engine, 300, 300);  // the story goes on
  ASSERT_TRUE(engine.run_until(page_waits, 120));
  ASSERT_EQ(g_banks.V[100], 9);
  ASSERT_NE(picture(engine), before);

  strip_click(engine, "ロード");
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
  ASSERT_TRUE(engine.run_until(no_transition, 120));
  click(engine, 45, 145);
  ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_LOAD);
  const ConfirmPanel& panel = g_confirm_panel;
  click(engine, panel.left_x + 4, panel.left_y + 4);  // yes
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_transition.kind, 15);
  ASSERT_TRUE(engine.run_until(no_transition, 120));
  engine.run_frames(1);

  EXPECT_TRUE(picture(engine) == before);
  EXPECT_EQ(g_banks.V, saved.V);
  EXPECT_EQ(g_banks.F, saved.F);
  for (size_t i = 0; i < g_banks.S.size(); ++i) {
    // Every poll writes the buttons to S5; the message window (not part of
    // this game) sets the window style word S803 again.
    if (i == 5 || i == 803) continue;
    EXPECT_EQ(g_banks.S[i], saved.S[i]) << "S" << i;
  }
}

}  // namespace

// A long timed wait of the script belongs to the scene it waits in: a
// return to the title or a load answered during it starts the next script
// in the next frame, instead of leaving the screen still until the old wait
// has run out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/frame.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using test_support::TempFolder;

// The quick save is made during the short wait; V7 follows it, then the
// long wait. "stitle" sets V9.
void build_game(const TempFolder& game) {
  const std::string config = test_support::read_fixture("minimal-game.cfg") + "quick_save_page = 1\n";
  ASSERT_TRUE(test_support::write_game_config(game.path(), config));
  test_support::pack_archive(
      game.path(), "kr_scr.kru", authoring::PackKind::Script,
      {test_support::script_entry("_start", "!S1=1\n@SLEEP 300\n!V7=1\n@SLEEP 30000\n@STOP\n"),
       test_support::script_entry("stitle", "!V9=1\n@STOP\n")});
  // The engine mounts a picture archive at start.
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("R", 4, 4, 0xFFFF0000u)});
}

void answer_yes(EngineDriver& engine, int kind) {
  ASSERT_TRUE(engine.run_until([kind] { return g_words.ConfirmKind == kind; }, 10));
  engine.click_at(engine.frames_run(), g_confirm_panel.left_x + 4, g_confirm_panel.left_y + 4);
  engine.run_frames(1);
}

struct ReturnCase {
  const char* name;
  // Run during the long wait; ends with the frame that answered.
  std::function<void(EngineDriver&)> act;
  std::function<bool()> next_script_ran;
  int frames;  // within which the next script runs
};

TEST(ReturnInsideAWait, TheNextScriptStartsAtOnce) {
  const ReturnCase cases[] = {
      {"return to the title",
       [](EngineDriver& engine) {
         const std::string end = platform::utf8_to_cp932("終了");
         ASSERT_TRUE(kit::choose_menu_item({end, platform::utf8_to_cp932("タイトルへ戻る")}));
         engine.run_frames(1);
         answer_yes(engine, CONFIRM_KIND_TITLE);
       },
       [] { return g_banks.V[9] == 1; }, 1},
      // The load fades in over 31 frames and goes back into the short wait,
      // after which V7 (0 in the save) is set again.
      {"quick load", [](EngineDriver& engine) { engine.key_at(engine.frames_run(), kit::KEY_L); engine.run_frames(1); },
       [] { return g_banks.V[7] == 1; }, 60},
  };
  for (const ReturnCase& c : cases) {
    TempFolder game;
    build_game(game);
    EngineDriver engine(game.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING) << c.name;
    engine.key_at(5, kit::KEY_S);
    ASSERT_TRUE(engine.run_until([] { return g_banks.V[7] == 1 && g_words.ConfirmKind == 0; })) << c.name;
    ASSERT_GT(g_words.TimedWaitMs, 20000) << c.name;
    ASSERT_NO_FATAL_FAILURE(c.act(engine)) << c.name;
    EXPECT_TRUE(engine.run_until(c.next_script_ran, c.frames)) << c.name;
  }
}

}  // namespace

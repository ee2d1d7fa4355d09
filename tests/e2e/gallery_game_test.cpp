// The gallery in a built game played frame by frame: a picture shown in one
// run is unlocked in the next, the viewer steps by clicks, a scene plays as a
// recollection and returns to its page with the story's state as it was,
// and EXIT goes on after VIEWER. The gallery's music plays on across the
// recollection.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "gallery_driving.h"
#include "screens/gallery.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using authoring::PackKind;
using test_support::script_entry;
using test_support::solid_picture_entry;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiGallery\"\n"
    "window_title = \"Emaki gallery\"\n"
    "game_width = 320\n"
    "game_height = 240\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n";

// Tab bar: definition 1 at (0, 0), definition 2 at (50, 0). Definition 1
// holds CG01 and CG02 in item 1; definition 2 two pages of one scene each.
constexpr const char* VIEW =
    "#RULE_VIEWER\n"
    ":VIEW_0\n{\nM1:0,0,50,20\nM2:50,0,100,20\n}\n"
    ":VIEW_1\n{\nTYPE:0\nGRA:PAGE,PAGE\nTHM_SIZE:40,30\nSET:1\nEXIT:280,220,320,240\n1:20,40\n}\n"
    "{\n1:T1,CG01,CG02\n}\n"
    ":VIEW_2\n{\nTYPE:1\nGRA:PAGE,PAGE\nTHM_SIZE:40,30\nMUSIC:1\nSET:2\nNEXT:240,220,280,240\nEXIT:280,220,320,240\n"
    "1:20,40\n}\n"
    "{\n1:0,SCENE,FIRST,T1\n}\n{\n1:0,SCENE.SECOND,SECOND,T1\n}\n";

void write_game(const test_support::TempFolder& game) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(
      game.path(), "kr_scr.kru", PackKind::Script,
      {script_entry("_START", "@BG CG01,0\n!E0=1\n@SLEEP 9000\n"),
       script_entry("_VIEW", VIEW),
       script_entry("MENU", "!V20=7\n@CALL OUTER\n!V21=1\n@SLEEP 9000\n"),
       script_entry("OUTER", "@VIEWER 1\n!V22=1\n@SLEEP 9000\n"),
       script_entry("SCENE", "!V10=1\n@RETURN\n:SECOND\n!V10=5\n@CALL SUB\n@SELOOP RAIN,0\n@SLEEP 100\n@RETURN\n"),
       script_entry("SUB", "!V11=1\n@RETURN\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", PackKind::Graphic,
                             {solid_picture_entry("CG01", 320, 240, 0xFF00C000u),
                              solid_picture_entry("CG02", 320, 240, 0xFF0000C0u),
                              solid_picture_entry("PAGE", 320, 240, 0xFF404040u),
                              solid_picture_entry("T1", 40, 30, 0xFFC0C000u)});
  test_support::pack_archive(
      game.path(), "kr_ogm.kru", PackKind::Media,
      {test_support::pack_entry("BGM01", test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 440, 0.5)))});
  test_support::write_bytes(
      game.file("kr_se.kru"),
      authoring::write_kit_archive(
          {{"RAIN.ogg", test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 440, 0.5))}}, {}));
}

// Runs frames until the condition holds; false after limit frames.
using gallery_driving::click;

TEST(GalleryGameTest, SeenInOneRunUnlockedInTheNextWithRecollectionAndExit) {
  test_support::TempFolder game;
  write_game(game);
  {
    EngineDriver engine(game.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    engine.run_frames(5);
    EXPECT_EQ(g_strings.background_name, "CG01");
    engine.end();
  }
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(jump_to_script_label("MENU", 0));
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY; }));
  EXPECT_EQ(g_gallery.entries[0][0].state, ENTRY_SEEN);

  click(engine, 30, 50);  // the item opens the viewer on CG01
  EXPECT_EQ(g_gallery.viewer.shown, "CG01");
  click(engine, 30, 50);
  EXPECT_EQ(g_gallery.viewer.shown, "CG02");
  click(engine, 30, 50);
  EXPECT_EQ(g_gallery.viewer.open, 0);

  click(engine, 60, 10);  // the tab of definition 2
  ASSERT_EQ(g_gallery.definition, 2);
  const int music = g_sound.bgm;
  ASSERT_NE(music, -1);
  click(engine, 250, 230);
  click(engine, 250, 230);  // a second NEXT without a move
  EXPECT_EQ(g_gallery.page, 0);
  click(engine, 250, 230);
  ASSERT_EQ(g_gallery.page, 1);

  g_history.text = {"a page read before"};
  const int depth = g_script.call_stack.depth;
  const int32_t pc = g_script.slots[0].pc;
  click(engine, 30, 50);  // the scene of page 1
  ASSERT_TRUE(engine.run_until([] { return get_variable(10) == 5; }));
  EXPECT_EQ(GameState()[1], 2);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_TRUE(g_history.text.empty());
  ASSERT_TRUE(engine.run_until([] { return g_sound.loop[0].handle != -1; }));

  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY; }));
  EXPECT_EQ(get_variable(11), 1);
  EXPECT_EQ(g_gallery.definition, 2);
  EXPECT_EQ(g_gallery.page, 1);
  EXPECT_EQ(g_script.call_stack.depth, depth);
  EXPECT_EQ(g_strings.script_slot_names[0], "OUTER");
  EXPECT_EQ(g_script.slots[0].pc, pc);
  EXPECT_EQ(g_history.text, std::vector<std::string>{"a page read before"});
  EXPECT_EQ(g_sound.loop[0].handle, -1);
  EXPECT_EQ(g_sound.bgm, music) << "the gallery's music plays on";
  EXPECT_EQ(GameState()[1], 0);

  click(engine, 290, 230);  // EXIT
  ASSERT_TRUE(engine.run_until([] { return get_variable(22) == 1; }));
  EXPECT_EQ(GameState()[0], 2);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
}

}  // namespace

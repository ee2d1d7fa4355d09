// Auto mode belongs to one play: a new-game reset that the script reaches
// under auto mode ends it, so the new play's first page waits for a click.
#include <gtest/gtest.h>

#include <string>

#include "kit/frame.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using test_support::TempFolder;

TEST(NewGameAuto, TheResetEndsAutoMode) {
  TempFolder game;
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
  // The script shows a page, resets with GAMEINIT, then shows a second page; V7 is set only once
  // that second page has been passed, and the long sleep keeps the script from ending.
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start",
                                                         "!S1=1\n"
                                                         "前のプレイの最後のページ。\n"
                                                         "@GAMEINIT\n"
                                                         "!S1=1\n"
                                                         "新しいプレイの最初のページ。\n"
                                                         "!V7=1\n"
                                                         "@SLEEP 99999\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  // The A key is pressed only after the text state reads 1, so auto mode starts while the first
  // play's page is up.
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }));
  engine.key_at(engine.frames_run(), kit::KEY_A);
  // Two frames let the key press take effect before AutoSpeed is checked for being nonzero.
  engine.run_frames(2);
  ASSERT_NE(g_words.AutoSpeed, 0);
  // Stops at whichever comes first, V7 set or AutoSpeed back at 0, within 1200 frames; the next
  // line then requires the latter.
  ASSERT_TRUE(engine.run_until([] { return g_banks.V[7] == 1 || g_words.AutoSpeed == 0; }, 1200));
  EXPECT_EQ(g_words.AutoSpeed, 0);
  // Six hundred frames pass with no input, so V7 still being 0 means the second page waited.
  engine.run_frames(600);
  EXPECT_EQ(g_banks.V[7], 0) << "the new play's first page went on by itself";
}

}  // namespace

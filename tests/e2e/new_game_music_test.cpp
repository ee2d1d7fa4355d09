// The music plays on across a new-game reset: a game saved after the reset
// loads with its music, and the same music asked for again continues.
#include <gtest/gtest.h>

#include <string>

#include "kit/frame.h"
#include "kit/sound.h"
#include "present/sound.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using test_support::TempFolder;

// The music starts, a wait lets the test note its sound, then the reset; S1
// lets the game be saved.
void build_game(const TempFolder& game, const std::string& after_reset) {
  // S1 is set again after the reset so the save key still works in the new play.
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg") +
                                                               test_support::read_fixture("save-pages.cfg")));
  // The after_reset text lands between the reset and V1=1, so V1 marks the point past both the
  // reset and any repeated MUSIC command.
  const std::string start = "@MUSIC 1\n@SLEEP 100\n@GAMEINIT\n!S1=1\n" + after_reset + "!V1=1\n@SLEEP 99999\n";
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", start)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
  // The media archive holds a single Ogg tone named BGM01.
  test_support::pack_archive(
      game.path(), "kr_ogm.kru", authoring::PackKind::Media,
      {test_support::pack_entry("BGM01", test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 440, 0.5)))});
}

// Both must hold: game state 808 reads 1 and the kit reports the handle in g_sound.bgm as playing.
bool music_one_plays() { return GameState()[808] == 1 && kit::CheckSoundMem(g_sound.bgm) == 1; }
bool reset_done() { return g_banks.V[1] == 1; }

TEST(NewGameMusic, PlaysOnAcrossTheResetASaveAndALoad) {
  const struct {
    const char* name;
    const char* after_reset;
  } cases[] = {{"reset alone", ""}, {"the same music again", "@MUSIC 1\n"}};
  // Each case gets its own folder and engine, so nothing carries over between them.
  for (const auto& c : cases) {
    TempFolder game;
    build_game(game, c.after_reset);
    EngineDriver engine(game.path());
    ASSERT_TRUE(engine.run_until(music_one_plays)) << c.name;
    // The handle is kept so later checks tell a continued track (same handle) from a fresh one
    // (new handle).
    const int before_reset = g_sound.bgm;
    ASSERT_TRUE(engine.run_until(reset_done)) << c.name;
    EXPECT_TRUE(music_one_plays()) << c.name;
    EXPECT_EQ(g_sound.bgm, before_reset) << c.name << ": the track continues";

    // S saves; the save opens a notice that must close before the load key is pressed.
    engine.key_at(engine.frames_run(), kit::KEY_S);
    engine.run_frames(2);
    ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; })) << c.name << ": the saved notice closes";
    // L loads the save just made; a new handle with music one playing means the load started the
    // saved music again.
    engine.key_at(engine.frames_run(), kit::KEY_L);
    engine.run_frames(2);
    EXPECT_NE(g_sound.bgm, before_reset) << c.name << ": the load starts the saved music afresh";
    EXPECT_TRUE(music_one_plays()) << c.name << ": the loaded game plays its music";
  }
}

}  // namespace

// Sounds the first script plays at once start while the master volume still
// rises from the start's focus gain; they end at their full level.
#include <gtest/gtest.h>

#include "authoring/kit_archive_writer.h"
#include "kit/sound.h"
#include "present/sound.h"
#include "script/banks.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/sound_levels.h"

namespace {

using test_support::sound_level;

// The effect starts while the master volume is still rising, so the check after 30 frames shows
// whether the effect's level follows that rise or ends at its own level.
TEST(StartSounds, AnEffectPlayedAtOnceEndsAtItsFullLevel) {
  test_support::TempFolder game;
  // In the volume line, 200 is the only value below 255. It is the level the effect is expected to
  // settle at.
  ASSERT_TRUE(test_support::write_game_config(
      game.path(), test_support::read_fixture("minimal-game.cfg") + "default_volumes = 255, 255, 255, 200, 255\n"));
  // The start script plays DING at once, then sleeps long enough that the script never moves on
  // during the test.
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", "@SE DING\n@SLEEP 99999\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
  // The tone is long so it still plays after the 30 frames that follow.
  const auto long_tone = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8 * 3000, 440, 0.5));
  test_support::write_bytes(game.file("kr_se.kru"), authoring::write_kit_archive({{"DING.ogg", long_tone}}, {}));
  EngineDriver engine(game.path());
  // A value of -1 in g_sound.se means no effect has started yet.
  ASSERT_TRUE(engine.run_until([] { return g_sound.se != -1; }));
  const int effect = g_sound.se;
  engine.run_frames(30);
  // The handle must be unchanged, so the level is read from the same effect that started at once.
  ASSERT_EQ(g_sound.se, effect);
  EXPECT_TRUE(is_se_playing());
  EXPECT_EQ(sound_level(effect), volume_to_level(200));
  // This keeps the equality check above from passing because both levels are zero.
  EXPECT_GT(volume_to_level(200), 0);
}

}  // namespace

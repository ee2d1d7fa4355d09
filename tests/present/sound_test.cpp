// The engine's sound channels on built games: voice and effect lookup,
// levels, fades, the pool and music, on the silent mixer of a headless run.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/sound.h"
#include "present/sound.h"
#include "script/banks.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/game_builder_archives.h"
#include "support/sound_levels.h"

namespace {

using test_support::sound_level;

// An Ogg of that many milliseconds, so a test can tell files apart by length.
std::vector<uint8_t> ogg_of_ms(int ms) {
  // At 8000 Hz, 8 frames of tone last one millisecond, so 8 * ms frames give a file exactly ms
  // long; for example, 500 gives 4000 frames.
  return test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8 * ms, 440, 0.5));
}

class SoundChannelsTest : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    kit::set_headless(true);
    kit::set_virtual_clock(0);
    kit::SetDXArchiveExtension("KRU");
    test_support::pack_required_archives(folder());
    // Settings 90 to 94 start at 255, so every level is full unless a test lowers one. Word 90 is
    // the master level and 93 the effect level that the tests below lower. Game word 16 is the
    // refresh rate that fades count frames by.
    for (int i = 90; i <= 94; ++i) SettingsBlock()[i] = 255;
    GameState()[16] = 60;
  }

  void kit_archive(const std::string& name, const std::vector<authoring::KitArchiveFile>& files) {
    test_support::write_bytes(game_.file(name), authoring::write_kit_archive(files, {}));
  }

  // Starts the sound layer with the window active.
  void start() {
    // mount_archives must succeed before init_sound, since the sound layer finds its files in the
    // mounted archives.
    ASSERT_TRUE(mount_archives());
    init_sound();
    // Without sound_active set, volume_to_level gives 0 for everything, as the first test shows.
    g_sound.sound_active = 1;
  }

  static void run_ms(int ms) {
    // The clock moves first so that service_sounds sees every sound shorter than the time run as
    // ended.
    kit::set_virtual_clock(kit::virtual_clock() + ms);
    kit::service_sounds();
  }
};

TEST_F(SoundChannelsTest, VolumeFollowsTheCurveTheMasterAndTheFocus) {
  start();
  // Each pair is a volume and the level it should map to. Anything at 255 or above gives 255,
  // anything at 8 or below gives 0, and 128 lands well below half at 20.
  const std::pair<int, int> cases[] = {{255, 255}, {128, 20}, {8, 0}, {-40, 0}, {100000, 255}};
  for (const auto& [volume, level] : cases) EXPECT_EQ(volume_to_level(volume), level) << volume;
  SettingsBlock()[90] = -255;
  EXPECT_EQ(volume_to_level(255), 0) << "a negative master gives no negative index";
  SettingsBlock()[90] = 255;
  // A panic overlay mutes everything, and so does an inactive sound layer below.
  g_words.OverlayMode = OVERLAY_PANIC;
  EXPECT_EQ(volume_to_level(255), 0);
  g_words.OverlayMode = OVERLAY_NONE;
  g_sound.sound_active = 0;
  EXPECT_EQ(volume_to_level(255), 0);
}

TEST_F(SoundChannelsTest, VoicesAreFoundNewestArchiveFirst) {
  kit_archive("kr_cv.kru", {{"A001.ogg", ogg_of_ms(500)}, {"A002.ogg", ogg_of_ms(500)}});
  kit_archive("kr_cv2.kru", {{"B001.ogg", ogg_of_ms(500)}});
  // kr_cv5 is mounted after kr_cv, so its 200 ms A001 wins over the 500 ms one. After 300 ms the
  // short one has already ended.
  kit_archive("kr_cv5.kru", {{"A001.ogg", ogg_of_ms(200)}, {"A002X.ogg", ogg_of_ms(200)}});
  start();
  play_voice("A001");
  run_ms(300);
  EXPECT_FALSE(is_voice_playing()) << "the fifth archive's short voice";

  play_voice("A002");
  run_ms(300);
  EXPECT_TRUE(is_voice_playing()) << "without a changed name the plain voice";
  // With game word 6 set, A002 resolves to A002X from the fifth archive, which is only 200 ms
  // long.
  GameState()[6] = 1;
  play_voice("A002");
  run_ms(300);
  EXPECT_FALSE(is_voice_playing()) << "with a changed name the X variant";

  // With setting 59 set, B001, found only in kr_cv2, is not played and one error naming it is
  // reported. Once the setting is cleared, the same voice plays.
  SettingsBlock()[59] = 1;
  play_voice("B001");
  EXPECT_FALSE(is_voice_playing());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("CV: B001"), std::string::npos);
  SettingsBlock()[59] = 0;
  play_voice("B001");
  EXPECT_TRUE(is_voice_playing());
}

TEST_F(SoundChannelsTest, MutedCharactersLeaveThePlayingVoiceAlone) {
  kit_archive("kr_cv.kru", {{"A001.ogg", ogg_of_ms(500)}, {"HERO01.ogg", ogg_of_ms(500)}});
  start();
  // Pattern slot 3 matches HERO01 and gives it a volume scale of 128. Setting 73 mutes the
  // characters that match.
  g_strings.voice_name_patterns[3] = "HERO";
  g_config.voice_volume_scale[3] = 128;
  SettingsBlock()[73] = 1;
  play_voice("A001");
  const int playing = g_sound.voice;
  play_voice("HERO01");
  // A muted voice neither replaces nor stops the voice already playing.
  EXPECT_EQ(g_sound.voice, playing);
  EXPECT_TRUE(is_voice_playing());
  SettingsBlock()[73] = 0;
  play_voice("HERO01");
  // Unmuted, the matched voice plays at the level of its scale, not at the full 255.
  EXPECT_EQ(sound_level(g_sound.voice), volume_to_level(128));
  stop_voice();
  EXPECT_EQ(g_sound.voice, -1);
}

TEST_F(SoundChannelsTest, LoopFadesInOver33FramesAt60HzAnd26At75) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}});
  start();
  for (const auto& [rate, frames] : {std::pair{60, 33}, std::pair{75, 26}}) {
    GameState()[16] = rate;
    fade_in_loop_se("RAIN", 3, 0);
    LoopSeChannel& loop = g_sound.loop[3];
    // The step is a fixed fraction of 65536 per frame. At 60 Hz it is 65536 / 33 = 1985, and at 75
    // Hz it is 65536 / 26 = 2520.
    EXPECT_EQ(loop.step, 65536 / frames);
    for (int i = 0; i < frames; ++i) sound_frame_update();
    // After the counted frames the sum falls just short of full because the step was truncated: 33
    // * 1985 = 65505 and 26 * 2520 = 65520. The level already reads 255.
    EXPECT_EQ(loop.volume, frames * (65536 / frames));
    EXPECT_EQ(sound_level(loop.handle), 255);
    sound_frame_update();
    // One more frame clamps the volume to 65536 and ends the fade by zeroing the step.
    EXPECT_EQ(loop.volume, 65536);
    EXPECT_EQ(loop.step, 0);
  }
  EXPECT_EQ(g_strings.LoopSeName, "RAIN");
  GameState()[16] = 0;
  fade_out_loop_se(0, 600);
  // 600 ms at 60 frames a second is 10 frames, and -65536 / 10 truncates toward zero to -6553.
  EXPECT_EQ(g_sound.loop[3].step, -65536 / 10) << "a refresh rate of 0 counts as 60";
}

TEST_F(SoundChannelsTest, ABgmFadeHoldsLoopFadesAndLasts3000OverStepFrames) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}});
  test_support::pack_archive(folder(), "kr_ogm.kru", authoring::PackKind::Media,
                             {test_support::pack_entry("BGM01", ogg_of_ms(500))});
  start();
  play_bgm(1);
  ASSERT_NE(g_sound.bgm, -1);
  // Game word 808 holds the number of the playing BGM.
  EXPECT_EQ(GameState()[808], 1);
  const int bgm = g_sound.bgm;
  play_bgm(1);
  EXPECT_EQ(g_sound.bgm, bgm) << "the playing number changes nothing";
  play_loop_se("RAIN", 2);
  fade_out_loop_se(2, 2000);
  // Starting the fade clears word 808, which is why play_bgm(1) after the fade is not treated as
  // the number already playing.
  start_bgm_fade_out(10);
  EXPECT_EQ(GameState()[808], 0);
  // A fade of 10 lasts 3000 / 10 = 300 frames. After 299 the BGM still plays and the loop fade has
  // not moved.
  for (int i = 0; i < 299; ++i) sound_frame_update();
  EXPECT_EQ(g_sound.bgm, bgm);
  EXPECT_EQ(g_sound.loop[2].volume, 65536) << "looped fades wait while the BGM fades";
  sound_frame_update();
  // The 300th frame ends the BGM. Only on the next frame does the held loop fade-out take its
  // first step.
  EXPECT_EQ(g_sound.bgm, -1);
  sound_frame_update();
  EXPECT_LT(g_sound.loop[2].volume, 65536);
  play_bgm(1);
  EXPECT_NE(g_sound.bgm, -1) << "after a fade-out the same number starts again";
}

TEST_F(SoundChannelsTest, AVoiceLowersLoopedEffectsByS2Tenths) {
  kit_archive("kr_cv.kru", {{"A001.ogg", ogg_of_ms(500)}});
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}});
  start();
  play_loop_se("RAIN", 0);
  // Game word 2 gives the drop in tenths, so 3 leaves looped effects at 7 * 255 / 10 = 178 while a
  // voice plays.
  GameState()[2] = 3;
  play_voice("A001");
  update_sound_volumes();
  EXPECT_EQ(sound_level(g_sound.loop[0].handle), volume_to_level(7 * 255 / 10));
  // The 500 ms voice has ended by 600 ms, so the loop returns to full.
  run_ms(600);
  update_sound_volumes();
  EXPECT_EQ(sound_level(g_sound.loop[0].handle), 255);
}

TEST_F(SoundChannelsTest, TheNinthPooledSoundReplacesSlotZero) {
  kit_archive("kr_se.kru", {{"DING.ogg", ogg_of_ms(500)}});
  start();
  // Eight calls fill the eight pool slots. The ninth has no free slot, so it stops the sound in
  // slot 0 and takes its place.
  for (int i = 0; i < 8; ++i) play_pooled_sound("DING");
  const int first = g_sound.pool[0];
  play_pooled_sound("DING");
  EXPECT_NE(g_sound.pool[0], first);
  EXPECT_EQ(kit::CheckSoundMem(first), -1);
  run_ms(600);
  // Every 500 ms sound has ended by 600 ms, and reaping frees each slot back to -1.
  reap_pooled_sounds();
  for (int handle : g_sound.pool) EXPECT_EQ(handle, -1);
  // A name found in no archive reports an error that quotes the name.
  play_pooled_sound("NOPE");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("SE: NOPE"), std::string::npos);
}

TEST_F(SoundChannelsTest, StoppingEightLoopsNeverWaits) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}});
  start();
  for (int ch = 0; ch < 8; ++ch) play_loop_se("RAIN", ch);
  const int clock = kit::virtual_clock();
  // Channel 0 stops every looped channel at once. The unchanged virtual clock shows that none of
  // them waits for a fade.
  stop_loop_se(0);
  EXPECT_EQ(kit::virtual_clock(), clock);
  for (const LoopSeChannel& loop : g_sound.loop) EXPECT_EQ(loop.handle, -1);
  EXPECT_EQ(g_strings.LoopSeName, "");
}

// The name of the looped effect is what a save starts again: it goes when
// a fade-out leaves no looped channel playing, and stays while one plays.
// A save names the loop a load starts again: the one started last among
// those still playing, or none.
TEST_F(SoundChannelsTest, ALoopFadedOutOrStoppedLeavesTheNameOfOneStillPlaying) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}, {"WIND.ogg", ogg_of_ms(300)}, {"BIRDS.ogg", ogg_of_ms(300)}});
  start();
  // Channels 2 and 3 play. The name follows WIND, the later start, until WIND's fade ends.
  play_loop_se("RAIN", 2);
  play_loop_se("WIND", 3);
  fade_out_loop_se(3, 600);  // 600 / 60 = 10 frames: a step of -6553 ends in the 11th
  for (int i = 0; i < 10; ++i) sound_frame_update();
  EXPECT_EQ(g_strings.LoopSeName, "WIND") << "WIND is still fading";
  sound_frame_update();
  ASSERT_EQ(g_sound.loop[3].handle, -1);
  EXPECT_EQ(g_strings.LoopSeName, "RAIN") << "RAIN still plays";
  fade_out_loop_se(2, 600);
  for (int i = 0; i < 11; ++i) sound_frame_update();
  ASSERT_EQ(g_sound.loop[2].handle, -1);
  EXPECT_EQ(g_strings.LoopSeName, "");

  play_loop_se("RAIN", 1);
  play_loop_se("BIRDS", 5);
  play_loop_se("WIND", 3);
  // Stopping RAIN leaves WIND as the latest start that is still playing.
  stop_loop_se(1);
  EXPECT_EQ(g_strings.LoopSeName, "WIND");
  play_loop_se("", 3);  // an empty name stops the channel as stop_loop_se does
  EXPECT_EQ(g_strings.LoopSeName, "BIRDS");
  stop_loop_se(0);  // every channel
  EXPECT_EQ(g_strings.LoopSeName, "");
}

// Over generated runs of loop starts, stops, fades and frames, the name a
// save keeps is always that of the loop started last among those still
// playing, or none.
TEST_F(SoundChannelsTest, TheSavedLoopNameIsAlwaysTheLatestLoopStillPlaying) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}, {"WIND.ogg", ogg_of_ms(300)}});
  start();
  const std::array<std::string, 2> names = {"RAIN", "WIND"};
  // Each seed replays a fixed sequence of 60 random actions and checks the saved name against a
  // model after every one.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    stop_loop_se(0);
    // The model records, for each channel, the name last started there and a running start count.
    std::array<std::string, LOOP_SE_CHANNELS> started_name{};
    std::array<int, LOOP_SE_CHANNELS> started_at{};
    int starts = 0;
    const auto started = [&](int channel, const std::string& name) {
      started_name[channel] = name;
      started_at[channel] = ++starts;
    };
    for (int step = 0; step < 60; ++step) {
      const int channel = pick(LOOP_SE_CHANNELS);
      const std::string& name = names[pick(2)];
      switch (pick(6)) {
        case 0: play_loop_se(name, channel); started(channel, name); break;
        case 1: fade_in_loop_se(name, channel, 100); started(channel, name); break;
        // A crossfade picks its own channel, so the model reads the channel back from
        // crossfade_index.
        case 2: crossfade_loop_se(name, 100); started(g_sound.crossfade_index, name); break;
        case 3: stop_loop_se(channel); break;
        case 4: fade_out_loop_se(channel, 100); break;
        default: for (int frames = pick(4); frames > 0; --frames) sound_frame_update();
      }
      std::string expected;
      int latest = 0;
      for (int ch = 0; ch < LOOP_SE_CHANNELS; ++ch) {
        // The expected name belongs to the playing channel with the highest start count, or is
        // empty if no channel plays.
        if (g_sound.loop[ch].handle == -1 || started_at[ch] <= latest) continue;
        latest = started_at[ch];
        expected = started_name[ch];
      }
      ASSERT_EQ(g_strings.LoopSeName, expected) << "seed " << seed << ", step " << step;
    }
  }
}

TEST_F(SoundChannelsTest, LoopChannelsOutsideZeroToSevenAreContentErrors) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}});
  start();
  // Each of the four calls names a channel outside 0 to 7. Each reports one error and starts
  // nothing.
  play_loop_se("RAIN", 8);
  fade_in_loop_se("RAIN", -1, 0);
  fade_out_loop_se(9, 0);
  stop_loop_se(100);
  EXPECT_EQ(errors_.size(), 4u);
  for (const LoopSeChannel& loop : g_sound.loop) EXPECT_EQ(loop.handle, -1);
}

TEST_F(SoundChannelsTest, LosingTheFocusSilencesAndRegainingRampsTheMaster) {
  kit_archive("kr_se.kru", {{"RAIN.ogg", ogg_of_ms(300)}});
  start();
  play_loop_se("RAIN", 0);
  const int loop = g_sound.loop[0].handle;
  sound_frame_update();
  EXPECT_EQ(sound_level(loop), 255);
  kit::inject_active(false);
  // With the focus lost, the level drops to 0 on the next frame.
  sound_frame_update();
  EXPECT_EQ(sound_level(loop), 0);
  kit::inject_active(true);
  sound_frame_update();
  EXPECT_EQ(sound_level(loop), 0) << "the master starts again from 0";
  // Partway through the ramp, at 128 ms, the level lies strictly between 0 and 255. By 328 ms it
  // is full.
  kit::set_virtual_clock(kit::virtual_clock() + 128);
  sound_frame_update();
  EXPECT_GT(sound_level(loop), 0);
  EXPECT_LT(sound_level(loop), 255);
  kit::set_virtual_clock(kit::virtual_clock() + 200);
  sound_frame_update();
  EXPECT_EQ(sound_level(loop), 255);
  EXPECT_EQ(SettingsBlock()[90], 255) << "the ramp leaves the setting alone";
  // With setting 57 set, losing the focus keeps the level.
  SettingsBlock()[57] = 1;
  kit::inject_active(false);
  sound_frame_update();
  EXPECT_EQ(sound_level(loop), 255) << "kept while inactive";
}

TEST_F(SoundChannelsTest, SoundsStartedWhileTheMasterRisesEndAtTheirFullLevel) {
  kit_archive("kr_cv.kru", {{"A001.ogg", ogg_of_ms(2000)}});
  kit_archive("kr_se.kru", {{"DING.ogg", ogg_of_ms(2000)}, {"SSE01.ogg", ogg_of_ms(2000)}});
  start();
  SettingsBlock()[93] = 128;
  const int se_full = volume_to_level(128);
  play_voice("A001");
  const int before = g_sound.voice;
  kit::inject_active(false);
  sound_frame_update();
  kit::inject_active(true);
  // Losing and regaining the focus restarts the master ramp from 0 before the four sounds start.
  sound_frame_update();
  struct Case {
    const char* what;
    void (*play)();
    int* (*handle)();
    // full is the level each sound should reach once the ramp ends: the effect level for effects,
    // and 255 for the pooled voice.
    int full;
  };
  const Case cases[] = {
      {"effect", [] { play_se("DING"); }, [] { return &g_sound.se; }, se_full},
      {"system sound", [] { play_system_se(1); }, [] { return &g_sound.system_se; }, se_full},
      {"pooled voice", [] { play_pooled_sound("A001"); }, [] { return &g_sound.pool[0]; }, 255},
      {"pooled effect", [] { play_pooled_sound("DING"); }, [] { return &g_sound.pool[1]; }, se_full},
  };
  for (const Case& c : cases) c.play();
  // 64 ms into the ramp, each new sound sits between silence and its full level.
  kit::set_virtual_clock(kit::virtual_clock() + 64);
  sound_frame_update();
  for (const Case& c : cases) {
    EXPECT_GT(sound_level(*c.handle()), 0) << c.what << " rises with the master";
    EXPECT_LT(sound_level(*c.handle()), c.full) << c.what;
  }
  kit::set_virtual_clock(kit::virtual_clock() + 300);
  sound_frame_update();
  for (const Case& c : cases) EXPECT_EQ(sound_level(*c.handle()), c.full) << c.what;
  EXPECT_EQ(g_sound.voice, before);
  EXPECT_EQ(sound_level(before), 255) << "a voice that played before the rise keeps its level";
  // Once the ramp ends, no sound is left following it.
  EXPECT_TRUE(g_sound.ramp_followers.empty());

  kit::inject_active(false);
  sound_frame_update();
  kit::inject_active(true);
  sound_frame_update();
  play_voice("A001");
  kit::set_virtual_clock(kit::virtual_clock() + 300);
  sound_frame_update();
  EXPECT_EQ(sound_level(g_sound.voice), 255) << "a voice started in the rise";
}

TEST_F(SoundChannelsTest, SystemSoundsAreDroppedWhileOnePlays) {
  kit_archive("kr_se3.kru", {{"SSE01.ogg", ogg_of_ms(300)}, {"SSE02.ogg", ogg_of_ms(300)}});
  start();
  play_system_se(1);
  const int first = g_sound.system_se;
  ASSERT_NE(first, -1);
  play_system_se(2);
  // While the first system sound plays, a second one is dropped rather than replacing it.
  EXPECT_EQ(g_sound.system_se, first);
  // The 300 ms sound has ended by 400 ms, so the next request plays.
  run_ms(400);
  play_system_se(2);
  EXPECT_NE(g_sound.system_se, first);
  play_system_se(9);
  EXPECT_TRUE(errors_.empty()) << "a missing system sound is not reported";
}

}  // namespace

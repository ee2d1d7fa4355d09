// The kit's sounds on the silent mixer of a headless run: loading, playing,
// looping, levels, fades and stream sounds, read back from the mix.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "formats/ogg_pages.h"
#include "kit/headless.h"
#include "kit/kit_file_layer.h"
#include "kit/sound.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"
#include "support/headless_kit_test.h"

namespace {

class KitSound : public test_support::HeadlessKitTest {
 protected:
  // Lets the kit's clock run on by ms.
  static void run_ms(int ms) {
    kit::set_virtual_clock(kit::virtual_clock() + ms);
    kit::service_sounds();
  }

  // The largest sample of the left channel in a stretch of the mix.
  static float peak(const std::vector<float>& mix, size_t first_frame, size_t frames) {
    float largest = 0.0f;
    for (size_t i = first_frame; i < first_frame + frames && 2 * i < mix.size(); ++i)
      largest = std::max(largest, std::fabs(mix[2 * i]));
    return largest;
  }

  // A stream sound of constant level 0.5 looping for 10 ms, with the mix
  // captured from then on.
  static int loud_loop_captured() {
    const int sound = kit::MakeStreamSoundMem(48000, 1, 4800);
    std::vector<int16_t> loud(4800, 16384);
    kit::WriteStreamSoundMem(sound, 0, loud.data(), 4800);
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_LOOP);
    run_ms(10);
    kit::capture_mix(true);
    return sound;
  }

  std::string write_ogg(const std::string& name, int rate, int channels, int frames) {
    const std::string path = game_.file(name);
    test_support::write_bytes(path, test_support::ogg_file(rate, channels,
                                                           test_support::sine_tone(rate, channels, frames, 440, 0.5)));
    return name;
  }
};

TEST_F(KitSound, VolumeLevelsInHundredthsOfADecibel) {
  const int sound = kit::MakeStreamSoundMem(48000, 1, 480);
  const std::pair<int, int> cases[] = {{255, 0}, {128, -299}, {64, -600}, {1, -2406}, {0, -10000}, {300, 0}, {-5, -10000}};
  for (const auto& [level, hundredths] : cases) {
    kit::ChangeVolumeSoundMem(level, sound);
    EXPECT_EQ(kit::GetVolumeSoundMem(sound), hundredths) << "level " << level;
  }
  EXPECT_EQ(kit::ChangeVolumeSoundMem(255, -1), -1);
}

TEST_F(KitSound, AnOggPlaysOnceForItsLengthOrLoops) {
  const std::string name = write_ogg("tone.ogg", 22050, 1, 22050);  // one second
  const int once = kit::LoadSoundMem(name.c_str());
  const int looped = kit::LoadSoundMem(name.c_str());
  ASSERT_NE(once, -1);
  ASSERT_NE(looped, once);
  EXPECT_EQ(kit::CheckSoundMem(once), 0);
  kit::PlaySoundMem(once, kit::DX_PLAYTYPE_BACK);
  kit::SetLoopPosSoundMem(500, looped);
  kit::PlaySoundMem(looped, kit::DX_PLAYTYPE_LOOP);
  run_ms(990);
  EXPECT_EQ(kit::CheckSoundMem(once), 1);
  run_ms(20);
  EXPECT_EQ(kit::CheckSoundMem(once), 0);
  run_ms(5000);
  EXPECT_EQ(kit::CheckSoundMem(looped), 1);
  kit::DeleteSoundMem(looped);
  EXPECT_EQ(kit::CheckSoundMem(looped), -1);
  EXPECT_EQ(kit::PlaySoundMem(looped, kit::DX_PLAYTYPE_BACK), -1);
}

// A damaged sound is named on stderr only with the kit's log on (`--debug`).
TEST_F(KitSound, MissingAndDamagedFilesGiveMinusOne) {
  EXPECT_EQ(kit::LoadSoundMem("missing.ogg"), -1);
  EXPECT_EQ(kit::last_sound_load_problem(), "") << "a missing file is no damaged one";
  test_support::write_bytes(game_.file("text.ogg"), {'n', 'o', 't', ' ', 'o', 'g', 'g'});
  // The kit prints nothing of its own: the engine reports the reason under
  // the name the game asked for.
  kit::set_file_log(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kit::LoadSoundMem("text.ogg"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(kit::last_sound_load_problem(), "not an Ogg Vorbis file");
  kit::set_file_log(false);
  std::vector<uint8_t> ogg = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 300, 0.5));
  ogg.resize(ogg.size() / 2);
  test_support::write_bytes(game_.file("cut.ogg"), ogg);
  const int cut = kit::LoadSoundMem("cut.ogg");
  if (cut != -1) {  // what survives of a cut file plays and ends
    kit::PlaySoundMem(cut, kit::DX_PLAYTYPE_BACK);
    run_ms(2000);
    EXPECT_EQ(kit::CheckSoundMem(cut), 0);
  }
}

// Bytes this process has read through system calls so far (the kernel's
// count, which every read of the file layer adds to).
int64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "/proc/self/io gives no rchar";
  return 0;
}

// A chain of streams plays whole only when pages follow the first stream to
// the file's end; anything else after it (junk, junk and another stream) is
// passed over unread and the first stream plays alone, so loading never
// costs more than reading the real pages.
TEST_F(KitSound, WhatFollowsTheFirstStreamPlaysOnlyWhenItIsPagesToTheEnd) {
  const auto one_second = [](int serial) {
    return test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 300, 0.5), serial);
  };
  const std::vector<uint8_t> first = one_second(1), second = one_second(2);
  const struct {
    const char* name;
    size_t junk;
    bool second_stream;
    int plays_ms;
  } cases[] = {
      {"junk.ogg", 300 * 1024, false, 1000},
      {"chained.ogg", 0, true, 2000},
      {"little_junk_then_stream.ogg", 100, true, 1000},
      {"long_junk_then_stream.ogg", 20 << 20, true, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = first;
    bytes.resize(first.size() + c.junk, 0);
    if (c.second_stream) bytes.insert(bytes.end(), second.begin(), second.end());
    test_support::write_bytes(game_.file(c.name), bytes);
    const int64_t read_before = bytes_read_so_far();
    const int sound = kit::LoadSoundMem(c.name);
    EXPECT_LT(bytes_read_so_far() - read_before, int64_t{1} << 20);
    ASSERT_NE(sound, -1);
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_BACK);
    run_ms(c.plays_ms - 10);
    EXPECT_EQ(kit::CheckSoundMem(sound), 1);
    run_ms(20);
    EXPECT_EQ(kit::CheckSoundMem(sound), 0);
  }
}

// A chain of more streams than real sounds hold (thirty thousand would
// overflow the Ogg library's stack while opening it), or one whose streams
// change their channel count, plays its first stream alone; a few streams of
// one channel count play whole. Many streams side by side from the start,
// which the Ogg library sorts out in a time that grows with their square,
// are refused, whatever follows them.
TEST_F(KitSound, ManyStreamsOrAChannelChangePlayTheFirstStreamAlone) {
  const auto tone = [](int channels, int frames) {
    return test_support::ogg_file(8000, channels, test_support::sine_tone(8000, channels, frames, 300, 0.5));
  };
  const std::vector<uint8_t> one_second = tone(1, 8000), tenth = tone(1, 800);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int plays_ms;
  } cases[] = {
      {"thirty_thousand.ogg", test_support::ogg_chain(one_second, tone(1, 80), 29999), 1000},
      {"seventeen.ogg", test_support::ogg_chain(one_second, tenth, 16), 1000},
      {"sixteen.ogg", test_support::ogg_chain(one_second, tenth, 15), 2500},
      {"mono_then_stereo.ogg", test_support::ogg_chain(one_second, tone(2, 8000), 1), 1000},
      {"long_mono_then_stereo.ogg", test_support::ogg_chain(tone(1, 8000 * 16), tone(2, 8000), 1), 16000},
      {"side_by_side.ogg", test_support::ogg_side_by_side(one_second, 30000), 0},
      {"side_by_side_then_link.ogg", test_support::ogg_side_by_side_then_link(one_second, 30000, tenth), 0},
      {"seventeen_side_by_side_then_link.ogg", test_support::ogg_side_by_side_then_link(one_second, 16, tenth), 0},
      {"sixteen_side_by_side_then_link.ogg", test_support::ogg_side_by_side_then_link(one_second, 15, tenth), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_bytes(game_.file(c.name), c.bytes);
    const int sound = kit::LoadSoundMem(c.name);
    if (c.plays_ms == 0) {
      EXPECT_EQ(sound, -1);
      continue;
    }
    ASSERT_NE(sound, -1);
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_BACK);
    for (int ms = 0; ms < c.plays_ms - 10; ms += 1000) run_ms(std::min(1000, c.plays_ms - 10 - ms));
    EXPECT_EQ(kit::CheckSoundMem(sound), 1);
    run_ms(20);
    EXPECT_EQ(kit::CheckSoundMem(sound), 0);
    kit::DeleteSoundMem(sound);
  }
}

// What the kit learns of a file is kept while its path, size and
// modification time stay: a file changed in place behind the kit's back
// keeps its old verdict, and is judged anew once its time moves.
TEST_F(KitSound, AFileIsJudgedOnceWhileItsPathSizeAndTimeStay) {
  const std::vector<uint8_t> one_second =
      test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 300, 0.5));
  const std::vector<uint8_t> refused = test_support::ogg_side_by_side(one_second, 20);
  std::vector<uint8_t> playable = one_second;
  playable.resize(refused.size(), 0);
  const std::string path = game_.file("kept.ogg");
  test_support::write_bytes(path, refused);
  EXPECT_EQ(kit::LoadSoundMem("kept.ogg"), -1);
  const auto written = std::filesystem::last_write_time(path);
  test_support::write_bytes(path, playable);
  std::filesystem::last_write_time(path, written);
  EXPECT_EQ(kit::LoadSoundMem("kept.ogg"), -1) << "judged once";
  std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
  EXPECT_NE(kit::LoadSoundMem("kept.ogg"), -1) << "judged anew";
}

// The first page of a stream, its body laced in segments of those sizes and
// its checksum set.
std::vector<uint8_t> first_page_of_stream(uint32_t serial, const std::vector<uint8_t>& lacing,
                                          const std::vector<uint8_t>& body) {
  std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, 0x02};
  page.resize(26, 0);
  write_le32(page.data() + 14, serial);
  page.push_back(static_cast<uint8_t>(lacing.size()));
  page.insert(page.end(), lacing.begin(), lacing.end());
  const size_t header = page.size();
  page.insert(page.end(), body.begin(), body.end());
  ogg_page checked{page.data(), static_cast<long>(header), page.data() + header, static_cast<long>(body.size())};
  ogg_page_checksum_set(&checked);
  return page;
}

// The first page of a stream that is no Vorbis stream, of that many bytes
// (282 to 65307).
std::vector<uint8_t> filler_page(uint32_t serial, size_t size) {
  size_t body = size - 27 - 255;
  std::vector<uint8_t> lacing(255, 0);
  for (uint8_t& segment : lacing) body -= segment = static_cast<uint8_t>(std::min<size_t>(body, 255));
  return first_page_of_stream(serial, lacing, std::vector<uint8_t>(size - 27 - 255, 0));
}

// A Vorbis identification header cut short is refused at every length it
// may be cut to, and nothing past its end is read, even where its page ends
// the walk's first block of the file (two streams side by side fill the
// block before it).
TEST(OggWalk, AnIdentificationHeaderCutShortIsRefusedAtEveryLength) {
  constexpr size_t kReadBlock = 64 * 1024;
  const std::vector<uint8_t> signature = {1, 'v', 'o', 'r', 'b', 'i', 's'};
  for (size_t length = signature.size(); length < 30; ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> header = signature;
    header.resize(length, 2);
    const std::vector<uint8_t> last = first_page_of_stream(1, {static_cast<uint8_t>(length)}, header);
    const size_t fillers = kReadBlock - last.size();
    std::vector<uint8_t> file = filler_page(2, fillers / 2);
    const std::vector<uint8_t> second = filler_page(3, fillers - fillers / 2);
    file.insert(file.end(), second.begin(), second.end());
    file.insert(file.end(), last.begin(), last.end());
    ASSERT_EQ(file.size(), kReadBlock);
    size_t at = 0;
    const OggVerdict verdict = judge_ogg_file(
        [&](uint8_t* buffer, size_t wanted) {
          const size_t got = std::min(wanted, file.size() - at);
          std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), got, buffer);
          at += got;
          return got;
        },
        static_cast<int64_t>(file.size()));
    EXPECT_FALSE(verdict.plays());
    EXPECT_EQ(verdict.problem, "its Vorbis identification header is cut short");
  }
}

TEST_F(KitSound, ALongOggIsDecodedAheadOfPlay) {
  const std::string name = write_ogg("long.ogg", 8000, 2, 8000 * 20);  // twenty seconds
  const int sound = kit::LoadSoundMem(name.c_str());
  ASSERT_NE(sound, -1);
  kit::capture_mix(true);
  kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_BACK);
  for (int s = 0; s < 19; ++s) run_ms(1000);
  EXPECT_EQ(kit::CheckSoundMem(sound), 1);
  run_ms(1100);
  EXPECT_EQ(kit::CheckSoundMem(sound), 0);
  const std::vector<float> mix = kit::take_mix_capture();
  for (int second = 0; second < 19; ++second)
    EXPECT_GT(peak(mix, size_t(second) * 48000, 48000), 0.4f) << "second " << second;
  kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_LOOP);
  run_ms(45000);
  EXPECT_EQ(kit::CheckSoundMem(sound), 1) << "a looping long sound goes on";
}

TEST_F(KitSound, StreamSoundsResampleAndFollowTheirCursor) {
  const int sound = kit::MakeStreamSoundMem(24000, 1, 24000);
  std::vector<int16_t> half(24000, 16384);
  kit::WriteStreamSoundMem(sound, 0, half.data(), 24000);
  kit::capture_mix(true);
  kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_LOOP, 0);
  run_ms(250);
  EXPECT_NEAR(kit::GetStreamSoundPosition(sound), 6000, 24);
  const std::vector<float> mix = kit::take_mix_capture();
  ASSERT_EQ(mix.size(), 2u * 12000);
  EXPECT_FLOAT_EQ(mix[1000], 0.5f);
  EXPECT_FLOAT_EQ(mix[1001], 0.5f) << "mono plays on both sides";
  kit::StopSoundMem(sound);
  const int stopped_at = kit::GetStreamSoundPosition(sound);
  run_ms(100);
  EXPECT_EQ(kit::GetStreamSoundPosition(sound), stopped_at);
  kit::SetStreamSoundPosition(sound, 100);
  EXPECT_EQ(kit::GetStreamSoundPosition(sound), 100);
  EXPECT_EQ(kit::SetStreamSoundPosition(sound, 24000), -1);
}

TEST_F(KitSound, AFadeAndFreeEndsTheHandleAtOnceAndTheSoundIn33Ms) {
  const int sound = loud_loop_captured();
  kit::FadeOutAndDeleteSoundMem(sound, 33);
  EXPECT_EQ(kit::CheckSoundMem(sound), -1);
  run_ms(50);
  const std::vector<float> mix = kit::take_mix_capture();
  EXPECT_GT(peak(mix, 0, 48), 0.45f);
  EXPECT_LT(peak(mix, 48 * 16, 48), 0.3f);
  EXPECT_EQ(peak(mix, 48 * 34, 48 * 16), 0.0f);
}

// A stop or a delete ends the handle's play
// at once, but the sound fades out linearly over 5 ms (240 frames) of output
// instead of jumping to zero.
TEST_F(KitSound, StopsAndFreesRampOutOverFiveMs) {
  const std::pair<const char*, int (*)(int)> stops[] = {
      {"stop", [](int sound) { return kit::StopSoundMem(sound); }},
      {"delete", [](int sound) { return kit::DeleteSoundMem(sound); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    const int sound = loud_loop_captured();
    ASSERT_EQ(stop(sound), 0);
    EXPECT_NE(kit::CheckSoundMem(sound), 1);
    run_ms(20);
    const std::vector<float> mix = kit::take_mix_capture();
    ASSERT_GE(mix.size(), 2u * 300);
    EXPECT_NEAR(mix[0], 0.5f, 0.01f);
    EXPECT_NEAR(mix[2 * 120], 0.25f, 0.01f);
    for (size_t i = 1; i < 240; ++i) ASSERT_LE(mix[2 * i], mix[2 * (i - 1)]) << i;
    EXPECT_EQ(peak(mix, 240, 960), 0.0f);
    if (std::string(name) == "stop") kit::DeleteSoundMem(sound);
  }
}

TEST_F(KitSound, TwoRunsGiveTheSameMix) {
  const std::string name = write_ogg("tone.ogg", 44100, 2, 44100 / 2);
  auto run = [&] {
    reset_engine_state();
    kit::set_virtual_clock(0);
    kit::capture_mix(true);
    const int a = kit::LoadSoundMem(name.c_str());
    const int b = kit::LoadSoundMem(name.c_str());
    kit::PlaySoundMem(a, kit::DX_PLAYTYPE_LOOP);
    run_ms(123);
    kit::ChangeVolumeSoundMem(100, a);
    kit::PlaySoundMem(b, kit::DX_PLAYTYPE_BACK);
    run_ms(700);
    return kit::take_mix_capture();
  };
  const std::vector<float> first = run();
  EXPECT_EQ(first.size(), 2u * 48 * 823);
  EXPECT_EQ(first, run());
}

}  // namespace

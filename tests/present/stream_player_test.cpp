// Stream music: the delta code, the encoder, and the player over a built
// music archive on the silent mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "authoring/stream_audio_encoder.h"
#include "kit/headless.h"
#include "kit/sound.h"
#include "present/sound.h"
#include "present/stream_player.h"
#include "script/banks.h"
#include "shell/archives.h"
#include "shell/media_files.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/game_builder_archives.h"

namespace {

std::vector<int16_t> decode(const std::vector<uint8_t>& bytes, int scale, int channels,
                            std::array<int16_t, 2> decoders = {}) {
  // The output holds one sample per input byte. The frame count is the number of bytes divided by
  // the channel count, and each channel's decoder starts from its seeded value.
  std::vector<int16_t> pcm(bytes.size());
  decode_wady_block(bytes.data(), pcm.data(), static_cast<int>(bytes.size() / channels), scale, channels, decoders,
                    false);
  return pcm;
}

TEST(WadyDecoding, BytesGiveAbsoluteValuesOrDeltas) {
  struct Case {
    uint8_t byte;
    int scale;
    int16_t before, after;
  };
  // Each case feeds one byte to a mono decoder seeded with before and expects after as the sample.
  const Case cases[] = {{0x80, 1, 100, 0},       {0xBF, 1, 0, 32256}, {0xC0, 1, 0, -32768}, {0xFF, 1, 0, -512},
                        {0x40, 1, 1234, 1234},   {0x41, 2, 100, 96},  {0x3F, 1, 0, 1000},  {0x3F, 40, 0, -25536}};
  for (const Case& c : cases) {
    EXPECT_EQ(decode({c.byte}, c.scale, 1, {c.before, 0})[0], c.after) << int(c.byte) << " scale " << c.scale;
  }
  // Stereo bytes alternate between the two decoders.
  EXPECT_EQ(decode({0x01, 0x02, 0x01, 0x02}, 1, 2), (std::vector<int16_t>{2, 4, 4, 8}));
}

authoring::PcmAudio music(int rate, int channels, int frames) {
  authoring::PcmAudio audio{rate, channels, test_support::sine_tone(rate, channels, frames, 220, 0.6)};
  // Every seventh sample is halved.
  for (size_t i = 0; i < audio.samples.size(); i += 7) audio.samples[i] = static_cast<int16_t>(audio.samples[i] / 2);
  return audio;
}

TEST(StreamAudioEncoder, WritesTheHeaderAndDecodesCloseToTheSource) {
  const authoring::PcmAudio audio = music(22050, 2, 22050);
  std::string error;
  const std::vector<uint8_t> entry = authoring::encode_stream_audio(audio, 1000, error);
  // One second of 22050 stereo frames gives 44100 data bytes, one byte per sample, after a 48-byte
  // header.
  ASSERT_EQ(entry.size(), 48u + 44100u) << error;
  const std::vector<uint8_t> header(entry.begin(), entry.begin() + 48);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "WADY");
  // Byte 5 holds the scale, bytes 6, 8 and 12 hold channels, rate and data length, and byte 24
  // holds the loop start.
  const int scale = header[5];
  EXPECT_GE(scale, 1);
  EXPECT_EQ(read_le16(&header[6]), 2);
  EXPECT_EQ(read_le32(&header[8]), 22050u);
  EXPECT_EQ(read_le32(&header[12]), 44100u);
  // A loop start of 1000 frames times 2 channels is 2000 bytes.
  EXPECT_EQ(read_le32(&header[24]), 2000u) << "the loop start in bytes";
  const std::vector<uint8_t> wave_format = {1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0};
  EXPECT_EQ(std::vector<uint8_t>(header.begin() + 32, header.end()), wave_format);

  const std::vector<uint8_t> data(entry.begin() + 48, entry.end());
  const std::vector<int16_t> pcm = decode(data, scale, 2);
  double squared = 0;
  for (size_t i = 0; i < pcm.size(); ++i) squared += std::pow(pcm[i] - audio.samples[i], 2.0);
  // The root-mean-square error is measured over all 44100 samples.
  EXPECT_LT(std::sqrt(squared / pcm.size()), 300.0) << "within 1% of full scale";

  // Decoding from the loop start with the header's loop values is the
  // continuous decode.
  const std::array<int16_t, 2> loop_values = {static_cast<int16_t>(read_le16(&header[28])),
                                              static_cast<int16_t>(read_le16(&header[30]))};
  const std::vector<int16_t> from_loop =
      decode(std::vector<uint8_t>(data.begin() + 2000, data.end()), scale, 2, loop_values);
  EXPECT_EQ(from_loop, std::vector<int16_t>(pcm.begin() + 2000, pcm.end()));
}

TEST(StreamAudioEncoder, ReadsWavAndRefusesWhatThePlayerCannotPlay) {
  authoring::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(authoring::parse_wav(test_support::wav_file(8000, 1, {1, -2, 3}), audio, error)) << error;
  EXPECT_EQ(audio.rate, 8000);
  EXPECT_EQ(audio.samples, (std::vector<int16_t>{1, -2, 3}));
  EXPECT_FALSE(authoring::parse_wav({'R', 'I', 'F', 'F'}, audio, error));
  // 48000 frames of stereo is 96000 bytes a second, which the encoder refuses. It also refuses
  // audio with no samples.
  EXPECT_TRUE(authoring::encode_stream_audio(music(48000, 2, 100), 0, error).empty()) << "96000 bytes a second";
  EXPECT_TRUE(authoring::encode_stream_audio(authoring::PcmAudio{8000, 1, {}}, 0, error).empty());
}

// A music archive built from WADY entries, the sound layer started on it.
class StreamPlayer : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    kit::set_headless(true);
    kit::set_virtual_clock(0);
  }

  void mount(std::vector<authoring::PackEntry> entries) {
    test_support::pack_required_archives(folder());
    // The music goes into kr_bgm.kru, beside the archives that mount_archives needs.
    test_support::pack_archive(folder(), "kr_bgm.kru", authoring::PackKind::Media, std::move(entries));
    ASSERT_TRUE(mount_archives());
    init_sound();
    g_sound.sound_active = 1;
  }

  // A WADY entry; data bytes 0xA0 hold the value 16384.
  static std::vector<uint8_t> wady(uint32_t rate, uint16_t channels, uint32_t length, uint32_t loop_start,
                                   uint8_t byte = 0xA0) {
    std::vector<uint8_t> entry(48 + length, byte);
    std::memcpy(entry.data(), "WADY", 4);
    entry[4] = 0;
    // Byte 5 is the scale, set to 1 here.
    entry[5] = 1;
    write_le16(&entry[6], channels);
    write_le32(&entry[8], rate);
    write_le32(&entry[12], length);
    std::fill(entry.begin() + 16, entry.begin() + 48, 0);
    write_le32(&entry[24], loop_start);
    // These are the two decoder values stored for the loop start, which the wrapping test reads
    // back.
    write_le16(&entry[28], 100);
    write_le16(&entry[30], 200);
    return entry;
  }

  // One frame's sound work after 1/60 s of play.
  static void frame() {
    // 16 ms of virtual time stands for one frame.
    kit::set_virtual_clock(kit::virtual_clock() + 16);
    kit::service_sounds();
    refill_stream_audio();
  }
};

TEST_F(StreamPlayer, TenSecondsOfMonoWrapToTheLoopStart) {
  // 220500 mono bytes at 22050 a second make ten seconds of music.
  mount({test_support::pack_entry("M01", wady(22050, 1, 220500, 0))});
  play_bgm(1);
  ASSERT_EQ(g_wady.StreamState, 1);
  // A segment holds two seconds, 44100 bytes.
  EXPECT_EQ(g_wady.segment_size, 44100u);
  EXPECT_EQ(kit::CheckSoundMem(g_wady.buffer), 1);
  const uint64_t data_start = g_wady.data_end - 220500;
  EXPECT_EQ(g_wady.read_position, data_start + 88200) << "four seconds decoded at the start";
  int refills = 0;
  uint64_t last = g_wady.read_position;
  while (refills < 7) {
    frame();
    // A refill is counted only when the read position moves.
    if (g_wady.read_position != last) ++refills, last = g_wady.read_position;
    if (refills == 6) {
      // Four seconds at the start plus six one-second refills reach the end of the data exactly.
      EXPECT_EQ(g_wady.read_position, g_wady.data_end) << "the refill nine seconds in reads a whole second";
      EXPECT_EQ(g_wady.wrapped, 0);
    }
  }
  EXPECT_EQ(g_wady.wrapped, 1);
  // The seventh refill wraps to loop start 0 and reads one second, 22050 bytes.
  EXPECT_EQ(g_wady.read_position, data_start + 22050) << "a whole second from the loop start";
  // Each 0xA0 byte holds 16384.
  EXPECT_EQ(g_wady.decoder[0], 16384);
}

TEST_F(StreamPlayer, ALoopShorterThanASecondWrapsAsOftenAsNeeded) {
  // 40000 bytes at 8000 a second is five seconds. The loop from 39900 is only 100 bytes, so one
  // refill must wrap many times.
  mount({test_support::pack_entry("M01", wady(8000, 1, 40000, 39900))});
  play_bgm(1);
  for (int i = 0; i < 600; ++i) {
    frame();
    ASSERT_LE(g_wady.read_position, g_wady.data_end);
    if (g_wady.wrapped) {
      // After any wrap, reading stays between the loop start and the end of the data.
      ASSERT_GE(g_wady.read_position, g_wady.loop_position);
    }
  }
  EXPECT_EQ(g_wady.wrapped, 1);
  EXPECT_EQ(g_wady.StreamState, 1);
}

TEST_F(StreamPlayer, MusicThatPlaysOnceFallsSilentAfterItsEnd) {
  // 88000 stereo bytes at 16000 a second is 5.5 seconds. Game word 17 makes the music play once.
  mount({test_support::pack_entry("M01", wady(8000, 2, 88000, 0))});
  GameState()[17] = 1;
  play_bgm(1);
  std::vector<int16_t> second;
  for (int i = 0; i < 200 && !g_wady.wrapped; ++i) frame();
  ASSERT_EQ(g_wady.wrapped, 1);
  // The refill that wrapped decoded the data's last second, then silence.
  EXPECT_EQ(g_wady.pcm[0], 16384);
  // Index 2 * 8000 - 1 is the last sample of one stereo second.
  EXPECT_EQ(g_wady.pcm[2 * 8000 - 1], 0);
}

TEST_F(StreamPlayer, AFadeOfFourStopsAfter250Refills) {
  mount({test_support::pack_entry("M01", wady(8000, 1, 80000, 0))});
  play_bgm(1);
  start_bgm_fade_out(4);
  EXPECT_EQ(GameState()[808], 0);
  // A fade of 4 lasts 1000 / 4 = 250 refills. After 249 it still plays.
  for (int i = 0; i < 249; ++i) refill_stream_audio();
  EXPECT_EQ(g_wady.StreamState, 1);
  refill_stream_audio();
  EXPECT_EQ(g_wady.StreamState, 0);
  // The refill that ends the fade also frees the buffer.
  EXPECT_EQ(g_wady.buffer, -1);
}

// The base is 5420 - master x music / 12 hundredths of a dB below full; a
// fade adds max(base, 5420 - base) x fade / 1000, so a fade at full volume
// still falls to -54.20 dB.
TEST_F(StreamPlayer, VolumeIsLinearInDecibels) {
  mount({test_support::pack_entry("M01", wady(8000, 1, 80000, 0))});
  SettingsBlock()[91] = 255;
  play_bgm(1);
  const struct {
    int master, fade, hundredths;
  } cases[] = {{128, 0, -2700},    {128, 500, -4060},  {64, 500, -6090},
               {255, 0, -2},       {255, 500, -2711},  {255, 1000, -5420}};
  for (const auto& c : cases) {
    SettingsBlock()[90] = c.master;
    g_wady.fade = c.fade;
    update_stream_volume();
    EXPECT_EQ(kit::GetVolumeSoundMem(g_wady.buffer), c.hundredths) << c.master << " " << c.fade;
  }
  // While the master volume rises after the focus came back, the music
  // follows it.
  g_wady.fade = 0;
  g_sound.master_ramping = true;
  // A ramp master of 0 puts the music at the bottom, -5420.
  g_sound.ramp_master = 0;
  update_stream_volume();
  EXPECT_EQ(kit::GetVolumeSoundMem(g_wady.buffer), -5420);
  g_sound.master_ramping = false;
  g_sound.sound_active = 0;
  update_stream_volume();
  // An inactive sound layer gives -9999.
  EXPECT_EQ(kit::GetVolumeSoundMem(g_wady.buffer), -9999);
}

TEST_F(StreamPlayer, AShortStreamPlaysOnceAndPausesAndResumesLooping) {
  // Two seconds of data fit in the buffer, so the stream is marked short and is never refilled.
  mount({test_support::pack_entry("M01", wady(8000, 1, 8000 * 2, 0))});
  play_bgm(1);
  EXPECT_EQ(g_wady.short_flag, 1);
  const uint64_t read_position = g_wady.read_position;
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_EQ(g_wady.read_position, read_position) << "never refilled";
  pause_stream_audio();
  // Pausing sets state 2 and resuming sets it back to 1.
  EXPECT_EQ(g_wady.StreamState, 2);
  resume_stream_audio();
  EXPECT_EQ(g_wady.StreamState, 1);
  for (int i = 0; i < 600; ++i) frame();
  EXPECT_EQ(kit::CheckSoundMem(g_wady.buffer), 1) << "resumed, the buffer loops";
}

TEST_F(StreamPlayer, BadHeadersPlayNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;
  };
  std::vector<uint8_t> wrong_magic = wady(8000, 1, 8000, 0);
  wrong_magic[0] = 'X';
  std::vector<uint8_t> past_entry = wady(8000, 1, 8000, 0);
  write_le32(&past_entry[12], 8001);
  // The header is one byte short of 48.
  const std::vector<uint8_t> cut_header(past_entry.begin(), past_entry.begin() + 47);
  const Case cases[] = {
      {"wrong magic", wrong_magic},
      {"a header cut short", cut_header},
      {"rate 0", wady(0, 1, 8000, 0)},
      {"too many bytes a second", wady(48000, 2, 8000, 0)},
      {"no data", wady(8000, 1, 0, 0)},
      {"data past the entry", past_entry},
      {"loop at the end", wady(8000, 1, 8000, 8000)},
      {"odd stereo loop", wady(8000, 2, 8000, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a reset engine, so headless mode is set again before mounting.
    reset_engine_state();
    errors_.clear();
    kit::set_headless(true);
    mount({test_support::pack_entry("M01", c.entry)});
    play_bgm(1);
    EXPECT_EQ(g_wady.StreamState, 0);
    EXPECT_EQ(g_wady.buffer, -1);
    EXPECT_EQ(errors_.size(), 1u) << "reported with --debug";
    // A refused header still leaves the requested number in word 808.
    EXPECT_EQ(GameState()[808], 1) << "the number is kept";
  }
}

}  // namespace

/*
 * Streams one music track from an archive entry into a kit stream buffer of WADY_BUFFER_SECONDS
 * one-second segments, all state held in g_wady. open_wady_stream checks the header, decodes the
 * whole buffer, or the whole track when it is shorter, and start_buffer creates and plays it. Each
 * refill_stream_audio call then advances any fade and re-decodes the segments the play position
 * has passed. update_stream_volume turns the master and music settings, the fade and silencing
 * conditions into the buffer's volume. StreamState is 0 when stopped, 1 when playing and 2 when
 * paused, and a registered state reset closes the file and clears everything.
 */
#include "present/stream_player.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"
#include "kit/sound.h"
#include "platform/game_files.h"
#include "present/sound.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/state.h"

namespace {

constexpr int kRefillsBeforeFirst = 8;  // the first seven refills after opening do nothing
constexpr int kFadeEnd = 1000;
constexpr int kSilentAttenuation = 9999;
constexpr int kLoudestBase = 5420;

void reset_stream_player() {
  if (g_wady.file) std::fclose(g_wady.file);
  g_wady = WadyStream{};
}

const bool stream_reset_registered = register_state_reset(reset_stream_player);

void close_file() {
  if (g_wady.file) std::fclose(g_wady.file);
  g_wady.file = nullptr;
}

// False when the seek fails or fewer than size bytes arrive.
bool read_at(uint64_t position, uint8_t* bytes, size_t size) {
  return std::fseek(g_wady.file, static_cast<long>(position), SEEK_SET) == 0 &&
         std::fread(bytes, 1, size, g_wady.file) == size;
}

// Little-endian values at a byte offset into the stored header.
uint16_t header16(int at) { return read_le16(&g_wady.header[at]); }
uint32_t header32(int at) { return read_le32(&g_wady.header[at]); }

// Reads the header and checks what it must pass before anything plays;
// "" when it does.
const char* read_header(uint32_t entry_offset, uint32_t entry_size) {
  if (entry_size < WADY_HEADER_SIZE || !read_at(entry_offset, g_wady.header.data(), WADY_HEADER_SIZE))
    return "ヘッダが足りない";
  if (std::memcmp(g_wady.header.data(), "WADY", 4) != 0) return "WADY 形式ではない";
  const uint64_t rate = header32(8);
  // Any channel count other than 1 is treated as stereo.
  const int channels = header16(6) == 1 ? 1 : 2;
  const uint64_t length = header32(12);
  const uint64_t loop_start = header32(24);
  // Bounding rate times channels keeps a whole buffer of samples within the encoded and PCM
  // buffers that init_stream_audio sizes.
  if (rate == 0 || rate * channels > WADY_LARGEST_BYTES_PER_SECOND) return "サンプリングレートが不正";
  if (length == 0 || length + WADY_HEADER_SIZE > entry_size) return "データ長が不正";
  // An even loop start for stereo makes each wrap land on a frame's first sample.
  if (loop_start >= length || (channels == 2 && loop_start % 2 != 0)) return "ループ位置が不正";
  return "";
}

// Decodes frames at the start of the PCM buffer plus out, reading on from
// the read position and wrapping to the loop start at the data's end as
// often as needed. False (and the stream stopped) on a short read.
bool decode_second(int frames, int16_t* out) {
  WadyStream& w = g_wady;
  // With BGM_ONCE set, every block decoded after a wrap is passed the silence flag.
  const bool silent_after_end = GameState()[BGM_ONCE] != 0;
  // Counted in samples, one encoded byte each: 3 stereo frames are 6 bytes. Because the data
  // length is rounded to whole frames and a stereo loop start is even, each piece holds whole
  // frames.
  uint64_t remaining = uint64_t(frames) * w.channels;
  while (remaining > 0) {
    if (w.read_position >= w.data_end) {
      // A wrap restores the decoder values stored for the loop point. For example, needing 16
      // bytes with 10 left reads those 10, then 6 from the loop start.
      w.decoder = w.loop_values;
      w.wrapped = 1;
      w.read_position = w.loop_position;
    }
    const uint64_t piece = std::min(remaining, w.data_end - w.read_position);
    if (!read_at(w.read_position, w.encoded.data(), piece)) return false;
    decode_wady_block(w.encoded.data(), out, static_cast<int>(piece / w.channels), w.scale, w.channels, w.decoder,
                      w.wrapped && silent_after_end);
    out += piece;
    remaining -= piece;
    w.read_position += piece;
  }
  return true;
}

void report_stream_problem(const std::string& name, const char* problem) {
  // Reported as "BGM: " and the track name, then the problem text.
  report_script_problem("BGM: ", name, std::string(" ") + problem);
}

// Opens the kit stream sound and starts it on the first four seconds.
void start_buffer() {
  WadyStream& w = g_wady;
  const int frames = w.rate * WADY_BUFFER_SECONDS;
  if (w.buffer != -1) kit::DeleteSoundMem(w.buffer);
  w.buffer = kit::MakeStreamSoundMem(w.rate, w.channels, frames);
  // On failure the buffer stays -1, and refill_stream_audio then does nothing.
  if (w.buffer == -1) return;
  kit::WriteStreamSoundMem(w.buffer, 0, w.pcm.data(), frames);
  kit::SetStreamSoundPosition(w.buffer, 0);
  // The volume is set before playing, so the track starts at its proper level.
  update_stream_volume();
  // A short track plays the buffer once: its decoded data followed by the zeros left from the
  // fill.
  kit::PlaySoundMem(w.buffer, w.short_flag ? kit::DX_PLAYTYPE_BACK : kit::DX_PLAYTYPE_LOOP, 0);
  // Segment 0 is the first one to be rewritten once playback moves past it.
  w.write_segment = 0;
}

}  // namespace

WadyStream g_wady;

void init_stream_audio() {
  // The mixer always runs (silently without a device), so music keeps its
  // number for saves on any machine.
  g_sound.sound_ready = 1;
  g_wady.encoded.assign(size_t(WADY_LARGEST_BYTES_PER_SECOND) * WADY_BUFFER_SECONDS, 0);
  g_wady.pcm.assign(size_t(WADY_LARGEST_BYTES_PER_SECOND) * WADY_BUFFER_SECONDS, 0);
  g_wady.open = 0;
}

void open_wady_stream(const std::string& archive_path, uint32_t entry_offset, uint32_t entry_size,
                      const std::string& name) {
  WadyStream& w = g_wady;
  if (!g_sound.sound_ready) return;
  // stop_stream_audio acts only on an open stream, and zeroing the fade cancels one still running.
  stop_stream_audio();
  w.fade = 0;
  close_file();
  w.file = platform::open_game_file(archive_path);
  // A file that cannot be opened leaves nothing playing and reports nothing.
  if (!w.file) return;
  if (const char* problem = read_header(entry_offset, entry_size); *problem) {
    report_stream_problem(name, problem);
    close_file();
    return;
  }
  w.open = 1;
  w.name = name;
  w.scale = w.header[5];
  w.channels = header16(6) == 1 ? 1 : 2;
  w.rate = static_cast<int>(header32(8));
  // A last half frame of stereo data is never played.
  w.data_length = header32(12) / w.channels * w.channels;
  const uint64_t data_start = uint64_t(entry_offset) + WADY_HEADER_SIZE;
  w.data_end = data_start + w.data_length;
  // Bytes in one second of 16-bit PCM.
  w.segment_size = static_cast<uint32_t>(w.rate * 2 * w.channels);
  w.loop_values = {static_cast<int16_t>(header16(28)), static_cast<int16_t>(header16(30))};
  w.decoder = {0, 0};
  w.loop_position = data_start + header32(24);
  w.read_position = data_start;
  w.wrapped = 0;
  // Shorter than one buffer in samples: at 22050 Hz stereo with four seconds, under 176400.
  w.short_flag = w.data_length < uint64_t(w.rate) * w.channels * WADY_BUFFER_SECONDS;
  std::fill(w.pcm.begin(), w.pcm.end(), 0);
  const int frames = w.short_flag ? static_cast<int>(w.data_length / w.channels) : w.rate * WADY_BUFFER_SECONDS;
  if (!decode_second(frames, w.pcm.data())) {
    report_stream_problem(name, "データが足りない");
    stop_stream_audio();
    return;
  }
  start_buffer();
  w.wrapped = 0;
  w.refill_counter = 0;
  w.StreamState = 1;
}

void refill_stream_audio() {
  WadyStream& w = g_wady;
  if (!g_sound.sound_ready || w.buffer == -1 || !w.open) return;
  if (w.fade != 0) {
    // For step 50 the fade is 100 after the first call and passes 1000 on the twentieth call, when
    // the stream stops. Short tracks still fade, though they are never refilled.
    w.fade += w.fade_step;
    if (w.fade > kFadeEnd) {
      stop_stream_audio();
      w.fade = 0;
      return;
    }
  }
  if (w.short_flag) return;
  if (++w.refill_counter < kRefillsBeforeFirst) return;
  // The segment the kit is now playing. Every segment from write_segment up to it, modulo the
  // segment count, has been played and is filled again with the next second: write 0 and play 2
  // rewrite 0 and 1.
  const int play_segment = kit::GetStreamSoundPosition(w.buffer) / w.rate;
  while (w.write_segment != play_segment) {
    if (!decode_second(w.rate, w.pcm.data())) {
      report_stream_problem(w.name, "データが足りない");
      stop_stream_audio();
      return;
    }
    kit::WriteStreamSoundMem(w.buffer, w.write_segment * w.rate, w.pcm.data(), w.rate);
    w.write_segment = (w.write_segment + 1) % WADY_BUFFER_SECONDS;
  }
}

void update_stream_volume() {
  WadyStream& w = g_wady;
  const int64_t master = master_volume();
  const int64_t bgm = SettingsBlock()[BGM_VOLUME];
  int64_t base = kLoudestBase - master * bgm / 12;
  // A fade adds at least as much again as the base leaves below the loudest
  // level, so near full volume it still falls to -54.20 dB before the stop.
  int64_t extra = w.fade != 0 ? std::max(base, kLoudestBase - base) * w.fade / kFadeEnd : 0;
  // Inactive sound or the panic overlay brings the total to 9999. A music setting of 0 does the
  // same by itself.
  if (g_sound.sound_active == 0 || g_words.OverlayMode == OVERLAY_PANIC) extra = kSilentAttenuation - base;
  if (bgm == 0) {
    base = kSilentAttenuation;
    extra = 0;
  }
  // Stored even when no buffer exists, and clamped between the kit's silent level and 0.
  w.volume = static_cast<int>(std::clamp<int64_t>(-(base + extra), kit::SOUND_SILENT_HUNDREDTHS, 0));
  if (w.buffer != -1) kit::SetVolumeSoundMem(w.volume, w.buffer);
}

void start_stream_fade_out(int step) {
  // Any nonzero step starts the fade at once, since refill_stream_audio checks only that the fade
  // is nonzero. A step of 0 starts no fade.
  g_wady.fade = step;
  g_wady.fade_step = step;
}

void stop_stream_audio() {
  WadyStream& w = g_wady;
  if (!w.open) return;
  w.open = 0;
  if (w.buffer != -1) kit::DeleteSoundMem(w.buffer);
  w.buffer = -1;
  close_file();
  w.StreamState = 0;
}

void pause_stream_audio() {
  // Only a playing stream can pause, and only a paused one resumes below.
  if (g_wady.buffer == -1 || g_wady.StreamState != 1) return;
  kit::StopSoundMem(g_wady.buffer);
  g_wady.StreamState = 2;
}

void resume_stream_audio() {
  if (g_wady.buffer == -1 || g_wady.StreamState != 2) return;
  kit::PlaySoundMem(g_wady.buffer, kit::DX_PLAYTYPE_LOOP, 0);
  g_wady.StreamState = 1;
}

// The kit's sound handles: Ogg Vorbis sounds read through the kit's file
// layer and stream sounds written by kit code, played on the mixer's voices.
// Short sounds are decoded whole at loading; long ones keep their file open
// and are decoded a couple of seconds ahead of play into a cyclic buffer.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/state_reset.h"
#include "formats/ogg_pages.h"
#include "kit/costly_work.h"
#include "kit/kit_file_layer.h"
#include "kit/sound.h"
#include "kit/sound_internal.h"
#include "kit/sound_mixer.h"

namespace kit {

namespace {

constexpr int kShortSoundSeconds = 15;  // longer sounds are decoded ahead of play
constexpr int kAheadSeconds = 2;        // how far ahead a long sound is decoded
constexpr int kDecodePiece = 4096;      // frames decoded between copies into the buffer
constexpr float kFadeFloor = 1e-6f;

// What libvorbisfile reads: the file up to the end of its playable pages.
struct OggInput {
  FileHandle file = 0;
  int64_t end = 0;
  int64_t position = 0;
};

struct OggSource {
  OggInput input;
  OggVorbis_File file{};
  bool opened = false;  // ov_clear closes the file through the file layer
  ~OggSource() {
    if (opened) ov_clear(&file);
  }
};

struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> pcm;  // the whole sound, or the cyclic buffer of a long or stream sound
  uint32_t frames = 0;       // frames in pcm
  std::unique_ptr<OggSource> ogg;  // long sounds
  int voice = -1;
  int play_type = DX_PLAYTYPE_BACK;
  uint32_t loop_start_ms = 0;
  int hundredths = 0;
  uint32_t stopped_at = 0;  // the frame a stream sound resumes from
  uint64_t decoded = 0;     // long sounds: frames written since play started
  bool decode_finished = false;
};

// Never destroyed: a sound closes its file through the file layer and its
// voice may still be mixed by the device, whatever order the exit destroys
// statics in. The kit's end frees every sound (DxLib_End).
auto& sounds = *new std::map<int, std::unique_ptr<Sound>>;
auto& fading = *new std::vector<std::unique_ptr<Sound>>;  // handed to the mixer to fade out and free
int next_handle = 1;

Sound* sound_of(int handle) {
  const auto it = sounds.find(handle);
  return it == sounds.end() ? nullptr : it->second.get();
}

float gain_of(int hundredths) {
  if (hundredths <= SOUND_SILENT_HUNDREDTHS) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

uint32_t loop_start_frame(const Sound& sound, uint32_t total_frames) {
  const uint64_t frame = uint64_t(sound.loop_start_ms) * sound.rate / 1000;
  return frame < total_frames ? static_cast<uint32_t>(frame) : 0;
}

// The file layer behind libvorbisfile, ending where the playable pages end.
OggInput& input_of(void* source) { return *static_cast<OggInput*>(source); }
size_t read_callback(void* buffer, size_t size, size_t count, void* source) {
  OggInput& input = input_of(source);
  if (size == 0) return 0;
  const uint64_t left = static_cast<uint64_t>(std::max<int64_t>(input.end - input.position, 0));
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(uint64_t(size) * count, left));
  const size_t got = file_read(buffer, 1, wanted, input.file);
  input.position += static_cast<int64_t>(got);
  return got / size;
}
int seek_callback(void* source, ogg_int64_t offset, int whence) {
  OggInput& input = input_of(source);
  const int64_t base = whence == SEEK_CUR ? input.position : whence == SEEK_END ? input.end : 0;
  if (offset < -base || offset > input.end - base) return -1;
  if (file_seek(input.file, base + offset, 0) != 0) return -1;
  input.position = base + offset;
  return 0;
}
int close_callback(void* source) { return file_close(input_of(source).file); }
long tell_callback(void* source) { return static_cast<long>(input_of(source).position); }
const ov_callbacks kFileLayerCallbacks = {read_callback, seek_callback, close_callback, tell_callback};

// What the engine makes of each Ogg file met, by the file's identity: a
// sound played again is not walked again. Games hold a few thousand sounds;
// should the identities pass that (patch files extracted anew for each play)
// the kept verdicts are dropped and learnt again.
constexpr size_t kMostVerdictsKept = 8192;
auto& verdicts = *new std::unordered_map<std::string, OggVerdict>;

// How much of the file libvorbisfile is shown, and why not all of it, as
// the shared check of Ogg files judges it. Asked for the links of a chained
// file, the library searches the bytes between them for their boundaries,
// which through a long stretch of junk takes minutes, and it opens a chain
// one stream deeper in its stack for each; the check shows it only what it
// takes in quickly. Judging costs one pass over the real pages, which the
// walk stops at the first block of anything else.
OggVerdict judge_ogg(FileHandle file) {
  const std::string identity = file_identity(file);
  if (const auto kept = verdicts.find(identity); kept != verdicts.end()) return kept->second;
  const OggVerdict unreadable{0, "unreadable"};
  if (file_seek(file, 0, 2) != 0) return unreadable;
  const int64_t size = file_tell(file);
  if (file_seek(file, 0, 0) != 0) return unreadable;
  OggVerdict verdict =
      judge_ogg_file([file](uint8_t* buffer, size_t wanted) { return file_read(buffer, 1, wanted, file); }, size);
  if (file_seek(file, 0, 0) != 0) return unreadable;
  if (verdicts.size() >= kMostVerdictsKept) verdicts.clear();
  if (!identity.empty()) verdicts.emplace(identity, verdict);
  return verdict;
}

// Decodes up to frames frames; the frames got, 0 at the end, -1 when the
// data is damaged or changes its channel count.
long decode_frames(OggSource& ogg, int channels, int16_t* out, long frames) {
  long got = 0;
  while (got < frames) {
    int link = 0;
    const long bytes = ov_read(&ogg.file, reinterpret_cast<char*>(out + got * channels),
                               static_cast<int>((frames - got) * channels * 2), 0, 2, 1, &link);
    if (bytes == OV_HOLE) continue;
    if (bytes < 0) return -1;
    if (bytes == 0) break;
    const vorbis_info* info = ov_info(&ogg.file, link);
    if (!info || info->channels != channels) return -1;
    got += bytes / (2 * channels);
  }
  return got;
}

bool decode_whole(Sound& sound, OggSource& ogg, int64_t total, std::string& error) {
  sound.pcm.resize(size_t(total) * sound.channels);
  // Opening a chained file leaves libvorbisfile in its last stream.
  const bool at_start = ov_streams(&ogg.file) == 1 || ov_pcm_seek(&ogg.file, 0) == 0;
  const long got = at_start ? decode_frames(ogg, sound.channels, sound.pcm.data(), static_cast<long>(total)) : -1;
  if (got < 0) {
    error = "damaged audio data";
    return false;
  }
  sound.frames = static_cast<uint32_t>(got);
  sound.pcm.resize(size_t(got) * sound.channels);
  return true;
}

// Opens and checks an Ogg file; the sound, or nullptr with the reason.
std::unique_ptr<Sound> load_ogg(FileHandle file, std::string& error) {
  auto ogg = std::make_unique<OggSource>();
  const OggVerdict verdict = judge_ogg(file);
  ogg->input = {file, verdict.play_to, 0};
  if (!verdict.plays() || ov_open_callbacks(&ogg->input, &ogg->file, nullptr, 0, kFileLayerCallbacks) != 0) {
    file_close(file);
    error = verdict.plays() ? "damaged Vorbis headers" : verdict.problem;
    return nullptr;
  }
  ogg->opened = true;
  const vorbis_info* info = ov_info(&ogg->file, -1);
  const int64_t total = ov_pcm_total(&ogg->file, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1 || info->rate > OGG_LARGEST_RATE ||
      total < 0 || total > INT32_MAX) {
    error = "unsupported stream";
    return nullptr;
  }
  auto sound = std::make_unique<Sound>();
  sound->rate = static_cast<int>(info->rate);
  sound->channels = info->channels;
  if (total <= int64_t(kShortSoundSeconds) * sound->rate) {
    if (!decode_whole(*sound, *ogg, total, error)) return nullptr;
    return sound;
  }
  sound->frames = static_cast<uint32_t>(sound->rate * kAheadSeconds);
  sound->pcm.assign(size_t(sound->frames) * sound->channels, 0);
  sound->ogg = std::move(ogg);
  return sound;
}

int add_sound(std::unique_ptr<Sound> sound) {
  const int handle = next_handle++;
  sounds.emplace(handle, std::move(sound));
  return handle;
}

void release_voice(Sound& sound) {
  if (sound.voice < 0) return;
  MixerLock lock;
  free_voice(sound.voice);
  sound.voice = -1;
}

// Decodes a long sound on until its buffer is full, wrapping to the loop
// start at the end when it loops.
void decode_ahead(Sound& sound) {
  if (!sound.ogg || sound.voice < 0 || sound.decode_finished) return;
  uint64_t consumed;
  {
    MixerLock lock;
    consumed = mixer_voice(sound.voice).consumed;
  }
  int16_t piece[kDecodePiece * 2];
  while (!sound.decode_finished && sound.decoded + 1 < consumed + sound.frames) {
    const long room = static_cast<long>(std::min<uint64_t>(kDecodePiece, consumed + sound.frames - 1 - sound.decoded));
    long got = decode_frames(*sound.ogg, sound.channels, piece, room);
    if (got == 0 && sound.play_type == DX_PLAYTYPE_LOOP) {
      const int64_t total = ov_pcm_total(&sound.ogg->file, -1);
      if (ov_pcm_seek(&sound.ogg->file, loop_start_frame(sound, static_cast<uint32_t>(total))) == 0)
        got = decode_frames(*sound.ogg, sound.channels, piece, room);
    }
    MixerLock lock;
    if (got <= 0) {
      // The end, or damaged data: the sound stops where the good data ends.
      sound.decode_finished = true;
      mixer_voice(sound.voice).end_after = sound.decoded;
      break;
    }
    for (long i = 0; i < got; ++i) {
      const size_t at = (sound.decoded + i) % sound.frames;
      std::memcpy(&sound.pcm[at * sound.channels], &piece[i * sound.channels], sizeof(int16_t) * sound.channels);
    }
    sound.decoded += got;
  }
}

void decode_all_ahead() {
  for (auto& [handle, sound] : sounds) decode_ahead(*sound);
}

void collect_finished_voices() {
  MixerLock lock;
  for (auto& [handle, sound] : sounds) {
    if (sound->voice >= 0 && mixer_voice(sound->voice).state == VoiceState::ended) {
      mixer_voice(sound->voice).state = VoiceState::free;
      sound->voice = -1;
      sound->stopped_at = 0;
    }
  }
  std::erase_if(fading, [](const std::unique_ptr<Sound>& sound) {
    if (mixer_voice(sound->voice).state != VoiceState::ended) return false;
    mixer_voice(sound->voice).state = VoiceState::free;
    return true;
  });
}

bool start_playing(Sound& sound, int play_type, uint32_t start_frame) {
  sound.play_type = play_type;
  if (sound.ogg) {
    if (ov_pcm_seek(&sound.ogg->file, 0) != 0) return false;
    sound.decoded = 0;
    sound.decode_finished = false;
    start_frame = 0;
  }
  MixerLock lock;
  const int voice = start_voice(sound.pcm.data(), sound.frames, sound.channels, sound.rate, start_frame);
  if (voice < 0) return false;
  Voice& v = mixer_voice(voice);
  // A long sound's buffer is cyclic; it ends where its decoding ends.
  v.loop = sound.ogg || play_type == DX_PLAYTYPE_LOOP;
  v.loop_start = sound.ogg ? 0 : loop_start_frame(sound, sound.frames);
  v.gain = v.target_gain = gain_of(sound.hundredths);
  sound.voice = voice;
  return true;
}

std::string load_problem;  // see last_sound_load_problem

void reset_sounds() {
  reset_mixer();
  sounds.clear();
  fading.clear();
  load_problem.clear();
  verdicts.clear();
}

const bool sounds_reset_registered = register_state_reset(reset_sounds);

}  // namespace

void service_sounds() {
  decode_all_ahead();
  advance_silent_mix(decode_all_ahead);
  collect_finished_voices();
}

int LoadSoundMem(const char* path, int, int) {
  load_problem.clear();
  if (!path) return -1;
  charge_costly_work();
  const FileHandle file = file_open(path);
  if (!file) return -1;
  std::string error;
  try {
    std::unique_ptr<Sound> sound = load_ogg(file, error);
    if (sound) return add_sound(std::move(sound));
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  load_problem = error.empty() ? "unreadable" : error;
  return -1;
}

const std::string& last_sound_load_problem() { return load_problem; }

int PlaySoundMem(int handle, int play_type, int top_position_flag) {
  Sound* sound = sound_of(handle);
  if (!sound || (play_type != DX_PLAYTYPE_BACK && play_type != DX_PLAYTYPE_LOOP)) return -1;
  const uint32_t start = top_position_flag ? 0 : sound->stopped_at;
  release_voice(*sound);
  if (sound->frames == 0) return 0;  // nothing to hear
  if (!start_playing(*sound, play_type, start)) return -1;
  decode_ahead(*sound);
  return 0;
}

int StopSoundMem(int handle) {
  Sound* sound = sound_of(handle);
  if (!sound) return -1;
  if (sound->voice >= 0) {
    MixerLock lock;
    sound->stopped_at = static_cast<uint32_t>(mixer_voice(sound->voice).position >> 32);
  }
  release_voice(*sound);
  return 0;
}

int CheckSoundMem(int handle) {
  service_sounds();
  const Sound* sound = sound_of(handle);
  if (!sound) return -1;
  return sound->voice >= 0 ? 1 : 0;
}

int ChangeVolumeSoundMem(int level, int handle) {
  level = std::clamp(level, 0, 255);
  const int hundredths =
      level == 0 ? SOUND_SILENT_HUNDREDTHS : static_cast<int>(std::trunc(1000.0 * std::log10(level / 255.0)));
  return SetVolumeSoundMem(hundredths, handle);
}

int SetVolumeSoundMem(int hundredths, int handle) {
  Sound* sound = sound_of(handle);
  if (!sound) return -1;
  sound->hundredths = std::clamp(hundredths, SOUND_SILENT_HUNDREDTHS, 0);
  if (sound->voice >= 0) {
    MixerLock lock;
    set_voice_gain(mixer_voice(sound->voice), gain_of(sound->hundredths));
  }
  return 0;
}

int GetVolumeSoundMem(int handle) {
  const Sound* sound = sound_of(handle);
  return sound ? sound->hundredths : SOUND_SILENT_HUNDREDTHS;
}

int SetLoopPosSoundMem(int milliseconds, int handle) {
  Sound* sound = sound_of(handle);
  if (!sound || milliseconds < 0) return -1;
  sound->loop_start_ms = static_cast<uint32_t>(milliseconds);
  if (sound->voice >= 0 && !sound->ogg) {
    MixerLock lock;
    mixer_voice(sound->voice).loop_start = loop_start_frame(*sound, sound->frames);
  }
  return 0;
}

int DeleteSoundMem(int handle, int) {
  Sound* sound = sound_of(handle);
  if (!sound) return -1;
  release_voice(*sound);
  sounds.erase(handle);
  return 0;
}

int FadeOutAndDeleteSoundMem(int handle, int milliseconds) {
  const auto it = sounds.find(handle);
  if (it == sounds.end()) return -1;
  Sound& sound = *it->second;
  if (sound.voice < 0 || milliseconds <= 0) return DeleteSoundMem(handle);
  {
    MixerLock lock;
    Voice& voice = mixer_voice(sound.voice);
    voice.target_gain = 0.0f;
    voice.ramp_step = std::max(voice.gain, kFadeFloor) / (float(milliseconds) * (MIXER_RATE / 1000));
    voice.free_when_silent = true;
  }
  fading.push_back(std::move(it->second));
  sounds.erase(it);
  return 0;
}

int InitSoundMem() {
  reset_sounds();
  return 0;
}

int MakeStreamSoundMem(int rate, int channels, int frames) {
  if (rate < 1 || rate > OGG_LARGEST_RATE || channels < 1 || channels > 2 || frames < 1 || frames > rate * 60) return -1;
  auto sound = std::make_unique<Sound>();
  sound->rate = rate;
  sound->channels = channels;
  sound->frames = static_cast<uint32_t>(frames);
  sound->pcm.assign(size_t(frames) * channels, 0);
  return add_sound(std::move(sound));
}

int WriteStreamSoundMem(int handle, int frame_offset, const int16_t* samples, int frames) {
  Sound* sound = sound_of(handle);
  if (!sound || sound->ogg || !samples || frames < 0 || frame_offset < 0) return -1;
  MixerLock lock;
  for (int i = 0; i < frames; ++i) {
    const size_t at = (size_t(frame_offset) + i) % sound->frames;
    std::memcpy(&sound->pcm[at * sound->channels], samples + size_t(i) * sound->channels,
                sizeof(int16_t) * sound->channels);
  }
  return 0;
}

int GetStreamSoundPosition(int handle) {
  const Sound* sound = sound_of(handle);
  if (!sound) return -1;
  if (sound->voice < 0) return static_cast<int>(sound->stopped_at);
  MixerLock lock;
  return static_cast<int>(mixer_voice(sound->voice).position >> 32);
}

int SetStreamSoundPosition(int handle, int frame) {
  Sound* sound = sound_of(handle);
  if (!sound || frame < 0 || uint32_t(frame) >= sound->frames) return -1;
  sound->stopped_at = static_cast<uint32_t>(frame);
  if (sound->voice >= 0) {
    MixerLock lock;
    mixer_voice(sound->voice).position = uint64_t(frame) << 32;
  }
  return 0;
}

}  // namespace kit

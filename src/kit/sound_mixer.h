// The mixer's voices, shared by the sound table and the mixing code. The
// main thread changes voices only under MixerLock; the device callback mixes
// under the same lock, never allocating, reading files or waiting on the
// engine.
#pragma once

#include <cstdint>

namespace kit {

constexpr int MIXER_VOICES = 64;
constexpr uint64_t NO_END = UINT64_MAX;

enum class VoiceState : uint8_t { free, playing, ended };

struct Voice {
  VoiceState state = VoiceState::free;
  const int16_t* samples = nullptr;  // interleaved, channels per frame
  uint32_t frames = 0;
  int channels = 1;
  uint64_t step = 0;      // source frames per output frame, 32.32 fixed point
  uint64_t position = 0;  // 32.32 fixed point, below frames
  bool loop = false;
  uint32_t loop_start = 0;
  uint64_t consumed = 0;      // source frames passed since the voice started
  uint64_t end_after = NO_END;  // stops once consumed reaches it
  float gain = 0.0f;          // now
  float target_gain = 0.0f;   // where the gain ramps to
  float ramp_step = 0.0f;     // gain change per output frame
  bool free_when_silent = false;  // a fade-and-free: ends once the gain is 0
};

// Holds the device callback off while the main thread changes voices; it
// may be taken again by the thread that holds it.
class MixerLock {
 public:
  MixerLock();
  ~MixerLock();
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;
};

Voice& mixer_voice(int index);
// A free voice set up to play from start_frame; -1 when all are busy.
int start_voice(const int16_t* samples, uint32_t frames, int channels, int rate, uint32_t start_frame);
// The gain a voice ramps to, over about a millisecond.
void set_voice_gain(Voice& voice, float gain);
// Frees a voice at once (it may start another sound right away); what it
// played fades out linearly over the next 5 ms of output, so a stop never
// clicks.
void free_voice(int index);
// Adds frames of every playing voice to out (interleaved stereo).
void mix_voices(float* out, int frames);
bool any_voice_playing();

}  // namespace kit

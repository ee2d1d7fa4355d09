// Mixing: every playing voice resampled to 48 kHz stereo by linear
// interpolation and summed in floats, gains ramped per frame so no change
// clicks. The device's callback mixes; without a device the main thread
// mixes up to the kit's clock in fixed blocks, so runs repeat exactly.
#include "kit/sound_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/sound.h"
#include "kit/sound_internal.h"

namespace kit {

namespace {

// Without a device, advance_silent_mix mixes at most this many frames per pass: 2500 frames due
// are mixed as 1024, 1024 and 452.
constexpr int kBlockFrames = 1024;
// At 48 kHz this is 1/48 per output frame, so a gain going from 0 to 1 takes 48 frames.
constexpr float kRampPerFrame = 1.0f / (MIXER_RATE / 1000);  // a full change in 1 ms
// The capture limit in floats, two per frame; at 48 kHz that is 57,600,000. A block that starts
// below it is still appended whole, so the capture can pass it by less than one block.
constexpr size_t kLargestCapture = size_t(MIXER_RATE) * 2 * 600;  // ten minutes
// At 48 kHz this is 240 frames.
constexpr int kReleaseFrames = MIXER_RATE / 200;  // the 5 ms a freed voice fades over

// The output a freed voice still gives: its next 5 ms, ramped linearly to 0,
// rendered when it is freed, so it needs none of the voice's samples later.
struct ReleaseTail {
  // Interleaved stereo frames of the fade, already scaled by the falling gain.
  std::array<float, 2 * kReleaseFrames> frames{};
  // The count of frames already added to the output; a tail at kReleaseFrames is the one
  // render_release_tail reuses, and mix_release_tails adds nothing from it.
  int played = kReleaseFrames;  // all played: the tail is idle
};

// The index of a slot is the handle that start_voice returns and that free_voice and mixer_voice
// take.
std::array<Voice, MIXER_VOICES> voices;
std::array<ReleaseTail, MIXER_VOICES> tails;
SDL_AudioDeviceID device = 0;
uint64_t mixed_frames = 0;  // without a device: frames mixed since the clock's 0
bool capturing = false;
// Interleaved stereo floats appended after each silent-mix block while capturing.
std::vector<float> capture;

// Scales a 16-bit sample to [-1, 1): -32768 gives -1.0. A mono voice reads index 0 of the frame
// for both channels.
float sample_at(const Voice& voice, uint32_t frame, int channel) {
  return voice.samples[size_t(frame) * voice.channels + (voice.channels == 2 ? channel : 0)] * (1.0f / 32768.0f);
}

// The frame after this one, as playback will reach it.
uint32_t next_frame(const Voice& voice, uint32_t frame) {
  // At the last frame a looping voice interpolates toward loop_start, and a non-looping one toward
  // its own last frame, so nothing past the end is read.
  if (frame + 1 < voice.frames) return frame + 1;
  return voice.loop ? voice.loop_start : frame;
}

// Moves the gain at most ramp_step toward the target, clamped so it lands exactly: gain 0.5,
// target 0.51 and step 0.0208 give 0.51.
void ramp_gain(Voice& voice) {
  if (voice.gain < voice.target_gain) voice.gain = std::min(voice.target_gain, voice.gain + voice.ramp_step);
  else if (voice.gain > voice.target_gain) voice.gain = std::max(voice.target_gain, voice.gain - voice.ramp_step);
}

// Moves the voice one output frame on; false when it has ended.
bool advance(Voice& voice) {
  // consumed counts the whole source frames passed before any wrap, so end_after measures length
  // played across loops; with a step of 2.0 each call adds 2.
  const uint64_t before = voice.position >> 32;
  voice.position += voice.step;
  uint64_t frame = voice.position >> 32;
  voice.consumed += frame - before;
  // Checked before the wrap, so a voice can end partway through a loop.
  if (voice.consumed >= voice.end_after) return false;
  if (frame < voice.frames) return true;
  if (!voice.loop) return false;
  // Overshoot is carried into the loop, keeping the fraction: frames 100, loop_start 40 and frame
  // 103 give 40 + 3 % 60 = 43.
  const uint64_t loop_length = voice.frames - voice.loop_start;
  frame = voice.loop_start + (frame - voice.frames) % loop_length;
  voice.position = (frame << 32) | (voice.position & 0xFFFFFFFFu);
  return true;
}

// Each output frame interpolates linearly between the current frame and the next by the position's
// fraction, with the gain ramped just before use. Once the voice ends, the rest of out is left
// untouched by it.
void mix_voice(Voice& voice, float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    const auto frame = static_cast<uint32_t>(voice.position >> 32);
    const uint32_t after = next_frame(voice, frame);
    // The low 32 bits are the fraction: 0x80000000 gives 0.5.
    const float fraction = static_cast<float>(voice.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    ramp_gain(voice);
    for (int channel = 0; channel < 2; ++channel) {
      const float a = sample_at(voice, frame, channel);
      const float b = sample_at(voice, after, channel);
      out[2 * i + channel] += (a + (b - a) * fraction) * voice.gain;
    }
    // A fade-and-free still adds the frame at which its gain reached 0, then ends.
    if (voice.free_when_silent && voice.gain <= 0.0f) {
      voice.state = VoiceState::ended;
      return;
    }
    if (!advance(voice)) {
      voice.state = VoiceState::ended;
      return;
    }
  }
}

// Plays a copy of the voice into an idle tail, ramping from its current gain to 0 over
// kReleaseFrames: gain 0.6 falls by 0.0025 a frame. The voice itself is not moved. When every tail
// is busy, nothing is rendered and no fade is heard.
void render_release_tail(const Voice& voice) {
  if (voice.state != VoiceState::playing || voice.frames == 0 || voice.gain <= 0.0f) return;
  const auto tail = std::find_if(tails.begin(), tails.end(), [](const ReleaseTail& t) { return t.played == kReleaseFrames; });
  if (tail == tails.end()) return;
  Voice fading = voice;
  fading.target_gain = 0.0f;
  fading.ramp_step = voice.gain / kReleaseFrames;
  fading.free_when_silent = false;
  // Zeroed because mix_voice adds into it; a copy that reaches its end early leaves silence for
  // the rest.
  tail->frames.fill(0.0f);
  mix_voice(fading, tail->frames.data(), kReleaseFrames);
  tail->played = 0;
}

bool tail_playing(const ReleaseTail& tail) { return tail.played < kReleaseFrames; }

// A tail can span several calls: with 100-frame calls a 240-frame tail gives 100, 100 and 40.
void mix_release_tails(float* out, int frames) {
  for (ReleaseTail& tail : tails) {
    const int count = std::min(frames, kReleaseFrames - tail.played);
    const float* from = tail.frames.data() + 2 * tail.played;
    for (int i = 0; i < 2 * count; ++i) out[i] += from[i];
    tail.played += count;
  }
}

// SDL gives the length in bytes, at 8 bytes per stereo float frame: 8192 bytes are 1024 frames.
// The buffer is cleared first because mix_voices adds into it.
void device_callback(void*, Uint8* stream, int length) {
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = length / static_cast<int>(2 * sizeof(float));
  std::fill(out, out + 2 * frames, 0.0f);
  mix_voices(out, frames);
}

uint64_t clock_frames() {
  const int ms = is_headless() ? virtual_clock() : static_cast<int>(SDL_GetTicks());
  // Milliseconds become frames: 1500 ms is 72,000 frames at 48 kHz. A negative clock counts as 0.
  return ms < 0 ? 0 : uint64_t(ms) * (MIXER_RATE / 1000);
}

}  // namespace

MixerLock::MixerLock() {
  // With no open device there is no callback to hold off, so the lock does nothing.
  if (device) SDL_LockAudioDevice(device);
}

MixerLock::~MixerLock() {
  if (device) SDL_UnlockAudioDevice(device);
}

Voice& mixer_voice(int index) { return voices[index]; }

// Takes the lowest-indexed free slot; an ended voice is not reused until it is freed. The voice
// keeps the samples pointer, so the samples must outlive it. The gain starts at 0, so nothing is
// heard until set_voice_gain.
int start_voice(const int16_t* samples, uint32_t frames, int channels, int rate, uint32_t start_frame) {
  for (int i = 0; i < MIXER_VOICES; ++i) {
    if (voices[i].state != VoiceState::free) continue;
    Voice& voice = voices[i];
    voice = Voice{};
    voice.samples = samples;
    voice.frames = frames;
    voice.channels = channels;
    // rate over MIXER_RATE in 32.32: 24000 at 48 kHz gives 0x80000000, half a source frame per
    // output frame.
    voice.step = (uint64_t(rate) << 32) / MIXER_RATE;
    voice.position = uint64_t(start_frame < frames ? start_frame : 0) << 32;
    voice.ramp_step = kRampPerFrame;
    voice.state = VoiceState::playing;
    return i;
  }
  return -1;
}

void set_voice_gain(Voice& voice, float gain) {
  voice.target_gain = gain;
  voice.ramp_step = kRampPerFrame;
}

void free_voice(int index) {
  Voice& voice = voices[index];
  // Rendered before the state changes, because render_release_tail fades only a playing voice.
  render_release_tail(voice);
  voice.state = VoiceState::free;
}

void mix_voices(float* out, int frames) {
  for (Voice& voice : voices)
    if (voice.state == VoiceState::playing && voice.frames > 0) mix_voice(voice, out, frames);
  mix_release_tails(out, frames);
  // Summed voices and tails can pass ±1; each output sample is clamped after all are added.
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool any_voice_playing() {
  return std::any_of(voices.begin(), voices.end(), [](const Voice& v) { return v.state == VoiceState::playing; }) ||
         std::any_of(tails.begin(), tails.end(), tail_playing);
}

void start_sound_device() {
  // Read even when a device exists or in headless runs, so silent mixing starts from now instead
  // of making up earlier time.
  mixed_frames = clock_frames();
  if (device || is_headless()) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = MIXER_RATE;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = device_callback;
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device) SDL_PauseAudioDevice(device, 0);
  else SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void stop_sound_device() {
  if (!device) return;
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void advance_silent_mix(void (*before_each_block)()) {
  // With a device the callback mixes, so nothing is done here.
  if (device) return;
  const uint64_t target = clock_frames();
  if (target < mixed_frames) mixed_frames = target;  // the clock was set back
  float block[2 * kBlockFrames];
  while (mixed_frames < target) {
    before_each_block();
    const int frames = static_cast<int>(std::min<uint64_t>(kBlockFrames, target - mixed_frames));
    // With nothing to hear or record, the mix jumps straight to the clock instead of mixing
    // silence.
    if (!any_voice_playing() && !capturing) {
      mixed_frames = target;
      break;
    }
    std::fill(block, block + 2 * frames, 0.0f);
    mix_voices(block, frames);
    if (capturing && capture.size() < kLargestCapture) capture.insert(capture.end(), block, block + 2 * frames);
    mixed_frames += frames;
  }
}

void reset_mixer() {
  // Held so the callback never sees voices half reset.
  MixerLock lock;
  voices.fill(Voice{});
  tails.fill(ReleaseTail{});
  mixed_frames = clock_frames();
  capturing = false;
  capture.clear();
}

void capture_mix(bool on) {
  // Starting and stopping a capture both drop what was captured.
  capturing = on;
  capture.clear();
}

std::vector<float> take_mix_capture() {
  std::vector<float> taken;
  // The swap leaves capture empty for the next capture.
  taken.swap(capture);
  return taken;
}

}  // namespace kit

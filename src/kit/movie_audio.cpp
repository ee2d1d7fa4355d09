/*
 * Queues a movie's decoded sound into a two-second cyclic buffer of stereo frames, which one mixer
 * voice plays in a loop. written_ and played_ are running frame counts, and buffer positions are
 * those counts modulo kBufferFrames. end_after stops the voice at the last queued frame. update
 * copies the voice's progress into played_ and drops the voice once it has ended or been taken
 * back by the mixer. start opens a new voice at played_. Each change to a voice is made under
 * MixerLock.
 */
#include "kit/movie_audio.h"

#include <algorithm>
#include <cstring>

#include "kit/sound.h"
#include "kit/sound_mixer.h"

namespace kit {

MovieAudio::MovieAudio() : buffer_(size_t(kBufferFrames) * kChannels, 0) {}

MovieAudio::~MovieAudio() { stop(); }

// The mixer may have been reset under the movie (InitSoundMem), and the
// voice given to another sound since.
bool MovieAudio::voice_is_ours() const {
  const Voice& voice = mixer_voice(voice_);
  return voice.state != VoiceState::free && voice.samples == buffer_.data();
}

size_t MovieAudio::copy_in(const int16_t* samples, size_t count) {
  // Takes only what fits in the free space: with 90000 frames queued, a write of 10000 keeps 6000.
  count = std::min<uint64_t>(count, kBufferFrames - queued());
  MixerLock lock;
  for (size_t done = 0; done < count;) {
    // Splits the copy at the buffer's end. With written_ at 95000 and 3000 frames, 1000 go at
    // 95000 and 2000 at 0.
    const size_t at = (written_ + done) % kBufferFrames;
    const size_t piece = std::min<size_t>(count - done, kBufferFrames - at);
    int16_t* to = &buffer_[at * kChannels];
    if (samples) std::memcpy(to, samples + done * kChannels, piece * kChannels * sizeof(int16_t));
    else std::fill(to, to + piece * kChannels, int16_t{0});
    done += piece;
  }
  written_ += count;
  // end_after counts from the voice's start, so each write moves the point where the voice stops.
  if (voice_ >= 0 && voice_is_ours()) mixer_voice(voice_).end_after = written_ - voice_start_;
  return count;
}

// A null pointer queues nothing; silence goes through write_silence.
size_t MovieAudio::write(const int16_t* samples, size_t count) { return samples ? copy_in(samples, count) : 0; }

size_t MovieAudio::write_silence(size_t count) { return copy_in(nullptr, count); }

void MovieAudio::update() {
  if (voice_ < 0) return;
  MixerLock lock;
  if (!voice_is_ours()) {
    voice_ = -1;
    return;
  }
  Voice& voice = mixer_voice(voice_);
  // The capped sum is the running frame count that the voice has reached.
  played_ = std::min(written_, voice_start_ + voice.consumed);
  if (voice.state == VoiceState::ended) {
    voice.state = VoiceState::free;
    voice_ = -1;
  }
}

bool MovieAudio::start() {
  if (voice_ >= 0) return true;
  if (queued() == 0) return false;
  MixerLock lock;
  voice_ = start_voice(buffer_.data(), kBufferFrames, kChannels, MIXER_RATE,
                       static_cast<uint32_t>(played_ % kBufferFrames));
  if (voice_ < 0) return false;
  Voice& voice = mixer_voice(voice_);
  voice.loop = true;  // the buffer is cyclic; end_after ends the voice
  voice.loop_start = 0;
  voice.end_after = queued();
  voice.gain = voice.target_gain = gain_;
  voice_start_ = played_;
  return true;
}

void MovieAudio::stop() {
  update();
  if (voice_ < 0) return;
  MixerLock lock;
  free_voice(voice_);
  voice_ = -1;
}

void MovieAudio::set_gain(float gain) {
  gain_ = gain;
  if (voice_ < 0) return;
  MixerLock lock;
  if (voice_is_ours()) set_voice_gain(mixer_voice(voice_), gain);
}

}  // namespace kit

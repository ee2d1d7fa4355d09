// A movie's sound on the kit's mixer: 48 kHz stereo 16-bit frames queued in
// a cyclic buffer that one mixer voice plays. The voice stops by itself
// where the queued frames end, so a writer that falls behind leaves silence,
// never old sound; the frames it has played are the movie's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

class MovieAudio {
 public:
  static constexpr int kChannels = 2;
  static constexpr uint32_t kBufferFrames = 96000;  // two seconds

  MovieAudio();
  ~MovieAudio();
  MovieAudio(const MovieAudio&) = delete;
  MovieAudio& operator=(const MovieAudio&) = delete;

  // Queues what fits of count frames; returns the frames taken.
  size_t write(const int16_t* samples, size_t count);
  size_t write_silence(size_t count);
  uint64_t queued() const { return written_ - played_; }
  uint64_t played() const { return played_; }

  // Reads how far the voice got; a voice that ran dry or that the mixer
  // took back is let go.
  void update();
  // Starts a voice on the queued frames; false when none are queued or no
  // voice is free.
  bool start();
  void stop();
  bool running() const { return voice_ >= 0; }
  void set_gain(float gain);

 private:
  size_t copy_in(const int16_t* samples, size_t count);
  bool voice_is_ours() const;

  std::vector<int16_t> buffer_;
  uint64_t written_ = 0;
  uint64_t played_ = 0;
  uint64_t voice_start_ = 0;  // played_ when the voice started
  int voice_ = -1;
  float gain_ = 1.0f;
};

}  // namespace kit

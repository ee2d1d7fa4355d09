// Stream-music encoding (emaki-make stream-audio): ten seconds of 44.1 kHz
// stereo music, chords of tones with a bass and an arpeggio, encoded whole.
// The counter "x_real_time" is seconds of music encoded per second of wall
// time (goal: at least 20).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/stream_audio_encoder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;

authoring::PcmAudio music() {
  constexpr double pi = 3.14159265358979323846;
  const double chords[4][3] = {{261.6, 329.6, 392.0}, {220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7}};
  authoring::PcmAudio audio{kRate, 2, std::vector<int16_t>(size_t(kRate) * kSeconds * 2)};
  for (int i = 0; i < kRate * kSeconds; ++i) {
    const double t = double(i) / kRate;
    const auto& chord = chords[int(t / 2) % 4];
    double left = 0.3 * std::sin(2 * pi * chord[0] / 2 * t), right = left;
    for (int k = 0; k < 3; ++k) {
      left += 0.12 * std::sin(2 * pi * chord[k] * t) * (k == 0 ? 1.2 : 0.8);
      right += 0.12 * std::sin(2 * pi * chord[k] * t) * (k == 2 ? 1.2 : 0.8);
    }
    const double arp = 0.15 * std::sin(2 * pi * chord[int(t * 4) % 3] * 2 * t) * std::exp(-std::fmod(t, 0.25) * 9);
    audio.samples[2 * size_t(i)] = static_cast<int16_t>(std::clamp(left + 0.7 * arp, -1.0, 1.0) * 32000);
    audio.samples[2 * size_t(i) + 1] = static_cast<int16_t>(std::clamp(right + arp, -1.0, 1.0) * 32000);
  }
  return audio;
}

void BM_StreamAudioEncodeStereo44k(benchmark::State& state) {
  const authoring::PcmAudio audio = music();
  std::string error;
  for (auto _ : state) {
    std::vector<uint8_t> encoded = authoring::encode_stream_audio(audio, 0, error);
    benchmark::DoNotOptimize(encoded.data());
  }
  state.counters["x_real_time"] = benchmark::Counter(double(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamAudioEncodeStereo44k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

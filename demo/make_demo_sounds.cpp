// Synthesises the demo game's sounds into a folder, so no recording is kept
// in the sources:
//   emaki-demo-sounds FOLDER
// writes FOLDER/music.wav (eight seconds of looping music, encoded later as
// stream music "M01"), FOLDER/cv/V001.ogg (a short voice line) and
// FOLDER/se/CHIME.ogg (a bell chime).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/audio_writers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double note(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// A soft attack and release over a span, so bars join without clicks.
double envelope(double t, double length, double attack, double release) {
  if (t < attack) return t / attack;
  if (t > length - release) return std::max(0.0, (length - t) / release);
  return 1.0;
}

// Four bars of two seconds: C, A minor, F and G, each a pad, a bass and an
// arpeggio; the loop ends where it starts.
std::vector<int16_t> music(int rate) {
  const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
  const double bar = 2.0;
  const int frames = static_cast<int>(rate * bar * 4);
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const int chord = static_cast<int>(t / bar);
    const double in_bar = t - chord * bar;
    double left = 0, right = 0;
    for (int k = 0; k < 3; ++k) {
      const double pad = 0.09 * std::sin(2 * kPi * note(chords[chord][k]) * t) * envelope(in_bar, bar, 0.2, 0.2);
      left += pad * (k == 0 ? 1.2 : 0.8);
      right += pad * (k == 2 ? 1.2 : 0.8);
    }
    const double bass = 0.16 * std::sin(2 * kPi * note(chords[chord][0] - 12) * t) * envelope(in_bar, bar, 0.05, 0.3);
    const int step = static_cast<int>(in_bar / 0.25);
    const double in_step = in_bar - step * 0.25;
    const double arp = 0.12 * std::sin(2 * kPi * note(chords[chord][step % 3] + 12) * t) * std::exp(-in_step * 9.0);
    left += bass + arp * 0.7;
    right += bass + arp;
    samples[2 * size_t(i)] = static_cast<int16_t>(std::clamp(left, -1.0, 1.0) * 32000);
    samples[2 * size_t(i) + 1] = static_cast<int16_t>(std::clamp(right, -1.0, 1.0) * 32000);
  }
  return samples;
}

// Harmonics of a gliding pitch shaped by two vowel formants, in syllables.
std::vector<int16_t> voice(int rate) {
  const double length = 1.6;
  const double formants[4][2] = {{800, 1200}, {400, 2000}, {600, 1000}, {300, 2300}};
  std::vector<int16_t> samples(static_cast<size_t>(rate * length));
  double phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / rate;
    const double pitch = 210 + 30 * std::sin(2 * kPi * 0.7 * t) - 25 * t;
    phase += 2 * kPi * pitch / rate;
    const int syllable = std::min(3, static_cast<int>(t / (length / 4)));
    const double in_syllable = t - syllable * (length / 4);
    double value = 0;
    for (int h = 1; h * pitch < 3500; ++h) {
      const double f = h * pitch;
      double gain = 0;
      for (double formant : formants[syllable]) gain += 1.0 / (1.0 + std::pow((f - formant) / 150.0, 2));
      value += gain * std::sin(h * phase) / h;
    }
    samples[i] = static_cast<int16_t>(std::clamp(0.3 * value * envelope(in_syllable, length / 4, 0.03, 0.08), -1.0, 1.0) * 32000);
  }
  return samples;
}

// Two inharmonic partials decaying like a struck bell.
std::vector<int16_t> chime(int rate) {
  std::vector<int16_t> samples(static_cast<size_t>(rate * 1.2));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / rate;
    const double value = 0.5 * std::sin(2 * kPi * 1318.5 * t) * std::exp(-t * 3.5) +
                         0.25 * std::sin(2 * kPi * 3313.0 * t) * std::exp(-t * 6.0) +
                         0.2 * std::sin(2 * kPi * 659.25 * t) * std::exp(-t * 2.0);
    samples[i] = static_cast<int16_t>(value * std::min(1.0, t * 400) * 32000);
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emaki-demo-sounds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "cv");
  std::filesystem::create_directories(folder / "se");
  const bool written = test_support::write_bytes((folder / "music.wav").string(), test_support::wav_file(22050, 2, music(22050))) &&
                       test_support::write_bytes((folder / "cv" / "V001.ogg").string(), test_support::ogg_file(22050, 1, voice(22050))) &&
                       test_support::write_bytes((folder / "se" / "CHIME.ogg").string(), test_support::ogg_file(44100, 1, chime(44100)));
  if (!written) {
    std::fprintf(stderr, "emaki-demo-sounds: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}

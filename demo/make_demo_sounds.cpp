// Synthesises the demo game's sounds into a folder, so no recording is kept
// in the sources:
//   emaki-demo-sounds FOLDER
// writes FOLDER/music/M01.wav (eight seconds of looping music for the title,
// encoded later as stream music "M01"), FOLDER/music/M02.wav (the credits'
// music, 21.6 seconds played once, "M02"), FOLDER/cv/V001.ogg and V002.ogg (short voice lines,
// a lower and a higher voice) with CV_TEST.ogg (the configuration screen's
// voice test, a brighter and shorter voice) and FOLDER/se/CHIME.ogg (a bell
// chime), SE_TEST.ogg (the effect test, a higher and shorter bell) and the
// system sounds SSE01.ogg to SSE06.ogg.
#include <algorithm>
#include <array>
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

// A piece of bars, each a chord (three semitone offsets from A4) played as
// a pad, a bass and an arpeggio of eight steps a bar.
struct Piece {
  std::vector<std::array<int, 3>> chords;
  double bar;  // seconds
  // The last chord is held and dies away to nothing, so the piece ends
  // with its phrase; otherwise the end joins the start, for looping.
  bool ends;
};

// The title's music: four bars of two seconds, C, A minor, F and G; the
// loop ends where it starts.
const Piece TITLE_MUSIC = {{{{-9, -5, -2}}, {{-12, -9, -5}}, {{-16, -12, -9}}, {{-14, -10, -7}}}, 2.0, false};
// The credits' music, played once: F, G, E minor, A minor, D minor, G and
// C in bars of 2.4 seconds, and a last C that rings out over two bars.
const Piece CREDITS_MUSIC = {
    {{{-16, -12, -9}}, {{-14, -10, -7}}, {{-17, -14, -10}}, {{-12, -9, -5}}, {{-19, -16, -12}}, {{-14, -10, -7}},
     {{-9, -5, -2}}, {{-21, -17, -14}}, {{-21, -17, -14}}},
    2.4,
    true};

std::vector<int16_t> music(int rate, const Piece& piece) {
  const int bars = static_cast<int>(piece.chords.size());
  const int frames = static_cast<int>(rate * piece.bar * bars);
  const double step_length = piece.bar / 8;
  const double ending_start = piece.bar * (bars - 2);
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const int chord = std::min(bars - 1, static_cast<int>(t / piece.bar));
    const std::array<int, 3>& notes = piece.chords[chord];
    const bool held = piece.ends && t >= ending_start;
    const double in_bar = t - chord * piece.bar;
    // The held chord swells in from its first bar and then decays, reaching
    // silence exactly at the last frame.
    const double in_ending = t - ending_start;
    const double ending_length = piece.bar * 2;
    const double pad_envelope = held ? std::exp(-2.5 * in_ending / ending_length) * (1 - in_ending / ending_length) *
                                           std::min(1.0, in_ending / 0.2)
                                     : envelope(in_bar, piece.bar, 0.2, 0.2);
    double left = 0, right = 0;
    for (int k = 0; k < 3; ++k) {
      const double pad = 0.09 * std::sin(2 * kPi * note(notes[k]) * t) * pad_envelope;
      left += pad * (k == 0 ? 1.2 : 0.8);
      right += pad * (k == 2 ? 1.2 : 0.8);
    }
    const double bass = 0.16 * std::sin(2 * kPi * note(notes[0] - 12) * t) *
                        (held ? pad_envelope : envelope(in_bar, piece.bar, 0.05, 0.3));
    const int step = static_cast<int>(in_bar / step_length);
    const double in_step = in_bar - step * step_length;
    const double arp = held ? 0.0
                            : 0.12 * std::sin(2 * kPi * note(notes[step % 3] + 12) * t) * std::exp(-in_step * 9.0);
    left += bass + arp * 0.7;
    right += bass + arp;
    samples[2 * size_t(i)] = static_cast<int16_t>(std::clamp(left, -1.0, 1.0) * 32000);
    samples[2 * size_t(i) + 1] = static_cast<int16_t>(std::clamp(right, -1.0, 1.0) * 32000);
  }
  return samples;
}

// Harmonics of a gliding pitch about base_pitch shaped by two vowel
// formants, in four syllables over the length in seconds.
std::vector<int16_t> voice(int rate, double base_pitch, double length) {
  const double formants[4][2] = {{800, 1200}, {400, 2000}, {600, 1000}, {300, 2300}};
  std::vector<int16_t> samples(static_cast<size_t>(rate * length));
  double phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / rate;
    const double pitch = base_pitch + 30 * std::sin(2 * kPi * 0.7 * t) - 25 * t;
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

// Two inharmonic partials over a fundamental at half the pitch, decaying
// like a struck bell within the length in seconds.
std::vector<int16_t> chime(int rate, double pitch, double length) {
  std::vector<int16_t> samples(static_cast<size_t>(rate * length));
  const double fade = 4.2 / length;  // the decay of a 1.2-second chime, scaled to the length
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / rate;
    const double value = 0.5 * std::sin(2 * kPi * pitch * t) * std::exp(-t * fade) +
                         0.25 * std::sin(2 * kPi * pitch * (3313.0 / 1318.5) * t) * std::exp(-t * fade * (6.0 / 3.5)) +
                         0.2 * std::sin(2 * kPi * pitch / 2 * t) * std::exp(-t * fade * (2.0 / 3.5));
    samples[i] = static_cast<int16_t>(value * std::min(1.0, t * 400) * 32000);
  }
  return samples;
}

// The system sounds SSE01 to SSE06 (click, cancel, accept, pointer onto a
// choice, screen opened, screen closed): short sine blips, each a glide
// from one pitch to another under a quick decay, so each is told apart.
struct SystemSound {
  double from_hz, to_hz, seconds;
};
constexpr SystemSound SYSTEM_SOUNDS[6] = {
    {1200, 1200, 0.06},  // SSE01 click: a short tick
    {700, 350, 0.16},    // SSE02 cancel: falling
    {660, 1320, 0.18},   // SSE03 accept: rising
    {1800, 1800, 0.03},  // SSE04 pointer onto a choice: the shortest tick
    {440, 880, 0.25},    // SSE05 a screen opens: a slow rise
    {880, 440, 0.25},    // SSE06 a screen closes: a slow fall
};

std::vector<int16_t> system_sound(int rate, const SystemSound& sound) {
  std::vector<int16_t> samples(static_cast<size_t>(rate * sound.seconds));
  double phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / rate;
    phase += 2 * kPi * (sound.from_hz + (sound.to_hz - sound.from_hz) * t / sound.seconds) / rate;
    const double value = 0.4 * std::sin(phase) * envelope(t, sound.seconds, 0.004, sound.seconds * 0.6);
    samples[i] = static_cast<int16_t>(value * 32000);
  }
  return samples;
}

bool write_system_sounds(const std::filesystem::path& folder) {
  for (int i = 0; i < 6; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "SSE%02d.ogg", i + 1);
    if (!test_support::write_bytes((folder / name).string(), test_support::ogg_file(44100, 1, system_sound(44100, SYSTEM_SOUNDS[i]))))
      return false;
  }
  return true;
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
  std::filesystem::create_directories(folder / "music");
  auto write_ogg = [&](const std::filesystem::path& name, int rate, const std::vector<int16_t>& samples) {
    return test_support::write_bytes((folder / name).string(), test_support::ogg_file(rate, 1, samples));
  };
  auto write_music = [&](const std::filesystem::path& name, const Piece& piece) {
    return test_support::write_bytes((folder / "music" / name).string(), test_support::wav_file(22050, 2, music(22050, piece)));
  };
  const bool written = write_music("M01.wav", TITLE_MUSIC) && write_music("M02.wav", CREDITS_MUSIC) &&
                       write_ogg("cv/V001.ogg", 22050, voice(22050, 210, 1.6)) &&
                       write_ogg("cv/V002.ogg", 22050, voice(22050, 300, 1.6)) &&
                       write_ogg("cv/CV_TEST.ogg", 22050, voice(22050, 380, 0.8)) &&
                       write_ogg("se/CHIME.ogg", 44100, chime(44100, 1318.5, 1.2)) &&
                       write_ogg("se/SE_TEST.ogg", 44100, chime(44100, 2093.0, 0.5)) &&
                       write_system_sounds(folder / "se");
  if (!written) {
    std::fprintf(stderr, "emaki-demo-sounds: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}

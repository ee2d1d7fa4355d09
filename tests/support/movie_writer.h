// MPEG movies for tests, benchmarks and the demo, made with FFmpeg's own
// encoders: MPEG-1 video (or another encoder named) and MP2 sound in an
// MPEG program stream. The pictures are solid colours that change at known
// times, optionally with a moving pattern, or pictures the caller draws; the
// sound is a steady tone, optionally fading out at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct MovieColour {
  int from_ms = 0;  // shown from this time until the next colour's
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

struct MovieRecipe {
  int width = 64;
  int height = 48;
  int fps = 25;
  int duration_ms = 1000;
  std::vector<MovieColour> colours{{0, 255, 0, 0}};
  bool sound = true;
  double tone_hz = 440.0;
  double tone_amplitude = 0.5;
  bool motion = false;  // a pattern moving over the colours, as real footage
  int tone_fade_out_ms = 0;  // the tone falls to silence over the movie's last milliseconds
  // When set, the picture shown at a time in milliseconds, as BGRA bytes
  // (width x height, rows top-down), in place of the colours.
  std::function<const std::vector<uint8_t>&(int ms)> picture;
  std::string video_encoder = "mpeg1video";
};

// The file's bytes; empty when an encoder is missing or fails.
std::vector<uint8_t> movie_file(const MovieRecipe& recipe);

// The colour the movie shows at that time.
MovieColour movie_colour_at(const MovieRecipe& recipe, int ms);

}  // namespace test_support

// Writes the demo game's movie, coloured title cards over a tone, as an
// MPEG file:
//   emaki-demo-movie FILE.mpg
// The build packs it into the demo game's movie archive.
#include <cstdio>
#include <vector>

#include "support/audio_writers.h"
#include "support/movie_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emaki-demo-movie FILE.mpg\n");
    return 2;
  }
  test_support::MovieRecipe recipe;
  recipe.width = 640;
  recipe.height = 360;
  recipe.duration_ms = 4000;
  recipe.colours = {{0, 30, 60, 160}, {1000, 230, 120, 30}, {2000, 20, 150, 140}, {3000, 120, 40, 150}};
  recipe.tone_hz = 330.0;
  recipe.tone_amplitude = 0.2;
  const std::vector<uint8_t> movie = test_support::movie_file(recipe);
  if (movie.empty() || !test_support::write_bytes(argv[1], movie)) {
    std::fprintf(stderr, "emaki-demo-movie: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

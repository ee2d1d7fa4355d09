// Writes the demo game's movie, four title cards over a tone that fades out
// at the end, as an MPEG file:
//   emaki-demo-movie FILE.mpg
// The build packs it into the demo game's movie archive.
#include <cstdio>
#include <vector>

#include "demo_pictures.h"
#include "support/audio_writers.h"
#include "support/movie_writer.h"

namespace {

struct TitleCard {
  test_support::MovieColour colour;
  const char* title;
};

constexpr TitleCard TITLE_CARDS[] = {{{0, 30, 60, 160}, "絵巻　デモ"},
                                     {{1000, 230, 120, 30}, "絵と"},
                                     {{2000, 20, 150, 140}, "音と"},
                                     {{3000, 120, 40, 150}, "物語"}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emaki-demo-movie FILE.mpg\n");
    return 2;
  }
  test_support::MovieRecipe recipe;
  recipe.width = 640;
  recipe.height = 360;
  recipe.duration_ms = 4000;
  recipe.tone_hz = 330.0;
  recipe.tone_amplitude = 0.2;
  // Stopping at full level would end the movie with a click.
  recipe.tone_fade_out_ms = 20;
  std::vector<std::vector<uint8_t>> cards;
  for (const TitleCard& card : TITLE_CARDS) {
    cards.push_back(demo::draw_title_card(recipe.width, recipe.height, card.colour.r, card.colour.g, card.colour.b,
                                          card.title).bgra);
  }
  recipe.picture = [&](int ms) -> const std::vector<uint8_t>& {
    size_t shown = 0;
    for (size_t i = 0; i < std::size(TITLE_CARDS); ++i)
      if (TITLE_CARDS[i].colour.from_ms <= ms) shown = i;
    return cards[shown];
  };
  const std::vector<uint8_t> movie = test_support::movie_file(recipe);
  if (movie.empty() || !test_support::write_bytes(argv[1], movie)) {
    std::fprintf(stderr, "emaki-demo-movie: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

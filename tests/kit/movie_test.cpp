// The kit's movie player on movies made by FFmpeg's own encoders, headless:
// the first frame at loading, each picture at its time, pausing, the end,
// the sound in the mix, and handles that are no movie.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/movie.h"
#include "kit/picture.h"
#include "kit/picture_store.h"
#include "kit/sound.h"
#include "support/audio_writers.h"
#include "support/headless_kit_test.h"
#include "support/movie_writer.h"

namespace {

using test_support::MovieColour;
using test_support::MovieRecipe;

// Red, then green from 600 ms, then blue from 1200 ms, over a tone.
MovieRecipe three_colours(bool sound) {
  MovieRecipe recipe;
  recipe.duration_ms = 2000;
  // Each entry is a start time in ms followed by red, green and blue, so colours[0] is red from 0
  // ms.
  recipe.colours = {{0, 255, 0, 0}, {600, 0, 255, 0}, {1200, 0, 0, 255}};
  recipe.sound = sound;
  return recipe;
}

// Counts the entries under /proc/self/fd. Tests only compare these counts, so any fixed extra
// entries cancel out.
int open_files() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder)) ++count;
    closedir(folder);
  }
  return count;
}

class KitMovie : public test_support::HeadlessKitTest {
 protected:
  std::string write_movie(const std::string& name, const MovieRecipe& recipe) {
    const std::vector<uint8_t> bytes = test_support::movie_file(recipe);
    EXPECT_FALSE(bytes.empty());
    // The movie is written into game_ and its bare name is returned, so LoadGraph finds it
    // relative to the current folder.
    test_support::write_bytes(game_.file(name), bytes);
    return name;
  }

  // One presented frame: the clock moves 16 ms and the movie is advanced.
  static int next_frame(int graph) {
    kit::ScreenFlip();
    // The state is read after the flip, so it reflects the movie as advanced for this frame.
    return kit::GetMovieStateToGraph(graph);
  }

  // Whether the graph's centre shows the colour, within the coding's loss.
  static testing::AssertionResult shows(int graph, const MovieColour& colour) {
    const kit::Graph* picture = kit::find_graph(graph);
    if (!picture) return testing::AssertionFailure() << "no graph";
    // Only the centre pixel is sampled. Each word holds blue in the low byte, then green, then
    // red.
    const uint32_t pixel = picture->row(picture->height / 2)[picture->width / 2];
    const int b = pixel & 0xFF, g = pixel >> 8 & 0xFF, r = pixel >> 16 & 0xFF;
    // Each channel may differ by up to 24 out of 255.
    if (std::abs(r - colour.r) <= 24 && std::abs(g - colour.g) <= 24 && std::abs(b - colour.b) <= 24)
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "shows " << r << "," << g << "," << b;
  }
};

TEST_F(KitMovie, LoadingShowsTheFirstFrameInAnOpaqueGraphOfTheMovieSize) {
  MovieRecipe recipe = three_colours(true);
  recipe.width = 80;
  recipe.height = 64;
  const int graph = kit::LoadGraph(write_movie("first.MPG", recipe).c_str());
  ASSERT_NE(graph, -1);
  int width = 0, height = 0;
  kit::GetGraphSize(graph, &width, &height);
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 64);
  EXPECT_TRUE(shows(graph, recipe.colours[0]));
  const kit::Graph* picture = kit::find_graph(graph);
  EXPECT_TRUE(picture->opaque);
  for (int y = 0; y < picture->height; ++y) {
    // Every pixel's top byte is 255, so the picture is fully opaque and not just flagged as
    // opaque.
    for (int x = 0; x < picture->width; ++x) ASSERT_EQ(picture->row(y)[x] >> 24, 255u);
  }
  EXPECT_EQ(kit::GetMovieStateToGraph(graph), 0) << "not playing before PlayMovieToGraph";
}

// The converter writes past a row's end at narrow and odd sizes; the
// picture still fills the graph exactly, to its last row and column.
TEST_F(KitMovie, NarrowAndOddSizedPicturesFillTheGraph) {
  // Each size pairs a narrow width with a height, most of them odd, so the last column and row
  // must still be filled from the picture.
  for (const auto& [width, height] : {std::pair{2, 330}, std::pair{6, 37}, std::pair{33, 35}}) {
    MovieRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colours = {{0, 0, 0, 255}};
    recipe.sound = false;
    const int graph = kit::LoadGraph(write_movie("narrow.mpg", recipe).c_str());
    ASSERT_NE(graph, -1) << width << "x" << height;
    const kit::Graph* picture = kit::find_graph(graph);
    ASSERT_EQ(picture->width, width);
    ASSERT_EQ(picture->height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t pixel = picture->row(y)[x];
        ASSERT_EQ(pixel >> 24, 255u);
        // The picture is blue, so every pixel, up to the last column and row, needs blue at 200 or
        // more.
        ASSERT_GE(pixel & 0xFF, 200u) << width << "x" << height;
      }
    }
    // Deleting the graph closes the movie before the next size overwrites narrow.mpg.
    kit::DeleteGraph(graph);
  }
}

TEST_F(KitMovie, EachPictureShowsWhenItsTimeComesWithAndWithoutSound) {
  for (const bool sound : {true, false}) {
    const MovieRecipe recipe = three_colours(sound);
    const int graph = kit::LoadGraph(write_movie("colours.mpg", recipe).c_str());
    ASSERT_NE(graph, -1);
    const int start = kit::virtual_clock();
    kit::PlayMovieToGraph(graph, kit::DX_MOVIEPLAYTYPE_BACKGROUND, 0);
    // 110 frames of 16 ms cover about 1760 ms, past both colour changes but short of the 2000 ms
    // end, so the state must stay 1 throughout.
    for (int frame = 0; frame < 110; ++frame) {
      ASSERT_EQ(next_frame(graph), 1) << "frame " << frame;
      const int t = kit::virtual_clock() - start;
      // Frames within 60 ms of a change are skipped, since the new picture may show a frame early
      // or late there.
      if (std::abs(t - 600) > 60 && std::abs(t - 1200) > 60) {
        EXPECT_TRUE(shows(graph, test_support::movie_colour_at(recipe, t))) << "at " << t << " ms, sound " << sound;
      }
    }
    kit::DeleteGraph(graph);
  }
}

TEST_F(KitMovie, APauseHoldsThePictureAndTheClock) {
  const MovieRecipe recipe = three_colours(true);
  const int graph = kit::LoadGraph(write_movie("pause.mpg", recipe).c_str());
  kit::PlayMovieToGraph(graph);
  for (int frame = 0; frame < 28; ++frame) next_frame(graph);  // about 450 ms
  EXPECT_EQ(kit::PauseMovieToGraph(graph), 0);
  // While paused, the state reads 0. 60 frames of 16 ms is about 960 ms of clock that the movie
  // must not count.
  for (int frame = 0; frame < 60; ++frame) ASSERT_EQ(next_frame(graph), 0);
  EXPECT_TRUE(shows(graph, recipe.colours[0])) << "still red a second later";
  // Play resumes from the movie time held at the pause, so red stays until the movie itself nears
  // 600 ms.
  kit::PlayMovieToGraph(graph);
  for (int frame = 0; frame < 5; ++frame) next_frame(graph);
  EXPECT_TRUE(shows(graph, recipe.colours[0])) << "about 530 ms of movie time";
  for (int frame = 0; frame < 10; ++frame) next_frame(graph);
  EXPECT_TRUE(shows(graph, recipe.colours[1])) << "about 690 ms of movie time";
}

TEST_F(KitMovie, TheStateTurnsZeroInTheFirstFramePastTheEnd) {
  MovieRecipe recipe = three_colours(false);
  recipe.duration_ms = 1000;  // 25 pictures of 40 ms
  const int graph = kit::LoadGraph(write_movie("end.mpg", recipe).c_str());
  // The clock when the state last read 1, from the start of play.
  const auto played_ms = [](int movie) {
    const int start = kit::virtual_clock();
    int playing_at = start;
    // Stops at the first frame whose state is not 1. The cap of 200 frames, about 3200 ms, keeps a
    // movie that never ends from hanging the test.
    for (int frames = 0; frames < 200 && next_frame(movie) == 1; ++frames) playing_at = kit::virtual_clock();
    return playing_at - start;
  };
  kit::PlayMovieToGraph(graph);
  const int played = played_ms(graph);
  // With 16 ms frames, the last frame that still reads 1 lands between 983 and 999 ms of play.
  EXPECT_GT(played, 1000 - 17) << "the last frame before 1000 ms still plays";
  EXPECT_LT(played, 1000);
  EXPECT_EQ(kit::GetMovieStateToGraph(graph), 0);
  // Playing a movie again after its end does not restart it.
  kit::PlayMovieToGraph(graph);
  EXPECT_EQ(kit::GetMovieStateToGraph(graph), 0) << "an ended movie stays ended";

  recipe.sound = true;
  const int with_sound = kit::LoadGraph(write_movie("end2.mpg", recipe).c_str());
  kit::PlayMovieToGraph(with_sound);
  const int with_sound_ms = played_ms(with_sound);
  EXPECT_GE(with_sound_ms, 983);
  EXPECT_LE(with_sound_ms, 1100) << "ends once the sound, a little longer, is played out";
}

TEST_F(KitMovie, TheMixHoldsTheToneAtFullVolumeAndSilenceAtZero) {
  const MovieRecipe recipe = three_colours(true);
  const std::string name = write_movie("tone.mpg", recipe);
  for (const int volume : {10000, 0, 20000}) {
    const int graph = kit::LoadGraph(name.c_str());
    // 10000 and 20000 are both expected to give the same peak near 0.5, and 0 silence.
    kit::SetMovieVolumeToGraph(volume, graph);
    kit::capture_mix(true);
    kit::PlayMovieToGraph(graph);
    for (int frame = 0; frame < 40; ++frame) next_frame(graph);
    const std::vector<float> mix = kit::take_mix_capture();
    kit::capture_mix(false);
    // 40 frames are about 640 ms. The capture must hold at least half a second of 48000 Hz stereo,
    // which is two floats per sample frame.
    ASSERT_GE(mix.size(), size_t(2 * 48000 / 2));
    float peak = 0.0f;
    // The first 4800 sample frames, 100 ms, are skipped. After that every other float is read,
    // which is one channel.
    for (size_t i = 2 * 4800; i < mix.size(); i += 2) peak = std::max(peak, std::fabs(mix[i]));
    if (volume == 0) EXPECT_LT(peak, 0.001f);
    else EXPECT_NEAR(peak, 0.5f, 0.08f) << "volume " << volume;
    kit::DeleteGraph(graph);
  }
}

TEST_F(KitMovie, HandlesThatAreNoMovieAreRefusedDeletingClosesTheFileAndInitGraphKeepsIt) {
  const int files = open_files();
  const int graph = kit::LoadGraph(write_movie("close.mpg", three_colours(true)).c_str());
  kit::PlayMovieToGraph(graph);
  next_frame(graph);
  // A playing movie keeps its file open, and deleting its graph must close it.
  EXPECT_GT(open_files(), files);
  EXPECT_EQ(kit::DeleteGraph(graph), 0);
  EXPECT_EQ(open_files(), files);
  const int plain = kit::MakeGraph(8, 8);
  // Movie calls refuse -1, the deleted movie graph and a graph made without a movie alike.
  for (const int handle : {-1, graph, plain}) {
    EXPECT_EQ(kit::PlayMovieToGraph(handle), -1);
    EXPECT_EQ(kit::PauseMovieToGraph(handle), -1);
    EXPECT_EQ(kit::GetMovieStateToGraph(handle), -1);
    EXPECT_EQ(kit::SetMovieVolumeToGraph(5000, handle), -1);
  }
  // The deleted movie graph can no longer be drawn either.
  EXPECT_EQ(kit::DrawGraph(0, 0, graph, 0), -1);

  // InitGraph drops every other graph; the movie plays on in its own.
  const int again = kit::LoadGraph("close.mpg");
  kit::PlayMovieToGraph(again);
  const int other = kit::MakeGraph(8, 8);
  kit::InitGraph();
  EXPECT_EQ(kit::DrawGraph(0, 0, other, 0), -1);
  // After InitGraph, the movie graph still plays and draws, and deleting it closes its file.
  EXPECT_EQ(kit::GetMovieStateToGraph(again), 1);
  EXPECT_EQ(kit::DrawGraph(0, 0, again, 0), 0);
  EXPECT_EQ(kit::DeleteGraph(again), 0);
  EXPECT_EQ(open_files(), files);
}

TEST_F(KitMovie, AMissingMovieIsQuietAndAnMpeg2OnePlays) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(kit::LoadGraph("nothing.mpg"), -1);
  // A missing movie fails with -1 and writes nothing to stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  MovieRecipe recipe = three_colours(false);
  // The same recipe is encoded with the mpeg2video encoder and saved under a .mpeg name.
  recipe.video_encoder = "mpeg2video";
  const int graph = kit::LoadGraph(write_movie("two.mpeg", recipe).c_str());
  ASSERT_NE(graph, -1);
  EXPECT_TRUE(shows(graph, recipe.colours[0]));
}

}  // namespace

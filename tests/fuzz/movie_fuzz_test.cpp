// Hostile movie files for the kit's movie player: empty, cut short, random,
// a picture file named ".mpg", damaged in the middle, an unsupported codec,
// and video that stops coming. Each is refused with one stderr line, or
// plays to an end of its own, or is stopped with one line; none crashes or
// hangs, and a sound movie plays afterwards (the sanitizer build runs this).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/kit_file_layer.h"
#include "kit/movie.h"
#include "kit/picture.h"
#include "support/audio_writers.h"
#include "support/headless_kit_test.h"
#include "support/game_builder_archives.h"
#include "support/movie_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Outcome { refused, plays_to_end, stopped, any };

struct HostileCase {
  const char* name;
  std::function<Bytes(const Bytes& good)> make;
  Outcome outcome;
};

Bytes good_movie(int duration_ms) {
  test_support::MovieRecipe recipe;
  recipe.duration_ms = duration_ms;
  recipe.colours = {{0, 200, 40, 40}, {500, 40, 200, 40}};
  return test_support::movie_file(recipe);
}

Bytes cut(const Bytes& good, size_t per_mille) { return Bytes(good.begin(), good.begin() + good.size() * per_mille / 1000); }

// Every 61st byte of the middle fifth inverted.
Bytes damaged_middle(Bytes bytes) {
  for (size_t i = bytes.size() * 2 / 5; i < bytes.size() * 3 / 5; i += 61) bytes[i] ^= 0xFF;
  return bytes;
}

// From a twentieth of the file on, video packets become padding packets,
// which the reader skips: the sound goes on, the pictures stop coming.
Bytes video_vanishes(Bytes bytes) {
  for (size_t i = bytes.size() / 20; i + 4 <= bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xE0) bytes[i + 3] = 0xBE;
  }
  return bytes;
}

Bytes random_bytes(size_t size) {
  std::mt19937 random(17);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class HostileMovies : public test_support::HeadlessKitTest {
 protected:
  // Loads and plays for at most 600 frames; what happened, and the stderr lines.
  Outcome play(const Bytes& bytes, int& stderr_lines) {
    test_support::write_bytes(game_.file("case.mpg"), bytes);
    kit::set_file_log(true);  // a movie that stops midway is named with --debug
    testing::internal::CaptureStderr();
    const int graph = kit::LoadGraph("case.mpg");
    Outcome outcome = Outcome::refused;
    if (graph != -1) {
      kit::PlayMovieToGraph(graph);
      int frames = 0;
      while (frames < 600 && kit::GetMovieStateToGraph(graph) == 1) {
        kit::DrawGraph(0, 0, graph, 0);
        kit::ScreenFlip();
        ++frames;
      }
      outcome = frames < 600 ? Outcome::plays_to_end : Outcome::any;
      kit::DeleteGraph(graph);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    stderr_lines = lines(errors);
    if (outcome == Outcome::plays_to_end && stderr_lines == 1) outcome = Outcome::stopped;
    return outcome;
  }
};

TEST_F(HostileMovies, AreRefusedOrPlayToAnEndWithAtMostOneLine) {
  kit::resize_back_buffer(64, 48);
  const Bytes good = good_movie(1000);
  ASSERT_FALSE(good.empty());
  test_support::MovieRecipe mpeg4;
  mpeg4.video_encoder = "mpeg4";
  const HostileCase cases[] = {
      {"empty", [](const Bytes&) { return Bytes{}; }, Outcome::refused},
      {"the pack header alone", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 14); }, Outcome::refused},
      {"cut at 3%", [](const Bytes& g) { return cut(g, 30); }, Outcome::any},
      {"cut at 40%", [](const Bytes& g) { return cut(g, 400); }, Outcome::plays_to_end},
      {"cut at 90%", [](const Bytes& g) { return cut(g, 900); }, Outcome::plays_to_end},
      {"random bytes", [](const Bytes&) { return random_bytes(50000); }, Outcome::refused},
      {"a PNG named .mpg",
       [](const Bytes&) { return test_support::read_bytes(std::string(EMAKI_SOURCE_DIR) + "/demo/pictures/SUN.png"); },
       Outcome::refused},
      {"damaged in the middle", [](const Bytes& g) { return damaged_middle(g); }, Outcome::any},
      {"MPEG-4 video", [&](const Bytes&) { return test_support::movie_file(mpeg4); }, Outcome::refused},
      {"video vanishes", [](const Bytes&) { return video_vanishes(good_movie(8000)); }, Outcome::stopped},
  };
  for (const HostileCase& c : cases) {
    int stderr_lines = 0;
    const Outcome outcome = play(c.make(good), stderr_lines);
    EXPECT_NE(outcome, Outcome::any) << c.name << ": never ended";
    if (c.outcome != Outcome::any) {
      EXPECT_EQ(outcome, c.outcome) << c.name;
    }
    // A refused movie keeps its problem for the engine, which names it by
    // its entry: the kit prints nothing of the temporary copy's path.
    EXPECT_EQ(stderr_lines, outcome == Outcome::stopped ? 1 : 0) << c.name;
    if (outcome == Outcome::refused) {
      EXPECT_FALSE(kit::last_graph_load_problem().empty()) << c.name;
    }
  }
  int stderr_lines = 0;
  EXPECT_EQ(play(good, stderr_lines), Outcome::plays_to_end) << "the player goes on";
  EXPECT_EQ(stderr_lines, 0);
}

}  // namespace

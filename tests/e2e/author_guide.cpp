/*
 * Reads the author's guide from the source tree and splits it into the script examples that tests
 * play. examples walks the page line by line: each line beginning with a fence opens or closes a
 * block, and only blocks whose info string marks them as examples collect their lines. example
 * rescans the whole guide on every call and returns the first match.
 */
#include "author_guide.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace author_guide {

namespace {

constexpr const char* FENCE = "```";

// Reads the words after "emaki" in an info string.
Example example_of_info(const std::string& info, int line) {
  Example example;
  example.line = line;
  std::istringstream words(info);
  std::string word;
  // The caller has already checked that the info string begins with "emaki", so the first word is
  // skipped unread.
  words >> word;  // "emaki"
  while (words >> word) {
    if (word == "warns") {
      example.warns = true;
    } else if (word.rfind("play=", 0) == 0) {
      example.play_name = word.substr(5);
    } else {
      // An unknown mark fails the test, but reading goes on, so every bad mark is reported.
      ADD_FAILURE() << "guide line " << line << ": unknown example mark " << word;
    }
  }
  return example;
}

}  // namespace

std::string read_guide() {
  std::ifstream in(std::filesystem::path(EMAKI_SOURCE_DIR) / "docs/making-a-game.md", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Example> examples() {
  std::vector<Example> found;
  std::istringstream guide(read_guide());
  std::string line;
  bool in_fence = false;
  bool in_example = false;
  for (int number = 1; std::getline(guide, line); ++number) {
    if (line.rfind(FENCE, 0) != 0) {
      if (in_example) found.back().text += line + "\n";
      continue;
    }
    if (in_fence) {
      // A closing fence ends any block, example or not.
      in_fence = in_example = false;
      continue;
    }
    in_fence = true;
    const std::string info = line.substr(3);
    // "emakix" is not an example: the word must stand alone or be followed by a blank.
    in_example = info == "emaki" || info.rfind("emaki ", 0) == 0;
    if (in_example) found.push_back(example_of_info(info, number));
  }
  EXPECT_FALSE(in_fence) << "the guide ends inside a fenced block";
  return found;
}

std::string example(const std::string& play_name) {
  for (const Example& e : examples())
    if (e.play_name == play_name) return e.text;
  ADD_FAILURE() << "the guide has no example marked play=" << play_name;
  return "";
}

bool click_until(EngineDriver& engine, const std::function<bool()>& condition, int limit) {
  // waited counts frames, so the default limit of 3000 allows at most 150 clicks.
  for (int waited = 0; waited < limit && !condition(); waited += 20) {
    engine.click_at(engine.frames_run(), 2, 2);
    engine.run_frames(20);
  }
  return condition();
}

uint32_t pixel(const EngineDriver& engine, int x, int y) {
  const kit::BackBuffer screen = engine.back_buffer();
  // Setting the top byte gives 0xFFRRGGBB whatever alpha the buffer holds.
  return screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u;
}

}  // namespace author_guide

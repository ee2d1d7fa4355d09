// Definition scripts made of random pieces of their own keywords, and long
// names repeated on every produced line: the expansion stays inside its line
// and byte limits and every lookup of the result stays inside the lists.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "present/definitions.h"
#include "script/error_sink.h"
#include "shell/state.h"

namespace {

using Lines = std::vector<std::string>;

class DefinitionsFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    previous_ = set_error_capture([this](int, const std::string&) { ++errors_; });
  }
  void TearDown() override {
    set_error_capture(previous_);
    reset_engine_state();
  }

  static size_t byte_count(const Lines& lines) {
    size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    return bytes;
  }

  int errors_ = 0;

 private:
  ErrorCapture previous_;
};

const char* const kPieces[] = {"{",  "}",    "PREFIX:", "BODY:", "FACE:", "PARTS:", "PARTS2:", "#",  ",", ",,",
                               "-9", "2147483648", "A",  "b",     ";",     "//",     "\x83",    "\x83\x65", " ", "\t"};

Lines random_definition_script(std::mt19937& random) {
  Lines lines{"[SECTION]"};
  for (int line = 1 + int(random() % 40); line > 0; --line) {
    std::string text;
    for (int piece = int(random() % 6); piece > 0; --piece) text += kPieces[random() % std::size(kPieces)];
    lines.push_back(text);
  }
  return lines;
}

TEST_F(DefinitionsFuzz, RandomScriptsExpandInsideTheirLimits) {
  std::mt19937 random(5150);
  for (int round = 0; round < 2000; ++round) {
    const Lines script = random_definition_script(random);
    expand_sprite_set(script, round % 2);
    const Lines& list = round % 2 ? g_definitions.background_lines : g_definitions.character_lines;
    ASSERT_LE(list.size(), DEFINITION_OUTPUT_LIMIT);
    for (const std::string& line : list) {
      if (line.empty() || line[0] != '#') continue;
      for (const std::string& picture : find_definition(list, line, 8, nullptr)) parse_picture_line(picture);
      composite_definition_listed(line);
    }
  }
}

// A long prefix is repeated on every line the combinations produce; the
// expansion stops at its byte limit with one content error, after the last
// definition that fits whole.
TEST_F(DefinitionsFuzz, LongNamesStopAtTheByteLimit) {
  const std::string long_name(4000, 'N');
  Lines script{"[SECTION]", "{", "PREFIX:" + long_name + "," + long_name};
  for (size_t i = 0; i < DEFINITION_BODY_LIMIT; ++i) script.push_back("BODY:" + std::to_string(i) + ",B");
  for (size_t i = 0; i < DEFINITION_ENTRY_LIMIT; ++i) script.push_back("FACE:" + std::to_string(i) + ",F");
  script.push_back("}");
  expand_sprite_set(script, 0);
  const Lines& lines = g_definitions.character_lines;
  EXPECT_LE(byte_count(lines), DEFINITION_OUTPUT_BYTE_LIMIT);
  EXPECT_GT(byte_count(lines), DEFINITION_OUTPUT_BYTE_LIMIT / 2);
  EXPECT_EQ(errors_, 1);
  // Each definition is a name, a body and a face line, kept whole or not at all.
  ASSERT_EQ(lines.size() % 3, 0u);
  EXPECT_EQ(lines[lines.size() - 3][0], '#');
}

}  // namespace

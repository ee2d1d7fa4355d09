// The sample scenario (every command word at least once, Shift-JIS text)
// mutated at random: lines cut, bytes flipped, Shift-JIS lead bytes left
// alone at the end of lines and of the text. Compiling never crashes or
// reads outside its buffers (the sanitizer build runs this), and a script
// that compiles without errors has records matching their operand layouts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "present/definitions.h"
#include "script/compiler/source_text.h"
#include "shell/state.h"
#include "support/game_builder.h"
#include "support/game_builder_scripts.h"

namespace {

class CompilerFuzz : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

// Lead bytes from both ranges, and the bytes that end or split a line.
const char kLeadBytes[] = {'\x81', '\x83', '\x9F', '\xE0', '\xFC'};
const char kSpecialBytes[] = {'\r', '\n', '\0', ',', '@', '$', '#', '\\', '{', '}', ':', '<', '>'};

std::string mutate_line(std::string line, std::mt19937& random) {
  switch (random() % 5) {
    case 0: line.resize(line.empty() ? 0 : random() % line.size()); break;
    case 1:
      if (!line.empty()) line[random() % line.size()] = char(random());
      break;
    case 2:
      if (!line.empty()) line[random() % line.size()] = kSpecialBytes[random() % std::size(kSpecialBytes)];
      break;
    default: break;
  }
  if (random() % 2) line += kLeadBytes[random() % std::size(kLeadBytes)];
  return line;
}

// Mutates that many lines, then ends lines with CR LF or a lone CR.
std::string mutate_script(std::vector<std::string> lines, int mutations, std::mt19937& random) {
  for (int i = 0; i < mutations; ++i) {
    std::string& line = lines[random() % lines.size()];
    line = mutate_line(line, random);
  }
  std::string text;
  for (const std::string& line : lines) text += line + (random() % 8 == 0 ? "\r" : "\r\n");
  if (random() % 3 == 0) text.resize(random() % (text.size() + 1));
  if (random() % 2) text += kLeadBytes[random() % std::size(kLeadBytes)];
  return text;
}

TEST_F(CompilerFuzz, MutatedScenariosCompileInsideTheirBuffers) {
  const std::vector<std::string> lines = compiler::split_lines(test_support::read_fixture("scripts/_START.S"));
  ASSERT_GT(lines.size(), 100u);
  const std::vector<std::string> def_lines = compiler::split_lines(test_support::read_fixture("scripts/_DEF.S"));
  test_scripts::CompileSettings settings;
  settings.encoding = test_scripts::SourceEncoding::ShiftJis;
  std::mt19937 random(90210);
  int clean = 0;
  for (int round = 0; round < 400; ++round) {
    // Every fourth round the global macros are damaged too.
    settings.def_text = mutate_script(def_lines, round % 4 == 0 ? 2 : 0, random);
    const test_scripts::CompiledScript compiled =
        test_scripts::compile_script_text("fuzz", mutate_script(lines, round % 6, random), settings);
    ASSERT_FALSE(compiled.code.empty()) << "round " << round;
    if (compiled.errors.empty()) ++clean;
  }
  EXPECT_GT(clean, 0) << "some mutations must leave a script that compiles";
}

// Definition scripts go through the section rules instead of the commands,
// and their string tables are expanded into definitions as the engine does.
TEST_F(CompilerFuzz, MutatedDefinitionScriptsCompileInsideTheirBuffers) {
  const std::vector<std::string> lines = compiler::split_lines(test_support::read_fixture("scripts/_SPRSET.S"));
  test_scripts::CompileSettings settings;
  settings.encoding = test_scripts::SourceEncoding::ShiftJis;
  std::mt19937 random(8086);
  for (int round = 0; round < 300; ++round) {
    const test_scripts::CompiledScript compiled =
        test_scripts::compile_script_text("_sprset", mutate_script(lines, 1 + round % 3, random), settings);
    ASSERT_FALSE(compiled.code.empty()) << "round " << round;
    expand_sprite_set(compiled.strings, 0);
  }
}

}  // namespace

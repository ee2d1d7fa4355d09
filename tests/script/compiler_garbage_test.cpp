// Scripts made of random pieces of the language, and random code bytes:
// nothing may crash or read outside its buffers (the sanitizer build runs
// this), and every script compiled without errors has records that match
// their operand layouts (checked by the compile helper).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "script/expression.h"
#include "script/operand_layouts.h"
#include "script/slot.h"
#include "shell/state.h"
#include "support/game_builder_scripts.h"

namespace {

const char* const pieces[] = {
    "@IF ", "@LOOP", "@ELSE", "{", "}", "<", "<(", ")", "@SELECT ", "@SWITCH", "@CLICKMAP ", "V1", "=", "+",
    "[", "]", "$", "$F", "@", "!", "●", "【", "】", "\\", "￥", "//", ";;", "#M\t", "#M", ":", ">", ">$1",
    "@SPR ", "@BG ", "@OBJ ", "@WATCH ", "@BRING ", "@ROLLMODE ", "@CHG_TW ", ",", "-", "ソ", "E1000",
    "Q5", "99999", "\t", " ", "@JMP a", "x", "@FACE", "@WEB http://a"};

// Builds one to thirty lines, each of zero to six pieces joined with nothing between them, so that
// pieces run into one another and form tokens no single piece holds; a line may be empty. The same
// seeded engine always yields the same sequence of scripts.
std::string random_script(std::mt19937& rng) {
  std::uniform_int_distribution<int> line_count(1, 30), piece_count(0, 6);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  std::string text;
  for (int line = line_count(rng); line > 0; --line) {
    for (int p = piece_count(rng); p > 0; --p) text += pieces[piece(rng)];
    text += "\n";
  }
  return text;
}

class Garbage : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

TEST_F(Garbage, ScriptsOfRandomPiecesCompile) {
  // A fixed seed makes any failing script repeat on every run.
  std::mt19937 rng(12345);
  int clean = 0;
  for (int i = 0; i < 400; ++i) {
    test_scripts::CompiledScript c = test_scripts::compile_script_text("g", random_script(rng));
    // Even a script full of errors must still give some code.
    ASSERT_FALSE(c.code.empty());
    if (c.errors.empty()) ++clean;
  }
  // At least one of the 400 scripts must compile cleanly, or the layout check the compile helper
  // makes on clean scripts would never run.
  EXPECT_GT(clean, 0);
}

// Buffers of zero to forty random bytes; a zero-length buffer takes no pass of the inner loop but
// is still evaluated.
TEST_F(Garbage, RandomCodeIsMeasuredAndEvaluatedInsideItsBuffer) {
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> byte(0, 255), size(0, 40);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> code(size(rng));
    for (uint8_t& b : code) b = static_cast<uint8_t>(byte(rng));
    // Every offset is tried as the start of an instruction, so the measuring code meets lengths
    // and operands that run past the end.
    for (int start = 0; start < static_cast<int>(code.size()); ++start) {
      instruction_matches_layout(code, start);
      measure_operands(code, start, code[start]);
    }
    // Slot 0 receives the random bytes as its code, with the read cursor at the start, before the
    // expression is evaluated.
    ScriptSlot& slot = g_script.slots[0];
    slot.code = code;
    slot.code_size = static_cast<int32_t>(code.size());
    g_script.ReadCursor = 0;
    // The first argument alternates between 0 and 1 from one buffer to the next.
    evaluate_expression(i % 2, 0);
    EXPECT_LE(g_script.ReadCursor, static_cast<int>(code.size()));
  }
}

}  // namespace

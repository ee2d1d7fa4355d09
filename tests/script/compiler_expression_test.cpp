#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiled_code.h"
#include "platform/sjis.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/expression_compiler.h"
#include "script/error_sink.h"
#include "shell/state.h"

namespace {

using compiled_code::to_hex;

class ExpressionCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    set_error_capture([this](int kind, const std::string& m) {
      if (kind == ERROR_COMPILE) errors.push_back(m);
    });
  }
  void TearDown() override {
    set_error_capture(nullptr);
    reset_engine_state();
  }
  std::string compile(const std::string& text) {
    compiler::g_compile.code.clear();
    compiler::compile_expression(text);
    return to_hex(compiler::g_compile.code);
  }
  std::vector<std::string> errors;
};

TEST_F(ExpressionCompiler, Bytes) {
  const std::pair<const char*, const char*> cases[] = {
      {"V10=1", "00 0A F5 EB 01 FF"},
      {"B5>=$10", "27 15 F8 EB 10 FF"},
      {"300", "EC 2C 01 FF"},
      {"70000", "ED 70 11 01 00 FF"},
      {"255", "EB FF FF"},
      {"v2 <> 3", "00 02 F6 EB 03 FF"},       // lower case and blanks
      {"V1=>2", "00 01 F8 EB 02 FF"},
      {"V1=<2", "00 01 FA EB 02 FF"},
      {"V1<=2", "00 01 FA EB 02 FF"},
      {"V1<2", "00 01 F9 EB 02 FF"},
      {"V1>2", "00 01 F7 EB 02 FF"},
      {"V1==2", "00 01 F5 F5 EB 02 FF"},      // two '=' are two tokens
      {"V1=1&&V2=2||V3=3", "00 01 F5 EB 01 FB 00 02 F5 EB 02 FC 00 03 F5 EB 03 FF"},
      {"V1=1&V2=2|V3=3", "00 01 F5 EB 01 FB 00 02 F5 EB 02 FC 00 03 F5 EB 03 FF"},
      {"[V1+2]*3-4/5%6", "FD 00 01 EE EB 02 FE F0 EB 03 EF EB 04 F1 EB 05 F4 EB 06 FF"},
      {"(V1=1)X", "00 01 F5 EB 01 FF"},      // ')' ends the expression
      {"$Z", "EB 00 FF"},                    // '$' without a hex digit gives 0
      {"$ff", "EB FF FF"},
      {"F9999=E999", "C3 4F F5 C7 37 FF"},
      {"S0+D1+R2+L99+G99", "CF 08 EE C7 39 EE CB 22 EE D3 53 EE D7 3B FF"},
      {"Q10", "D7 46 FF"},
      {"V000012", "00 01 EB 02 FF"},         // a sixth digit starts a constant
      {"V", "00 00 FF"},
      {"V1=1;;V2", "00 01 F5 EB 01 FF"},
      {"V1=1//V2", "00 01 F5 EB 01 FF"},
      {"", "FF"},
  };
  for (auto [text, bytes] : cases) EXPECT_EQ(compile(text), bytes) << "expression " << text;
  // Z is no variable: dropped from the code, and reported.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("not a variable: Z"), std::string::npos) << errors[0];
}

TEST_F(ExpressionCompiler, StopsBeforeACommandOrACalculation) {
  compiler::g_compile.code.clear();
  EXPECT_EQ(compiler::compile_expression("V1=1@JMP A"), 5);
  EXPECT_EQ(to_hex(compiler::g_compile.code), "00 01 F5 EB 01 FF");
  compiler::g_compile.code.clear();
  EXPECT_EQ(compiler::compile_expression("V1=1!V2=3"), 5);
  compiler::g_compile.code.clear();
  EXPECT_EQ(compiler::compile_expression("V2"), 3);
}

TEST_F(ExpressionCompiler, OutOfRangeNamesAreReportedAndKeptAsBareNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"V10000", "27 10 FF"},
      {"E1000", "03 E8 FF"},
      {"L100", "00 64 FF"},
      {"Q0", "00 00 FF"},
      {"Q1901", "07 6D FF"},
      {"B30000", "75 30 FF"},
  };
  for (auto [text, bytes] : cases) EXPECT_EQ(compile(text), bytes) << "expression " << text;
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[0], platform::utf8_to_cp932("変数範囲外 V10000"));
}

TEST_F(ExpressionCompiler, VariableNamesOfCommands) {
  using compiler::encode_variable_name;
  EXPECT_EQ(encode_variable_name(""), 0xFFFF);
  EXPECT_EQ(encode_variable_name("5"), 55105);
  EXPECT_EQ(encode_variable_name("X1"), 0xFFFF);
  EXPECT_EQ(encode_variable_name("V10"), 10);
  EXPECT_EQ(encode_variable_name("E5000"), 55000);  // unchecked: lands in G0
  EXPECT_EQ(encode_variable_name("Q5"), 0xFFFF);    // random numbers only in expressions
  EXPECT_TRUE(errors.empty());

  // The checked form reports numbers outside a letter's range and letters no
  // variable has, which the plain one takes silently; a text that names no
  // variable (not starting with a letter or a digit) is 0xFFFF without a
  // report in both.
  EXPECT_EQ(compiler::encode_checked_variable_name("E5000"), 55000);
  EXPECT_EQ(compiler::encode_checked_variable_name("10000"), static_cast<uint16_t>(65100));
  EXPECT_EQ(compiler::encode_checked_variable_name("S999"), 53999);
  EXPECT_EQ(errors.size(), 2u);
  for (const char* no_variable : {"-1", ""}) EXPECT_EQ(compiler::encode_checked_variable_name(no_variable), 0xFFFF);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(compiler::encode_checked_variable_name("X1"), 0xFFFF);
  EXPECT_EQ(errors.size(), 3u);
}

}  // namespace

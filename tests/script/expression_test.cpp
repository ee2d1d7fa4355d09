#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "script/banks.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/expression_compiler.h"
#include "script/error_sink.h"
#include "script/expression.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/state.h"

namespace {

// Compiles expressions with the compiler and evaluates them from slot 0.
class Expressions : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    set_error_capture([this](int kind, const std::string& m) {
      if (kind == ERROR_SCRIPT) errors.push_back(m);
    });
    set_variable(1, 1);
    set_variable(2, 3);
    set_variable(varid::D + 1, -1);
    set_variable(varid::D + 2, INT_MIN);
  }
  void TearDown() override {
    set_error_capture(nullptr);
    reset_engine_state();
  }

  void load(const std::vector<uint8_t>& code) {
    ScriptSlot& slot = g_script.slots[0];
    slot.code = code;
    slot.code_size = static_cast<int32_t>(code.size());
    g_script.ReadCursor = 0;
  }

  bool evaluate(const std::string& text, int mode) {
    compiler::g_compile.code.clear();
    compiler::compile_expression(text);
    std::vector<uint8_t> code = compiler::g_compile.code;
    size_t length = code.size();
    code.push_back(0x77);  // the next record's byte stays unread
    load(code);
    bool result = evaluate_expression(mode, 0);
    EXPECT_EQ(g_script.ReadCursor, static_cast<int>(length)) << text;
    return result;
  }

  std::vector<std::string> errors;
};

TEST_F(Expressions, Conditions) {
  const std::pair<const char*, bool> cases[] = {
      {"2+3*4=0+20", true},     // no precedence
      {"2+3*4=20", false},      // the pending '*' goes on past '=': 0 * 20
      {"V1+V2=4", true},
      {"V1=1&V2=2", false},
      {"V1=0&V2=3", false},
      {"V1=5&V1=1|V2=9", true},  // the decision at '|' replaces the one at '&'
      {"V1=5&V1=6|V2=3", false}, // A and B false: false whatever C
      {"V1<>2", true},
      {"V2>=3", true},
      {"V2>3", false},
      {"V2<=3", true},
      {"V2<3", false},
      {"[2+3]*4=[20", true},
      {"2*[3+4]=9", true},       // a bracket only resets the pending operator
      {"0-5=0-5", true},
      {"7/0=0", true},
      {"7%0=0", true},
      {"0-7%2=0-1", true},       // the remainder's sign follows the dividend
      {"D2/D1=0+D2", true},      // INT_MIN / -1 stays INT_MIN
      {"D2%D1=0", true},
      {"Q10<10", true},
      {"Q10>=0", true},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(evaluate(text, EXPRESSION_CONDITION), expected) << text;
  EXPECT_TRUE(errors.empty());
}

TEST_F(Expressions, Assignments) {
  EXPECT_FALSE(evaluate("V1+2=5", EXPRESSION_ASSIGN));  // an index after the target adds to its id
  EXPECT_EQ(get_variable(3), 5);
  evaluate("V5=V1+V2", EXPRESSION_ASSIGN);
  EXPECT_EQ(get_variable(5), 4);
  evaluate("V6=2+3*4", EXPRESSION_ASSIGN);
  EXPECT_EQ(get_variable(6), 20);
  evaluate("V7=10/0", EXPRESSION_ASSIGN);
  EXPECT_EQ(get_variable(7), 0);
  evaluate("D3=D2/D1", EXPRESSION_ASSIGN);
  EXPECT_EQ(get_variable(varid::D + 3), INT_MIN);
  evaluate("F7=1", EXPRESSION_ASSIGN);
  EXPECT_EQ(get_variable(varid::F + 7), 1);
  evaluate("D4=2147483647+1", EXPRESSION_ASSIGN);  // wraps
  EXPECT_EQ(get_variable(varid::D + 4), INT_MIN);
  EXPECT_TRUE(errors.empty());
}

TEST_F(Expressions, BrokenExpressionsAreReported) {
  EXPECT_FALSE(evaluate("V1", EXPRESSION_CONDITION));  // no comparison
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], platform::utf8_to_cp932("式がおかしい"));  // in Shift-JIS, as every report

  // Code that ends before the end byte: reported, nothing read past it.
  load({0x00, 0x01, 0xF5, 0xEB});
  EXPECT_FALSE(evaluate_expression(EXPRESSION_CONDITION, 0));
  EXPECT_LE(g_script.ReadCursor, 4);
  load({0x00});
  EXPECT_FALSE(evaluate_expression(EXPRESSION_ASSIGN, 0));
  load({});
  EXPECT_FALSE(evaluate_expression(EXPRESSION_CONDITION, 0));
  EXPECT_FALSE(evaluate_expression(EXPRESSION_CONDITION, 9));  // no such slot
  EXPECT_GE(errors.size(), 4u);
}

TEST_F(Expressions, CompareCodes) {
  EXPECT_TRUE(apply_compare_operator(2, 2, 1));
  EXPECT_TRUE(apply_compare_operator(2, 2, 7));
  EXPECT_TRUE(apply_compare_operator(1, 2, 2));
  EXPECT_TRUE(apply_compare_operator(3, 2, 3));
  EXPECT_TRUE(apply_compare_operator(2, 2, 4));
  EXPECT_TRUE(apply_compare_operator(1, 2, 5));
  EXPECT_TRUE(apply_compare_operator(2, 2, 6));
  EXPECT_FALSE(apply_compare_operator(2, 2, 8));
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(apply_compare_operator(2, 2, 0));
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace

// Evaluation of the expression code that IF, LOOP, choice items and
// calculations carry. Tokens are taken left to right without precedence.
#pragma once

#include <cstdint>

enum ExpressionMode : int {
  EXPRESSION_ASSIGN = 0,     // a calculation: '=' assigns
  EXPRESSION_CONDITION = 1,  // a condition: '=' compares
};

// Reads one expression at g_script.ReadCursor in the slot's code and leaves
// the cursor after its end byte. Returns the condition's truth; an
// assignment returns false.
bool evaluate_expression(int mode, int slot);

// Comparison codes: 1 and 7 equal, 2 not equal, 3 greater, 4 greater or
// equal, 5 less, 6 less or equal; 0 (no comparison) is reported and false.
bool apply_compare_operator(int32_t left, int32_t right, int code);

// Expressions and variable names of the source language: V10, B5>=$10,
// [V1+2]*3 ... compiled to the expression byte code.
#pragma once

#include <cstdint>
#include <string_view>

namespace compiler {

// Appends the expression code of the text at the write position and returns
// the 1-based position in the text where reading stopped (the end, or the
// first '@', '!' or ')').
int compile_expression(std::string_view text);

// The VariableId of a variable name ("V10", "E5") or of a constant ("5" is
// 55105); 0xFFFF for an empty text or an unknown letter. No range check.
uint16_t encode_variable_name(std::string_view text);

// As encode_variable_name, but a name outside its letter's accepted range, a
// constant of 10000 or more, or an unknown letter is reported.
uint16_t encode_checked_variable_name(std::string_view text);

}  // namespace compiler

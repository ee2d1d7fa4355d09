#include "script/compiler/expression_compiler.h"

#include <algorithm>
#include <string>

#include "platform/sjis.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/source_text.h"
#include "formats/opcodes.h"

namespace compiler {

namespace {

struct VariableLetter {
  char letter;
  int base;
  int lowest;   // accepted numbers
  int highest;
};

constexpr VariableLetter variable_letters[] = {
    {'V', varid::V, 0, 9999},     {'B', varid::B, 0, 29999}, {'F', varid::F, 0, 9999},
    {'E', varid::E, 0, 999},      {'D', varid::D, 0, 999},   {'R', varid::R, 0, 999},
    {'S', varid::S, 0, 999},      {'L', varid::L, 0, 99},    {'G', varid::G, 0, 99},
    {'Q', varid::CONSTANT, 1, varid::RANDOM_END - varid::CONSTANT - 1},
};

constexpr int CONSTANT_HIGHEST = varid::CONSTANT_END - varid::CONSTANT - 1;

const VariableLetter* find_letter(char c, bool random_allowed) {
  for (const VariableLetter& l : variable_letters) {
    if (l.letter == c && (random_allowed || l.letter != 'Q')) return &l;
  }
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

constexpr std::string_view VARIABLE_LETTERS = " (variables are V, B, F, E, D, R, S, L and G, and Q for a random number)";

// A word that starts with a letter no variable has ("X1", "AND") is dropped
// by the compiler, so what is left means something else: "!X1=2" would set
// V1. Reported, and passed over whole.
void report_unknown_word(std::string_view text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && (is_letter(text[pos]) || is_digit(text[pos]) || text[pos] == '_')) ++pos;
  report_compile_error("not a variable: ", std::string(text.substr(start, pos - start)) + std::string(VARIABLE_LETTERS));
}

// The slips of form an expression can hold, seen as its tokens are read.
class ExpressionForm {
 public:
  void operand() { last_operator_ = 0; }
  void operator_token(uint8_t op, std::string_view text) {
    if (op == expr::EQUAL && last_operator_ == expr::EQUAL)
      report_compile_warning("'==' reads as '=' (one '=' compares): ", text);
    last_operator_ = op;
  }
  // At the end of the expression, before the text's character at `stop`.
  void end(std::string_view text, size_t stop) const {
    if (last_operator_ != 0 && last_operator_ != expr::CLOSE)
      report_compile_error("nothing after the last operator: ", text.substr(0, stop));
    if (stop + 1 < text.size() && text[stop] == '!' && text[stop + 1] == '=')
      report_compile_error("'!=' does not compare: '!' ends the condition (write <> for not equal): ", text);
  }

 private:
  uint8_t last_operator_ = 0;
};

int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void emit_variable(int id) {
  emit_byte((id >> 8) & 0xFF);
  emit_byte(id & 0xFF);
}

void emit_constant(int32_t value) {
  if (value >= 0 && value <= 255) {
    emit_byte(expr::CONST8);
    emit_byte(value);
  } else if (value >= -32768 && value <= 32767) {
    emit_byte(expr::CONST16);
    emit_u16(value);
  } else {
    emit_byte(expr::CONST32);
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) emit_byte((bits >> (8 * i)) & 0xFF);
  }
}

// Reads digits of the base from text[pos]; the value wraps like a 32-bit word.
int32_t read_number(std::string_view text, size_t& pos, int base, size_t max_digits) {
  uint32_t value = 0;
  for (size_t digits = 0; pos < text.size() && digits < max_digits; ++pos, ++digits) {
    int digit = base == 16 ? hex_digit(text[pos]) : (is_digit(text[pos]) ? text[pos] - '0' : -1);
    if (digit < 0) break;
    value = value * base + digit;
  }
  return static_cast<int32_t>(value);
}

// The operator that starts at text[pos], or 0; sets `length` to its size.
uint8_t read_operator(std::string_view text, size_t pos, size_t& length) {
  char c = text[pos];
  char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
  length = 1;
  auto two = [&](uint8_t code) {
    length = 2;
    return code;
  };
  switch (c) {
    case '+': return expr::ADD;
    case '-': return expr::SUB;
    case '*': return expr::MUL;
    case '/': return expr::DIV;
    case '%': return expr::MOD;
    case '[': return expr::OPEN;
    case ']': return expr::CLOSE;
    case '=':
      if (next == '>') return two(expr::GREATER_EQUAL);
      if (next == '<') return two(expr::LESS_EQUAL);
      return expr::EQUAL;
    case '<':
      if (next == '>') return two(expr::NOT_EQUAL);
      if (next == '=') return two(expr::LESS_EQUAL);
      return expr::LESS;
    case '>':
      if (next == '=') return two(expr::GREATER_EQUAL);
      return expr::GREATER;
    case '&':
      return next == '&' ? two(expr::LOGICAL_AND) : expr::LOGICAL_AND;
    case '|':
      return next == '|' ? two(expr::LOGICAL_OR) : expr::LOGICAL_OR;
    default:
      return 0;
  }
}

// A variable letter at text[pos]: up to five digits follow.
void compile_variable(const VariableLetter& letter, std::string_view text, size_t& pos) {
  ++pos;
  size_t digits_at = pos;
  int number = read_number(text, pos, 10, 5);
  if (number < letter.lowest || number > letter.highest) {
    std::string written = std::string(1, letter.letter) + std::string(text.substr(digits_at, pos - digits_at));
    report_compile_error("変数範囲外 ", written);
    emit_variable(number);
  } else {
    emit_variable(letter.base + number);
  }
}

}  // namespace

int compile_expression(std::string_view source) {
  std::string text = cut_comments(platform::sjis_upper(source));
  ExpressionForm form;
  bool hexadecimal = false;
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '@' || c == '!' || c == ')') break;
    size_t length = platform::sjis_char_length(text, pos);
    if (length == 2) {
      pos += 2;
    } else if (hexadecimal) {
      hexadecimal = false;
      emit_constant(hex_digit(c) < 0 ? 0 : read_number(text, pos, 16, text.size()));
      form.operand();
    } else if (c == '$') {
      hexadecimal = true;
      ++pos;
    } else if (is_digit(c)) {
      emit_constant(read_number(text, pos, 10, text.size()));
      form.operand();
    } else if (const VariableLetter* letter = find_letter(c, true)) {
      compile_variable(*letter, text, pos);
      form.operand();
    } else if (is_letter(c)) {
      report_unknown_word(text, pos);
    } else if (uint8_t op = read_operator(text, pos, length)) {
      emit_byte(op);
      form.operator_token(op, text);
      pos += length;
    } else {
      ++pos;  // blanks, '(' and anything else
    }
  }
  form.end(text, pos);
  emit_byte(expr::END);
  return static_cast<int>(pos) + 1;
}

namespace {

// Letter (0 for a constant) and number of a variable name; false when the
// text names no variable.
bool split_variable_name(std::string_view text, const VariableLetter*& letter, int64_t& number) {
  letter = nullptr;
  if (text.empty()) return false;
  size_t pos = 0;
  if (!is_digit(text[0])) {
    letter = find_letter(text[0], false);
    if (letter == nullptr) return false;
    pos = 1;
  }
  number = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos) number = std::min<int64_t>(number * 10 + (text[pos] - '0'), 1 << 30);
  return true;
}

}  // namespace

uint16_t encode_variable_name(std::string_view text) {
  const VariableLetter* letter;
  int64_t number;
  if (!split_variable_name(text, letter, number)) return VARIABLE_NONE;
  int base = letter == nullptr ? varid::CONSTANT : letter->base;
  return static_cast<uint16_t>(base + number);
}

uint16_t encode_checked_variable_name(std::string_view text) {
  const VariableLetter* letter;
  int64_t number;
  // A text that names no variable (empty, or starting with neither a letter
  // nor a digit, such as "-1") is no variable, without a report; a letter
  // no variable has is reported.
  if (!split_variable_name(text, letter, number)) {
    if (!text.empty() && is_letter(text[0]))
      report_compile_error("not a variable: ", std::string(text) + std::string(VARIABLE_LETTERS));
    return VARIABLE_NONE;
  }
  const int highest = letter == nullptr ? CONSTANT_HIGHEST : letter->highest;
  const int lowest = letter == nullptr ? 0 : letter->lowest;
  if (number < lowest || number > highest) report_compile_error("変数範囲外 ", text);
  return encode_variable_name(text);
}

}  // namespace compiler

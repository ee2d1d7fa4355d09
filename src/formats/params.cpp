/*
 * Splits parameter texts into fields on ',' or ':', reads integers in decimal or '$' hexadecimal,
 * trims paths at a NUL, and updates a table-driven CRC-32. get_param, get_param_eol and
 * get_param_number all find their field through find_field. parse_integer is lenient: it stops at
 * the first non-digit and lets the value wrap. parse_integer_strict wants the whole text to be a
 * number that fits, and string_to_integer strips one '+' before handing the rest to it.
 */
#include "formats/params.h"

#include <array>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == ',' || c == ':'; }

std::string_view skip_blanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  return text.substr(start);
}

// Field n of the text, or nothing when the text ends before it. A text of
// blanks and tabs alone has no fields at all.
bool find_field(std::string_view text, int n, std::string_view& field) {
  text = skip_blanks(text);
  if (text.empty()) return false;
  size_t pos = 0;
  // Counts separators until n have been passed, leaving pos just after the n-th. For "a, b:c" and
  // n = 1 the ',' at 1 is passed, pos becomes 2, and the field runs to the ':' at 4, giving " b"
  // with its blank kept.
  for (int passed = 0; passed < n; ++pos) {
    // Fewer than n separators gives false. A trailing separator, as in "a," with n = 1, instead
    // gives an empty field, so get_param_eol returns "" there rather than "_EOL_".
    if (pos >= text.size()) return false;
    if (is_separator(text[pos])) ++passed;
  }
  size_t end = pos;
  while (end < text.size() && !is_separator(text[end])) ++end;
  field = text.substr(pos, end - pos);
  return true;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // 99 is at least either base, so any other character ends parse_integer and fails
  // parse_integer_strict.
  return 99;
}

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

}  // namespace

std::string get_param(std::string_view text, int n) {
  std::string_view field;
  if (!find_field(text, n, field)) return "";
  return std::string(field);
}

std::string get_param_eol(std::string_view text, int n) {
  std::string_view field;
  if (!find_field(text, n, field)) return "_EOL_";
  return std::string(field);
}

int32_t get_param_number(std::string_view text, int n) { return parse_integer(get_param(text, n)); }

int32_t parse_integer(std::string_view text) {
  text = skip_blanks(text);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  bool hexadecimal = !text.empty() && text.front() == '$';
  if (hexadecimal) text.remove_prefix(1);
  const int base = hexadecimal ? 16 : 10;
  // Unsigned arithmetic wraps like the 32-bit word it stands for.
  uint32_t value = 0;
  for (char c : text) {
    int digit = digit_value(c);
    if (digit >= base) break;
    value = value * base + digit;
  }
  // Negation is done on the unsigned word, so "-$1" gives 0xFFFFFFFF, which is -1.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> parse_integer_strict(std::string_view text) {
  text = skip_blanks(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const bool hexadecimal = !text.empty() && text.front() == '$';
  if (hexadecimal) text.remove_prefix(1);
  const int base = hexadecimal ? 16 : 10;
  // A negative decimal may reach 2147483648, so "-2147483648" yields INT32_MIN.
  const uint64_t limit = hexadecimal ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = digit_value(c);
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    // The check after each digit keeps value at most limit * 16 + 15, so it cannot overflow
    // uint64.
    if (value > limit) return std::nullopt;
  }
  const uint32_t bits = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

std::optional<int32_t> string_to_integer(std::string_view text) {
  text = skip_blanks(text);
  if (text.empty() || text.front() != '+') return parse_integer_strict(text);
  text.remove_prefix(1);
  // Rejects "+-5" and "+ 5", while "+$10" still reads as 16.
  if (text.empty() || text.front() == '-' || is_blank(text.front())) return std::nullopt;
  return parse_integer_strict(text);
}

std::string long_path_name(const std::string& path) { return path; }

std::string normalize_dir_path(const std::string& path) {
  // Without a NUL, find gives npos and substr keeps the whole path.
  return long_path_name(path.substr(0, path.find('\0')));
}

uint32_t crc32_update(const uint8_t* bytes, size_t length, uint32_t value) {
  for (size_t i = 0; i < length; ++i) value = crc_table[(value ^ bytes[i]) & 255] ^ (value >> 8);
  return value;
}

// Shift-JIS text helpers of the script compiler: searches that never match
// inside a double-byte character, comment cutting and line splitting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// Position of the first occurrence of needle at a character boundary, at or
// after `from`; std::string::npos when there is none.
size_t sjis_find(std::string_view text, std::string_view needle, size_t from = 0);
bool starts_with(std::string_view text, std::string_view prefix);

// Cuts ";;" and everything after it, then "//" and everything after it, when
// the marker stands at `first_allowed` or later. A "//" right after ':' is the
// separator of a web address ("http://"), not a comment.
std::string cut_comments(std::string_view text, size_t first_allowed = 0);
// The text with every occurrence of the given single-byte characters removed.
std::string remove_chars(std::string_view text, std::string_view chars);
// The text without its leading blanks, then without its leading tabs.
std::string_view trim_leading_blanks_then_tabs(std::string_view text);

// Splits file contents into lines at "\r\n", "\n" or "\r"; a final line
// break does not start another line.
std::vector<std::string> split_lines(std::string_view contents);

// "●" and the other full-width forms the source language accepts.
inline constexpr std::string_view FULL_CIRCLE = "\x81\x9c";      // ●
inline constexpr std::string_view OPEN_LENTICULAR = "\x81\x79";  // 【
inline constexpr std::string_view CLOSE_LENTICULAR = "\x81\x7a"; // 】
inline constexpr std::string_view FULL_YEN = "\x81\x8f";         // ￥
inline constexpr std::string_view FULL_BLANK = "\x81\x40";       // the full-width blank

}  // namespace compiler

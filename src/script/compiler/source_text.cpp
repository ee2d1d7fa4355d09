/*
 * Shift-JIS text scanning for the compiler: each search walks by whole characters from the start
 * of the text, so a match never begins on a trail byte. Comment cutting and character removal
 * build on that walk, while split_lines works on whole file contents and the others on single
 * lines.
 */
#include "script/compiler/source_text.h"

#include "platform/sjis.h"

namespace compiler {

size_t sjis_find(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string::npos;
  // The walk starts at 0, not at from, so a from inside a double-byte character still resumes at
  // the next boundary.
  for (size_t pos = 0; pos < text.size(); pos += platform::sjis_char_length(text, pos)) {
    if (pos >= from && text.substr(pos, needle.size()) == needle) return pos;
  }
  return std::string::npos;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

namespace {

size_t find_comment_slashes(std::string_view text, size_t from) {
  for (size_t pos = sjis_find(text, "//", from); pos != std::string::npos; pos = sjis_find(text, "//", pos + 1)) {
    if (pos == 0 || text[pos - 1] != ':') return pos;
  }
  return std::string::npos;
}

}  // namespace

std::string cut_comments(std::string_view text, size_t first_allowed) {
  size_t semicolons = sjis_find(text, ";;", first_allowed);
  if (semicolons != std::string::npos) text = text.substr(0, semicolons);
  size_t slashes = find_comment_slashes(text, first_allowed);
  if (slashes != std::string::npos) text = text.substr(0, slashes);
  return std::string(text);
}

std::string remove_chars(std::string_view text, std::string_view chars) {
  std::string result;
  result.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t length = platform::sjis_char_length(text, pos);
    // Only single-byte characters are compared, so a trail byte such as 0x5C inside a double-byte
    // character is kept.
    if (length != 1 || chars.find(text[pos]) == std::string_view::npos) result.append(text.substr(pos, length));
    pos += length;
  }
  return result;
}

// Order matters: " \t x" loses its first blank and the tab but keeps the blank after the tab,
// giving " x".
std::string_view trim_leading_blanks_then_tabs(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.front() == '\t') text.remove_prefix(1);
  return text;
}

std::vector<std::string> split_lines(std::string_view contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(contents.substr(start));
      break;
    }
    lines.emplace_back(contents.substr(start, end - start));
    // A "\r\n" pair is one break, but "a\r\rb" gives "a", "" and "b"; empty contents give no
    // lines.
    start = end + ((contents[end] == '\r' && end + 1 < contents.size() && contents[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

}  // namespace compiler

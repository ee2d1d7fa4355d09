// Script sources come in Shift-JIS (CP932) or UTF-8; the compiler works in
// Shift-JIS. Each file is read in the encoding it is in: a byte-order mark,
// or bytes that are well-formed UTF-8 and not plain ASCII, make it UTF-8,
// anything else is Shift-JIS; an author can name the encoding instead (a
// Shift-JIS file of a few half-width kana pairs can also be valid UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace compiler {

enum class SourceEncoding { DETECT, SHIFT_JIS, UTF8 };

// A character of a UTF-8 source that Shift-JIS cannot hold.
struct EncodingProblem {
  int line;             // 0-based
  int column;           // 1-based, in characters
  std::string message;  // UTF-8
};

// The source's lines in Shift-JIS. A character with no Shift-JIS form is
// left out and listed in problems.
std::vector<std::string> decode_source_lines(std::string_view contents, SourceEncoding encoding,
                                             std::vector<EncodingProblem>& problems);

// The encoding a file of these bytes is read in.
SourceEncoding detect_source_encoding(std::string_view contents);

}  // namespace compiler

#include "script/compiler/source_encoding.h"

#include <algorithm>
#include <cstdio>

#include "platform/sjis.h"
#include "script/compiler/source_text.h"

namespace compiler {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The code point of the well-formed UTF-8 character at text[pos].
uint32_t code_point_at(std::string_view text, size_t pos, size_t length) {
  static constexpr unsigned char LEAD_MASKS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = static_cast<unsigned char>(text[pos]) & LEAD_MASKS[length];
  for (size_t i = 1; i < length; ++i) value = value << 6 | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return value;
}

// Converts one UTF-8 line, character by character from the first that
// does not convert, so every such character is reported at its column.
std::string convert_line(std::string_view line, int line_index, std::vector<EncodingProblem>& problems) {
  std::string converted;
  size_t bad_offset = 0;
  if (platform::utf8_to_cp932_exact(line, converted, bad_offset)) return converted;
  int column = 1;
  for (size_t pos = 0; pos < bad_offset;) {
    pos += std::max<size_t>(1, platform::utf8_sequence_length(line, pos));
    ++column;
  }
  for (size_t pos = bad_offset; pos < line.size(); ++column) {
    const size_t sequence = platform::utf8_sequence_length(line, pos);
    const size_t length = std::max<size_t>(1, sequence);
    const std::string_view character = line.substr(pos, length);
    std::string piece;
    if (sequence > 0 && platform::utf8_to_cp932_exact(character, piece, bad_offset)) {
      converted += piece;
    } else {
      // The character is left out: the error names it by its code point
      // (messages are kept in Shift-JIS, which cannot hold it), and no
      // stand-in adds a warning of its own.
      char what[64];
      if (sequence == 0)
        std::snprintf(what, sizeof what, "the byte 0x%02X is not UTF-8", static_cast<unsigned char>(line[pos]));
      else
        std::snprintf(what, sizeof what, "the character U+%04X has no Shift-JIS form", code_point_at(line, pos, length));
      problems.push_back({line_index, column, what});
    }
    pos += length;
  }
  return converted;
}

}  // namespace

SourceEncoding detect_source_encoding(std::string_view contents) {
  if (contents.starts_with(BYTE_ORDER_MARK)) return SourceEncoding::UTF8;
  if (!platform::is_plain_ascii(contents) && platform::is_valid_utf8(contents)) return SourceEncoding::UTF8;
  return SourceEncoding::SHIFT_JIS;
}

std::vector<std::string> decode_source_lines(std::string_view contents, SourceEncoding encoding,
                                             std::vector<EncodingProblem>& problems) {
  if (encoding == SourceEncoding::DETECT) encoding = detect_source_encoding(contents);
  if (encoding == SourceEncoding::SHIFT_JIS) return split_lines(contents);
  if (contents.starts_with(BYTE_ORDER_MARK)) contents.remove_prefix(BYTE_ORDER_MARK.size());
  std::vector<std::string> lines = split_lines(contents);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = convert_line(lines[i], static_cast<int>(i), problems);
  return lines;
}

}  // namespace compiler

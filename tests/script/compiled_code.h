// Helpers for tests of compiled code: hex byte lists and the instruction
// records of a compiled script.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "formats/opcodes.h"

namespace compiled_code {

// "00 0A F5" -> {0x00, 0x0A, 0xF5}
inline std::vector<uint8_t> hex(const std::string& text) {
  std::istringstream in(text);
  std::vector<uint8_t> bytes;
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

inline std::string to_hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char buffer[4];
  for (uint8_t b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    text += buffer;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

struct Record {
  int line;
  std::vector<uint8_t> bytes;  // opcode and operands
  int offset;                  // of the record's head
};

// The records of compiled code, without the zero byte that ends it.
inline std::vector<Record> records(const std::vector<uint8_t>& code) {
  std::vector<Record> out;
  size_t pos = 0;
  while (pos + INSTRUCTION_HEAD_SIZE < code.size()) {
    int length = code[pos + INSTRUCTION_LENGTH_AT];
    size_t start = pos + INSTRUCTION_HEAD_SIZE;
    if (start + length > code.size()) break;
    out.push_back({read_le16(&code[pos]),
                   std::vector<uint8_t>(code.begin() + start, code.begin() + start + length), static_cast<int>(pos)});
    pos = start + length;
  }
  return out;
}

// The records as hex texts, opcode first.
inline std::vector<std::string> record_texts(const std::vector<uint8_t>& code) {
  std::vector<std::string> out;
  for (const Record& r : records(code)) out.push_back(to_hex(r.bytes));
  return out;
}

}  // namespace compiled_code

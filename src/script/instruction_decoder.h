// Decodes one instruction record of a slot's code by the operand layout
// table: every operand is read and checked to lie inside its record before
// any handler acts on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ScriptSlot;

// Most operands one record can carry: a count byte and 256 offsets.
constexpr int MAX_DECODED_OPERANDS = 260;

struct DecodedInstruction {
  int32_t start = 0;        // offset of the record
  int32_t line = 0;         // its 16-bit source line
  int32_t opcode = 0;
  int32_t operands_at = 0;  // offset of the first operand
  int32_t next = 0;         // offset of the record that follows
  int count = 0;
  // One value per operand in layout order: integers as read, counts as
  // read, string references -1 for none, an absent optional variable -1,
  // and for an expression the code offset where it starts.
  std::array<int32_t, MAX_DECODED_OPERANDS> values;  // the first `count` are set

  int32_t operator[](int i) const { return i < count ? values[i] : 0; }
};

enum class DecodeResult {
  ok,
  past_end,   // no whole record head or body before the code's end
  malformed,  // the operands do not fit the record
};

// Decodes the record at `start` of the slot's code.
DecodeResult decode_instruction(const ScriptSlot& slot, int32_t start, DecodedInstruction& out);

// Text of a string reference of the slot; "" for -1. A reference past the
// string table is a content error and gives "".
const std::string& slot_string(const ScriptSlot& slot, int32_t reference);

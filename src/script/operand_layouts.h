// The operand layout of every opcode: one table that the command compiler
// emits from and the interpreter decodes with, so the two cannot disagree.
//
// A layout is a short text, one letter per operand in the order the bytes
// follow the opcode:
//   b  uint8
//   w  int16, little-endian
//   o  uint16 code offset, little-endian
//   s  string reference: uint16 index into the string table, 0xFFFF none
//   v  variable reference: uint16 VariableId, little-endian
//   e  expression code, up to and including its end byte 255
//   n  uint8 count n; the next letter repeats n times
//   N  uint8 count n; the next letter repeats n + 1 times (choice items and
//      the block's end)
//   W  a variable reference, present unless the uint8 before it is 254 or 255
// An opcode without a layout has no action: its record is passed over whole.
#pragma once

#include <cstdint>
#include <span>

struct OperandLayout {
  uint8_t opcode;
  const char* name;    // the command word or the kind of line it comes from
  const char* layout;  // see above
};

// The row of an opcode, or nullptr when the opcode has no action.
const OperandLayout* operand_layout(int opcode);

// Every row, in opcode order.
std::span<const OperandLayout> operand_layout_table();

// Bytes of the expression code starting at code[start], its end byte
// included; -1 when it runs past the end of code.
int expression_length(std::span<const uint8_t> code, int start);

// Bytes that the operands of `opcode`, starting at code[start], take by the
// opcode's layout; -1 when the opcode has no layout or the operands run past
// the end of code.
int measure_operands(std::span<const uint8_t> code, int start, int opcode);

// True when the instruction record at code[record_start] lies inside code
// and its length byte counts exactly the opcode and the operands its layout
// takes (any length is right for an opcode without a layout).
bool instruction_matches_layout(std::span<const uint8_t> code, int record_start);

/*
 * Decodes one instruction record of a slot's code into its opcode, source line, extent and a flat
 * list of operand values, driven by the layout string of its opcode. decode_instruction checks the
 * record's head and length against the code, then OperandReader walks the layout, each letter
 * reading an operand into out.values. String operands become text through slot_string.
 */
#include "script/instruction_decoder.h"

#include <algorithm>
#include <span>

#include "base/little_endian.h"
#include "script/error_sink.h"
#include "formats/opcodes.h"
#include "script/operand_layouts.h"
#include "script/slot.h"

namespace {

class OperandReader {
 public:
  OperandReader(std::span<const uint8_t> record_code, int32_t position, DecodedInstruction& out)
      : code_(record_code), pos_(position), out_(out) {}

  // A letter 'n' or 'N' reads a count byte, pushes it as an operand, then reads that many (for 'N'
  // one more) of the kind named by the next letter: "Nw" with count 2 pushes 2 and three words.
  bool read_layout(const char* layout) {
    for (const char* kind = layout; *kind != '\0'; ++kind) {
      if (*kind == 'n' || *kind == 'N') {
        int32_t count = 0;
        if (!read_fixed('b', count) || !push(count)) return false;
        if (*kind == 'N') count += 1;
        ++kind;
        // A count letter must be followed by a kind letter.
        if (*kind == '\0') return false;
        for (int32_t i = 0; i < count; ++i)
          if (!read_one(*kind)) return false;
      } else if (!read_one(*kind)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool push(int32_t value) {
    // More operands than DecodedInstruction holds make the record malformed.
    if (out_.count >= MAX_DECODED_OPERANDS) return false;
    out_.values[out_.count++] = value;
    return true;
  }

  bool read_fixed(char kind, int32_t& value) {
    // Only 'b' is one byte; every other kind is a little-endian 16-bit word: 'w' sign-extended,
    // 's' a string number with STRING_NONE mapped to -1, the rest unsigned.
    const int size = kind == 'b' ? 1 : 2;
    if (pos_ + size > static_cast<int32_t>(code_.size())) return false;
    const uint32_t word = size == 2 ? read_le16(&code_[pos_]) : code_[pos_];
    pos_ += size;
    switch (kind) {
      case 'w':
        value = static_cast<int16_t>(word);
        break;
      case 's':
        value = word == STRING_NONE ? -1 : static_cast<int32_t>(word);
        break;
      default:
        value = static_cast<int32_t>(word);
        break;
    }
    return true;
  }

  bool read_one(char kind) {
    int32_t value = 0;
    if (kind == 'e') {
      const int length = expression_length(code_, pos_);
      if (length < 0) return false;
      // The operand is the expression's offset in the slot's code, and its bytes are skipped.
      value = pos_;
      pos_ += length;
      return push(value);
    }
    if (kind == 'W') {
      // Present unless the byte before it said ON or OFF.
      const int32_t previous = out_.count > 0 ? out_.values[out_.count - 1] : 0;
      // Nothing is read then and -1 is pushed, so the operand count is the same either way.
      if (previous == 254 || previous == 255) return push(-1);
      kind = 'v';
    }
    return read_fixed(kind, value) && push(value);
  }

  std::span<const uint8_t> code_;
  int32_t pos_;
  DecodedInstruction& out_;
};

}  // namespace

DecodeResult decode_instruction(const ScriptSlot& slot, int32_t start, DecodedInstruction& out) {
  // count is reset first, so after a failure it tells how many operands were read.
  out.count = 0;
  out.start = start;
  const int32_t code_size = std::min<int32_t>(slot.code_size, static_cast<int32_t>(slot.code.size()));
  if (start < 0 || start + INSTRUCTION_HEAD_SIZE > code_size) return DecodeResult::past_end;
  const uint8_t* record = slot.code.data() + start;
  const int32_t length = record[INSTRUCTION_LENGTH_AT];
  out.line = read_le16(record + INSTRUCTION_LINE_AT);
  // The length byte counts the opcode and operand bytes that follow the head.
  out.next = start + INSTRUCTION_HEAD_SIZE + length;
  if (out.next > code_size) return DecodeResult::past_end;
  // A record without even an opcode carries nothing to run.
  if (length == 0) {
    out.opcode = OP_NOP;
    out.operands_at = out.next;
    return DecodeResult::ok;
  }
  out.opcode = record[INSTRUCTION_OPCODE_AT];
  out.operands_at = start + INSTRUCTION_OPCODE_AT + 1;
  const OperandLayout* layout = operand_layout(out.opcode);
  // An opcode with no layout decodes with no operands.
  if (layout == nullptr) return DecodeResult::ok;
  // Operands are read only from the record's own bytes.
  OperandReader reader(std::span<const uint8_t>(slot.code.data(), out.next), out.operands_at, out);
  return reader.read_layout(layout->layout) ? DecodeResult::ok : DecodeResult::malformed;
}

const std::string& slot_string(const ScriptSlot& slot, int32_t reference) {
  static const std::string empty;
  // A negative reference, such as an 's' operand marked none, gives the empty string without a
  // report.
  if (reference < 0) return empty;
  if (reference >= static_cast<int32_t>(slot.strings.size())) {
    report_script_problem("文字列番号範囲外");
    return empty;
  }
  // The result refers into slot.strings or a static empty string, so it stays valid only while the
  // slot's strings are unchanged.
  return slot.strings[reference];
}

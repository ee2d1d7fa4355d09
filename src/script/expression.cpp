/*
 * Evaluates a slot's expression code in one left-to-right pass. CodeReader bounds reads to the
 * slot's code at the shared g_script.ReadCursor, and Evaluation folds each operand into a running
 * total with the last operator seen. A comparison operator switches the total being built from
 * left to right. && and || may fix the outcome early, and in assignment mode the first variable is
 * the target and '=' stores the right total into it.
 */
#include "script/expression.h"

#include <algorithm>
#include <climits>
#include <span>

#include "script/error_sink.h"
#include "formats/opcodes.h"
#include "script/slot.h"
#include "script/variables.h"

namespace {

constexpr int TOKEN_LIMIT = 256;
constexpr int ASSIGN_CODE = 7;

// Arithmetic on 32-bit words that wraps; division and remainder by zero give
// 0, and INT_MIN / -1 stays INT_MIN.
int32_t apply_operator(uint8_t op, int32_t total, int32_t operand) {
  // Working on unsigned copies makes overflow wrap, e.g. INT_MAX + 1 gives INT_MIN.
  uint32_t a = static_cast<uint32_t>(total);
  uint32_t b = static_cast<uint32_t>(operand);
  switch (op) {
    case expr::ADD:
      return static_cast<int32_t>(a + b);
    case expr::SUB:
      return static_cast<int32_t>(a - b);
    case expr::MUL:
      return static_cast<int32_t>(a * b);
    case expr::DIV:
      if (operand == 0) return 0;
      // Negating through unsigned keeps INT_MIN / -1 from overflowing; any other a / -1 is just
      // -a.
      if (operand == -1) return static_cast<int32_t>(0u - a);
      return total / operand;
    case expr::MOD:
      if (operand == 0 || operand == -1) return 0;
      return total % operand;
    case expr::BIT_AND:
      return total & operand;
    case expr::BIT_OR:
      return total | operand;
    default:
      return total;
  }
}

// Reads bytes of one slot's code at g_script.ReadCursor, never past the
// code's end.
class CodeReader {
 public:
  explicit CodeReader(int slot) {
    if (slot < 0 || slot >= SCRIPT_SLOT_COUNT) return;
    const ScriptSlot& s = g_script.slots[slot];
    // A negative code_size counts as 0 and one beyond the vector is cut to its size; an invalid
    // slot leaves the span empty, so has() is always false.
    size_t size = std::min<size_t>(std::max(s.code_size, 0), s.code.size());
    code_ = std::span<const uint8_t>(s.code.data(), size);
  }

  bool has(int bytes) const {
    return g_script.ReadCursor >= 0 && g_script.ReadCursor + bytes <= static_cast<int>(code_.size());
  }
  // Unchecked: callers test has() first.
  uint8_t byte() { return code_[g_script.ReadCursor++]; }
  // Little-endian value of `bytes` bytes, sign-extended from the top byte.
  int32_t signed_value(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
    // For 1 or 2 bytes the top bit is copied upward, so 0xFFFE read as 2 bytes becomes -2; four
    // bytes need no extension.
    if (bytes < 4 && (value >> (8 * bytes - 1)) & 1) value |= ~0u << (8 * bytes);
    return static_cast<int32_t>(value);
  }

 private:
  std::span<const uint8_t> code_;
};

// left holds the total before a comparison operator and right the one after; compare_code stays 0
// until one is read; pending is the operator the next operand is applied with.
struct Evaluation {
  int mode;
  int32_t left = 0;
  int32_t right = 0;
  int compare_code = 0;
  int decision = -1;  // -1 none, else 0 or 1
  uint8_t pending = 0;
  bool target_read = false;

  void take_operand(int32_t operand) {
    int32_t& total = compare_code == 0 ? left : right;
    total = apply_operator(pending, total, operand);
  }

  void decide(bool value_if_met, bool met) {
    // A && whose comparison fails sets 0 and a || whose comparison holds sets 1, a later one may
    // overwrite it, and the totals restart for the next comparison.
    if (met == value_if_met) decision = value_if_met ? 1 : 0;
    left = right = 0;
    compare_code = 0;
    pending = 0;
  }

  // Takes one token; false at the end byte or on a broken expression.
  bool step(CodeReader& in) {
    // Each operand is applied with the last operator seen, starting from addition on a zero total,
    // so "5 - 3" yields 0 + 5 = 5, then 5 - 3 = 2.
    if (pending == 0) pending = expr::ADD;
    uint8_t t = in.byte();
    if (t < expr::VARIABLE_HIGH_LIMIT) {
      if (!in.has(1)) return false;
      int id = t * 256 + in.byte();
      if (mode == EXPRESSION_ASSIGN && !target_read) {
        left = id;
        target_read = true;
      } else {
        take_operand(get_variable_or_random(id));
      }
    } else if (t == expr::CONST8 || t == expr::CONST16 || t == expr::CONST32) {
      int bytes = t == expr::CONST8 ? 1 : t == expr::CONST16 ? 2 : 4;
      if (!in.has(bytes)) return false;
      // CONST8 is taken unsigned (0 to 255); the wider constants are sign-extended.
      take_operand(bytes == 1 ? in.byte() : in.signed_value(bytes));
    } else if (t >= expr::ADD && t <= expr::MOD) {
      pending = t;
    } else if (t >= expr::EQUAL && t <= expr::LESS_EQUAL) {
      compare_code = (mode == EXPRESSION_ASSIGN && t == expr::EQUAL) ? ASSIGN_CODE : t - expr::EQUAL + 1;
    } else if (t == expr::LOGICAL_AND) {
      decide(false, apply_compare_operator(left, right, compare_code));
    } else if (t == expr::LOGICAL_OR) {
      decide(true, apply_compare_operator(left, right, compare_code));
    } else if (t == expr::OPEN || t == expr::CLOSE) {
      // Parentheses do not group: they only reset the pending operator, so the next operand is
      // added.
      pending = 0;
    } else {
      return false;  // the end byte
    }
    return true;
  }
};

}  // namespace

bool apply_compare_operator(int32_t left, int32_t right, int code) {
  switch (code) {
    case 1:
    case ASSIGN_CODE:
      return left == right;
    case 2:
      return left != right;
    case 3:
      return left > right;
    case 4:
      return left >= right;
    case 5:
      return left < right;
    case 6:
      return left <= right;
    // Reached when no comparison operator was read.
    case 0:
      report_script_problem("式がおかしい");
      return false;
    default:
      return false;
  }
}

bool evaluate_expression(int mode, int slot) {
  CodeReader in(slot);
  Evaluation e{mode};
  // At most 256 tokens are read; the end byte, a variable missing its second byte or an unknown
  // token ends the loop without a report, while running out of code is reported.
  for (int tokens = 0; tokens < TOKEN_LIMIT; ++tokens) {
    if (!in.has(1)) {
      report_script_problem("式がおかしい");
      return false;
    }
    if (!e.step(in)) break;
  }
  // For "V = 3 + 4", left holds V's id and right 0 + 3 + 4 = 7, so V becomes 7.
  if (e.compare_code == ASSIGN_CODE) {
    set_variable(e.left, e.right);
    return false;
  }
  // Once a connective has fixed the outcome, the comparison after the last connective is not
  // evaluated.
  if (e.decision >= 0) return e.decision == 1;
  return apply_compare_operator(e.left, e.right, e.compare_code);
}

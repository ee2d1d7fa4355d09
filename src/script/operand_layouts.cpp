/*
 * Maps each opcode to a layout string and measures a record's operands by walking that string over
 * the code bytes. operand_layout finds a row by binary search, so the table must stay sorted by
 * ascending opcode. LayoutWalker reads the string one letter at a time: fixed-size letters advance
 * by their byte size, 'e' scans an expression to its END byte, 'n' and 'N' read a count byte that
 * repeats the letter after them, and 'W' reads a value only when the byte before it allows.
 * instruction_matches_layout checks the record head, then requires the walk to use exactly the
 * operand bytes the length byte gives.
 */
#include "script/operand_layouts.h"

#include <algorithm>

#include "formats/opcodes.h"

namespace {

// Ordered by opcode; the opcodes missing here have no action.
constexpr OperandLayout layouts[] = {
    {OP_NOP, "filler", ""},
    {OP_TEXT, "text line", "s"},
    {OP_COMMENT, "comment", "s"},
    {OP_EMPTY_LINE, "empty line", ""},
    {OP_PAGE_WAIT, "page wait", ""},
    {OP_CLICK_WAIT, "click wait", ""},
    {OP_CALC, "calculation", "e"},
    {OP_LABEL, "label", "b"},
    {OP_BLOCK_OPEN, "{", "bo"},
    {OP_BLOCK_CLOSE, "}", "bo"},
    {OP_CHOICE_ITEM, "choice item", "se"},
    {OP_SPEAKER_NAME, "speaker name", "b"},
    {OP_SPEAKER, "speaker", "s"},
    {OP_UNKNOWN_COMMAND, "unknown command", "s"},
    {OP_BG, "BG", "bs"},
    {OP_BGKEEP, "BGKEEP", "bs"},
    {OP_SPR, "SPR", "bns"},
    {OP_CLRS, "CLRS", "b"},
    {OP_CV, "CV", "s"},
    {OP_SE, "SE", "s"},
    {OP_SELOOP, "SELOOP", "sb"},
    {OP_SEOFF, "SEOFF", "b"},
    {OP_XFADE, "XFADE", ""},
    {OP_MUSIC, "MUSIC", "w"},
    {OP_JMP, "JMP", "bs"},
    {OP_CALL, "CALL", "s"},
    {OP_GO, "GO", "s"},
    {OP_IF, "IF", "e"},
    {OP_ELSE, "ELSE", ""},
    {OP_END, "END", ""},
    {OP_STOP, "STOP", ""},
    {OP_SELECT, "SELECT", "vNo"},
    {OP_CLICKMAP, "CLICKMAP", "sNo"},
    {OP_SHAKE, "SHAKE", "bww"},
    {OP_WIN_OPEN, "WIN_OPEN", "w"},
    {OP_WIN_CLOSE, "WIN_CLOSE", "w"},
    {OP_SLEEP, "SLEEP", "w"},
    {OP_UNTIL, "UNTIL", "b"},
    {OP_GAMEINIT, "GAMEINIT", ""},
    {OP_LOOP, "LOOP", "e"},
    {OP_SWITCH, "SWITCH", "No"},
    {OP_BRING, "BRING", "bnb"},
    {OP_TITLE, "TITLE", "s"},
    {OP_SAVECTRL, "SAVECTRL", "b"},
    {OP_MASK, "MASK", "s"},
    {OP_MAP, "MAP", "s"},
    {OP_DBG_MODE, "DBG_MODE", "b"},
    {OP_GAMECLR, "GAMECLR", ""},
    {OP_EXITGAME, "EXITGAME", ""},
    {OP_LOAD, "LOAD", "b"},
    {OP_WHIPPER, "WHIPPER", "b"},  // the byte is not used
    {OP_SETNAME, "SETNAME", ""},
    {OP_CONFIG, "CONFIG", ""},
    {OP_VIEWER, "VIEWER", "b"},
    {OP_OVR, "OVR", "bs"},
    {OP_WATCH, "WATCH", "bW"},
    {OP_SPRITE_RESET, "sprite reset", "b"},
    {OP_OBJ_SET, "OBJ_SET", "bswwb"},
    {OP_OBJ_DEL, "OBJ_DEL", "b"},
    {OP_OBJ_MOVE, "OBJ_IN", "bbwwww"},
    {OP_SPRITE_POINT, "sprite point", "bvv"},
    {OP_ANIM, "ANIM", "s"},
    {OP_MAINTENANCE, "MAINTENANCE", "b"},
    {OP_BREAK, "BREAK", ""},
    {OP_MAKE_MASK, "MAKE_MASK", "b"},
    {OP_TW_SET, "TW_SET", "b"},
    {OP_WEB, "WEB", "s"},
    {OP_FACE, "FACE", "bs"},
    {OP_VSYNC, "VSYNC", ""},
    {OP_OBJ, "OBJ", "nv"},
    {OP_SPECIAL, "SPECIAL", "b"},
    {OP_SCROLL, "SCROLL", "sbb"},
    {OP_ROLLMODE, "ROLLMODE", "bwwb"},
    {OP_GRA_ENTRY, "GRA_ENTRY", "s"},
    {OP_GAME, "GAME", ""},
    {OP_UPDATE, "UPDATE", "b"},
    {OP_IN_SPR, "IN_SPR", "bwww"},
    {OP_OUT_SPR, "OUT_SPR", "bwww"},
    {OP_MOV_SPR, "MOV_SPR", "bwww"},
    {OP_CLICK, "CLICK", ""},
    {OP_CLS, "CLS", ""},
    {OP_POS_SPR, "POS_SPR", "bwww"},
    {OP_MFADE, "MFADE", "ws"},
    {OP_CHAR, "CHAR", "bsww"},
    {OP_DEL_CHAR, "DEL_CHAR", "b"},
    {OP_MEMCLR, "MEMCLR", ""},
    {OP_MULTI, "MULTI", "s"},
    {OP_CHG_TW, "CHG_TW", "swwwwwwwwww"},
    {OP_TW_MODE, "TW_MODE", "b"},
    {OP_TRANS_SPR, "TRANS_SPR", "bb"},
    {OP_ZOOM_SPR, "ZOOM_SPR", "bww"},
    {OP_DICT, "DICT", "w"},
    {OP_SAVE_THMB, "SAVE_THMB", "s"},
    {OP_LPSEFO, "LPSEFO", "wb"},
    {OP_BGZOOM, "BGZOOM", "wwww"},
    {OP_LPSEFI, "LPSEFI", "swb"},
    {OP_LPSEXF, "LPSEXF", "sw"},
};

// Bytes of one fixed-size operand letter; 0 for the letters that are not.
int fixed_size(char kind) {
  // 'e', 'n', 'N' and 'W' give 0 here because take and walk handle them first. Any letter not
  // listed also gives 0, and the walk then fails.
  switch (kind) {
    case 'b':
      return 1;
    case 'w':
    case 'o':
    case 's':
    case 'v':
      return 2;
    default:
      return 0;
  }
}

// Bytes of one expression token starting with `lead`.
int expression_token_size(uint8_t lead) {
  // Value-carrying leads are followed by 1, 2 or 4 value bytes, so CONST16 takes 3 bytes in all.
  // Every other lead, END included, is a single byte.
  if (lead < expr::VARIABLE_HIGH_LIMIT) return 2;
  if (lead == expr::CONST8) return 2;
  if (lead == expr::CONST16) return 3;
  if (lead == expr::CONST32) return 5;
  return 1;
}

// Walks one layout over code from start; returns the bytes taken or -1.
class LayoutWalker {
 public:
  LayoutWalker(std::span<const uint8_t> code, int start) : code_(code), pos_(start), start_(start) {}

  // For example, SELECT's "vNo" with a count byte of 3 takes 2 + 1 + 4×2 = 11 bytes. A count
  // letter at the end of a layout, with nothing to repeat, is a malformed layout and gives -1.
  int walk(const char* layout) {
    for (const char* kind = layout; *kind != '\0'; ++kind) {
      if (*kind == 'n' || *kind == 'N') {
        if (!has(1)) return -1;
        // 'N' adds one to the count byte, so it can repeat its letter up to 256 times. A count
        // byte of 0 with 'n' repeats nothing.
        int count = code_[pos_++] + (*kind == 'N' ? 1 : 0);
        ++kind;
        if (*kind == '\0') return -1;
        for (int i = 0; i < count; ++i)
          if (!take(*kind)) return -1;
      } else if (!take(*kind)) {
        return -1;
      }
    }
    return pos_ - start_;
  }

 private:
  // The span is the only bound. instruction_matches_layout cuts it at the record's end, so there
  // this check also keeps every operand inside the record.
  bool has(int bytes) const { return pos_ + bytes <= static_cast<int>(code_.size()); }

  bool take(char kind) {
    if (kind == 'e') {
      // The walk fails when no END byte appears before the span ends.
      int length = expression_length(code_, pos_);
      if (length < 0) return false;
      pos_ += length;
      return true;
    }
    if (kind == 'W') {
      // Present unless the byte before it marks the watch list on or off.
      uint8_t before = pos_ > start_ ? code_[pos_ - 1] : 0;
      // The byte before is the one just read, which for WATCH's "bW" is the 'b' operand. At the
      // first operand it counts as 0, so the value is read.
      return before >= 254 || take('v');
    }
    int size = fixed_size(kind);
    // Fails both for an unknown letter and for an operand that would run past the span.
    if (size == 0 || !has(size)) return false;
    pos_ += size;
    return true;
  }

  std::span<const uint8_t> code_;
  int pos_;
  int start_;
};

}  // namespace

// On the lower_bound row, a differing opcode means the opcode has no row. The function then
// returns nullptr.
const OperandLayout* operand_layout(int opcode) {
  auto row = std::lower_bound(std::begin(layouts), std::end(layouts), opcode,
                              [](const OperandLayout& l, int op) { return l.opcode < op; });
  if (row == std::end(layouts) || row->opcode != opcode) return nullptr;
  return row;
}

std::span<const OperandLayout> operand_layout_table() { return layouts; }

// Returns the bytes up to and including END. For example, a CONST16 token followed by END gives 3
// + 1 = 4. A negative start, or a token whose size carries pos past the span, ends the loop and
// gives -1.
int expression_length(std::span<const uint8_t> code, int start) {
  int pos = start;
  while (pos >= 0 && pos < static_cast<int>(code.size())) {
    uint8_t lead = code[pos];
    if (lead == expr::END) return pos + 1 - start;
    pos += expression_token_size(lead);
  }
  return -1;
}

int measure_operands(std::span<const uint8_t> code, int start, int opcode) {
  const OperandLayout* row = operand_layout(opcode);
  // An opcode with no row gives -1 here, even though instruction_matches_layout accepts such
  // records.
  if (row == nullptr || start < 0) return -1;
  return LayoutWalker(code, start).walk(row->layout);
}

bool instruction_matches_layout(std::span<const uint8_t> code, int record_start) {
  // The length byte counts the bytes from the head's end to the record's end, and the first of
  // those is not an operand. So length 3 leaves 2 operand bytes, enough for one 'w'.
  int operands = record_start + INSTRUCTION_HEAD_SIZE + 1;
  if (record_start < 0 || operands > static_cast<int>(code.size())) return false;
  int length = code[record_start + INSTRUCTION_LENGTH_AT];
  if (length < 1 || record_start + INSTRUCTION_HEAD_SIZE + length > static_cast<int>(code.size()))
    return false;
  int opcode = code[record_start + INSTRUCTION_OPCODE_AT];
  // An opcode with no layout only has to pass the size checks above.
  if (operand_layout(opcode) == nullptr) return true;
  // Cutting the span at the record's end means a count or expression that overruns the length
  // fails, rather than being read into the next record.
  std::span<const uint8_t> record = code.first(record_start + INSTRUCTION_HEAD_SIZE + length);
  // The match must be exact, so operands that end short of the length also fail.
  return measure_operands(record, operands, opcode) == length - 1;
}

// Byte-level constants of compiled scripts: the record header, the
// instruction record, the opcode numbers and the expression byte code.
// The compiler writes with them and the interpreter reads with them.
#pragma once

#include <cstdint>

// The compiled script record: a 16-byte header, then the code, the label
// offsets (uint16 each), the string table and the label names.
namespace record {
constexpr int HEADER_SIZE = 16;
constexpr int BODY_SIZE_AT = 0;          // uint32: bytes after the header
constexpr int CODE_SIZE_AT = 4;          // uint32
constexpr int STRING_COUNT_AT = 8;       // uint16
constexpr int LABEL_COUNT_AT = 10;       // uint16
constexpr int SOURCE_LINE_COUNT_AT = 12; // uint16
}  // namespace record

// One instruction record: uint16 source line, uint8 length L (opcode and
// operands), uint8 opcode, L - 1 operand bytes. The next record starts at
// record start + INSTRUCTION_HEAD_SIZE + L.
constexpr int INSTRUCTION_HEAD_SIZE = 3;
constexpr int INSTRUCTION_LINE_AT = 0;
constexpr int INSTRUCTION_LENGTH_AT = 2;
constexpr int INSTRUCTION_OPCODE_AT = 3;
constexpr int INSTRUCTION_MAX_LENGTH = 255;

// A string reference that names no text.
constexpr uint16_t STRING_NONE = 0xFFFF;
// A variable reference that names no variable (SELECT without a variable).
constexpr uint16_t VARIABLE_NONE = 0xFFFF;

// Block kinds carried by the block open and close records.
enum BlockKind : uint8_t {
  BLOCK_PLAIN = 0,  // a plain block or a choice block
  BLOCK_IF = 1,     // after IF or ELSE
  BLOCK_LOOP = 2,   // after LOOP
};

// The maximum nesting of blocks and the items of one choice block.
constexpr int BLOCK_DEPTH_LIMIT = 10;
constexpr int CHOICE_ITEM_LIMIT = 20;

enum Opcode : uint8_t {
  OP_NOP = 0,             // filler record
  OP_TEXT = 1,            // a text line
  OP_COMMENT = 2,         // a comment line
  OP_EMPTY_LINE = 3,      // an empty line
  OP_PAGE_WAIT = 4,       // click wait, then a new page
  OP_CLICK_WAIT = 5,      // click wait on the same page
  OP_CALC = 6,            // a calculation
  OP_LABEL = 7,
  OP_BLOCK_OPEN = 8,
  OP_BLOCK_CLOSE = 9,
  OP_CHOICE_ITEM = 10,
  OP_SPEAKER_NAME = 12,   // speaker is one of the names 0 to 3
  OP_SPEAKER = 13,        // any other speaker
  OP_UNKNOWN_COMMAND = 14,
  OP_BG = 16,             // BG, GRA
  OP_BGKEEP = 17,
  OP_SPR = 18,
  OP_CLRS = 19,           // CLRS, CLRB
  OP_CV = 20,
  OP_SE = 21,
  OP_SELOOP = 22,
  OP_SEOFF = 23,
  OP_XFADE = 24,
  OP_MUSIC = 25,
  OP_JMP = 26,            // JMP (sub 0), CHAIN (sub 1)
  OP_CALL = 27,
  OP_GO = 28,
  OP_IF = 29,
  OP_ELSE = 30,
  OP_END = 31,            // END, RETURN
  OP_STOP = 32,
  OP_SELECT = 33,
  OP_CLICKMAP = 34,
  OP_SHAKE = 35,
  OP_WIN_OPEN = 36,
  OP_WIN_CLOSE = 37,
  OP_SLEEP = 38,
  OP_UNTIL = 39,
  OP_GAMEINIT = 40,
  OP_LOOP = 41,
  OP_SWITCH = 42,
  OP_BRING = 43,
  OP_TITLE = 44,
  OP_SAVECTRL = 45,
  OP_MASK = 46,
  OP_MAP = 47,
  OP_DBG_MODE = 48,
  OP_GAMECLR = 49,
  OP_EXITGAME = 50,
  OP_LOAD = 51,
  OP_WHIPPER = 52,
  OP_SETNAME = 53,
  OP_CONFIG = 54,
  OP_VIEWER = 55,
  OP_OVR = 56,
  OP_WATCH = 57,
  OP_SPRITE_RESET = 58,   // no command word
  OP_OBJ_SET = 59,
  OP_OBJ_DEL = 60,
  OP_OBJ_MOVE = 61,       // OBJ_IN (sub 0), OBJ_OUT (sub 1), OBJ_MOV (sub 2)
  OP_SPRITE_POINT = 64,   // no command word
  OP_ANIM = 65,
  OP_MAINTENANCE = 66,
  OP_BREAK = 67,
  OP_MAKE_MASK = 68,
  OP_TW_SET = 69,
  OP_WEB = 70,
  OP_FACE = 71,
  OP_VSYNC = 72,
  OP_OBJ = 73,
  OP_SPECIAL = 74,
  OP_SCROLL = 75,
  OP_ROLLMODE = 76,
  OP_GRA_ENTRY = 77,
  OP_GAME = 78,
  OP_UPDATE = 79,
  OP_IN_SPR = 80,
  OP_OUT_SPR = 81,
  OP_MOV_SPR = 82,
  OP_CLICK = 83,
  OP_CLS = 84,
  OP_POS_SPR = 85,
  OP_MFADE = 86,
  OP_CHAR = 87,
  OP_DEL_CHAR = 88,
  OP_MEMCLR = 89,
  OP_MULTI = 90,
  OP_CHG_TW = 91,
  OP_TW_MODE = 92,
  OP_TRANS_SPR = 93,
  OP_ZOOM_SPR = 94,
  OP_DICT = 95,
  OP_SAVE_THMB = 96,
  OP_LPSEFO = 97,
  OP_BGZOOM = 99,
  OP_LPSEFI = 100,
  OP_LPSEXF = 101,
};

// The expression byte code. Bytes 0 to 234 start a variable reference:
// that byte and the next form the id, high byte first.
namespace expr {
constexpr uint8_t VARIABLE_HIGH_LIMIT = 235;  // first byte that is not a variable
constexpr uint8_t CONST8 = 235;    // one unsigned byte follows
constexpr uint8_t CONST16 = 236;   // int16 follows, little-endian
constexpr uint8_t CONST32 = 237;   // int32 follows, little-endian
constexpr uint8_t ADD = 238;
constexpr uint8_t SUB = 239;
constexpr uint8_t MUL = 240;
constexpr uint8_t DIV = 241;
constexpr uint8_t BIT_AND = 242;
constexpr uint8_t BIT_OR = 243;
constexpr uint8_t MOD = 244;
constexpr uint8_t EQUAL = 245;
constexpr uint8_t NOT_EQUAL = 246;
constexpr uint8_t GREATER = 247;
constexpr uint8_t GREATER_EQUAL = 248;
constexpr uint8_t LESS = 249;
constexpr uint8_t LESS_EQUAL = 250;
constexpr uint8_t LOGICAL_AND = 251;
constexpr uint8_t LOGICAL_OR = 252;
constexpr uint8_t OPEN = 253;
constexpr uint8_t CLOSE = 254;
constexpr uint8_t END = 255;
// The condition the compiler writes where the source gives none: V0 = V0.
constexpr uint8_t ALWAYS_TRUE[] = {0, 0, EQUAL, 0, 0, END};
}  // namespace expr

// Variable ids in expressions: the first id of each bank's range.
namespace varid {
constexpr int V = 0;
constexpr int B = 10000;
constexpr int F = 40000;
constexpr int E = 50000;
constexpr int D = 51000;
constexpr int R = 52000;
constexpr int S = 53000;
constexpr int L = 54000;
constexpr int G = 55000;
constexpr int CONSTANT = 55100;
constexpr int CONSTANT_END = 65100;
constexpr int RANDOM_END = 57000;
}  // namespace varid

#include "script/compiler/command_compiler.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/source_text.h"
#include "formats/opcodes.h"
#include "formats/params.h"

namespace compiler {

namespace {

bool begins_with_digit(const std::string& field) { return !field.empty() && field[0] >= '0' && field[0] <= '9'; }

// A field of the operand text: "A" for all of it, else the field's number.
std::string field_text(const CommandOperands& o, std::string_view field) {
  return field == "A" ? o.text : get_param(o.text, parse_integer(field));
}

// The numbers an operand holds. One outside is cut to the operand's width
// and reads as another number (@SLEEP 99999 would wait -31073 ms, that is
// not at all), so the author is warned.
struct OperandRange {
  int32_t lowest;
  int32_t highest;
  const char* shown;
  bool for_all = false;  // a number below 0, or 255, stands for all of them
};
constexpr OperandRange BYTE_RANGE = {0, 255, "0 to 255"};
constexpr OperandRange WORD_RANGE = {INT16_MIN, INT16_MAX, "-32768 to 32767"};
// The engine's 32 sprites, 15 character slots and 8 looped-effect
// channels: a number past them does nothing in the game.
constexpr OperandRange SPRITE_RANGE = {0, 31, "sprites 0 to 31"};
constexpr OperandRange CHARACTER_RANGE = {0, 14, "character slots 0 to 14"};
constexpr OperandRange LOOP_CHANNEL_RANGE = {0, 7, "looped-effect channels 0 to 7"};
// The four ways a picture scrolls: any other direction scrolls nothing.
constexpr OperandRange SCROLL_DIRECTION_RANGE = {0, 3, "scroll directions 0 to 3"};
// OBJ_DEL and DEL_CHAR: a negative number stands for all of them.
constexpr OperandRange ALL_SPRITES_RANGE = {0, 31, "sprites 0 to 31, or below 0 for all", true};
constexpr OperandRange ALL_CHARACTERS_RANGE = {0, 14, "character slots 0 to 14, or below 0 for all", true};
// A transition or time, made a one-byte time code: the larger numbers all
// stand for the longest time, a negative one would be cut to another kind.
constexpr OperandRange TIME_RANGE = {0, INT32_MAX, "0 and up"};

// A numeric field; one that is not a number reads as its leading digits
// (or 0), which is what the engine does, but the author is warned.
int32_t field_number(const CommandOperands& o, std::string_view field, const OperandRange& range) {
  const std::string text = field_text(o, field);
  if (!text.empty() && !parse_integer_strict(text)) report_compile_warning("not a number: ", text);
  const int32_t value = parse_integer(text);
  const bool all = range.for_all && (value < 0 || value == 255);
  if (!all && (value < range.lowest || value > range.highest))
    report_compile_warning("number out of range: ", text + " (" + range.shown + ")");
  return value;
}

// The range of a one-byte operand of kind b, k, c or l.
const OperandRange& byte_range(char kind) {
  switch (kind) {
    case 'k': return SPRITE_RANGE;
    case 'c': return CHARACTER_RANGE;
    case 'l': return LOOP_CHANNEL_RANGE;
    default: return BYTE_RANGE;
  }
}

// Emits one item of a plain word's operand list.
void emit_operand(const CommandOperands& o, std::string_view item) {
  char kind = item[0];
  std::string_view field = item.substr(1);
  switch (kind) {
    case '=':
      emit_byte(parse_integer(field));
      break;
    case 'b':
    case 'k':
    case 'c':
    case 'l':
      emit_byte(field_number(o, field, byte_range(kind)));
      break;
    case 'K':
    case 'C': {
      int32_t value = field_number(o, field, kind == 'K' ? ALL_SPRITES_RANGE : ALL_CHARACTERS_RANGE);
      emit_byte(value < 0 ? 255 : value);
      break;
    }
    case 'w':
      emit_u16(field_number(o, field, WORD_RANGE));
      break;
    case 's':
      emit_string_ref(field_text(o, field));
      break;
    case 'v':
      emit_u16(encode_checked_variable_name(field_text(o, field)));
      break;
    case 't':
      emit_byte(time_code(field_number(o, field, TIME_RANGE)));
      break;
    case 'T':
      emit_byte(field_text(o, field).empty() ? 1 : time_code(field_number(o, field, TIME_RANGE)));
      break;
    case 'r':
      emit_text_index(field_text(o, field));
      break;
    case 'R':
      emit_text_ref(field_text(o, field));
      break;
  }
}

void emit_plain_operands(const CommandOperands& o, std::string_view operands) {
  while (!operands.empty()) {
    size_t end = std::min(operands.find(' '), operands.size());
    emit_operand(o, operands.substr(0, end));
    operands.remove_prefix(std::min(end + 1, operands.size()));
  }
}

// BG, GRA, BGKEEP: a picture name is required.
void compile_background(const CommandOperands& o) {
  if (get_param(o.text, 0).empty()) {
    report_compile_error("パラメータ不正 ", current_source_line());
    // Keep the record whole: a filler in place of the command.
    g_compile.code.back() = OP_NOP;
    return;
  }
  emit_plain_operands(o, "T1 s0");
}

// SPR: up to five fields; one that begins with a digit is the time, every
// other one (an empty one too) a character name.
void compile_characters(const CommandOperands& o) {
  int time = 1;
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    std::string field = get_param_eol(o.text, i);
    if (field == "_EOL_") break;
    if (begins_with_digit(field))
      time = parse_integer(field);
    else
      names.push_back(field);
  }
  emit_byte(time_code(time));
  emit_byte(static_cast<int>(names.size()));
  for (const std::string& name : names) emit_string_ref(name);
}

// IF: the condition, then optionally one more instruction on the same line:
// a command after '@' or a calculation after '!'.
void compile_if(const CommandOperands& o) {
  g_compile.next_block_kind[g_compile.block_depth] = BLOCK_IF;
  compile_expression(o.text);
  size_t command = sjis_find(o.as_written, "@");
  size_t calculation = sjis_find(o.as_written, "!");
  if (command == std::string::npos && calculation == std::string::npos) return;
  g_compile.last_statement = STATEMENT_ONE_LINE_IF;
  finish_instruction();
  begin_instruction();
  if (command != std::string::npos) {
    compile_command(std::string_view(o.as_written).substr(command));
  } else {
    emit_byte(OP_CALC);
    compile_expression(std::string_view(o.as_written).substr(calculation + 1));
  }
}

// ELSE runs its part only when the block just before it was skipped: that
// is the block of an IF whose condition failed.
void compile_else(const CommandOperands&) {
  g_compile.next_block_kind[g_compile.block_depth] = BLOCK_IF;
  if (g_compile.previous_statement == STATEMENT_ONE_LINE_IF)
    report_compile_warning("an @ELSE after a one-line @IF never runs its part: give the @IF a { } block");
  else if (g_compile.previous_statement != STATEMENT_IF_BLOCK_END)
    report_compile_warning("an @ELSE that does not follow the } of an @IF block");
}

// LOOP: a condition (always true without one); the block's '}' jumps back
// to this record.
void compile_loop(const CommandOperands& o) {
  int depth = g_compile.block_depth;
  g_compile.next_block_kind[depth] = BLOCK_LOOP;
  g_compile.loop_start[depth] = g_compile.instruction_start;
  if (o.text.empty())
    emit_bytes(expr::ALWAYS_TRUE, sizeof expr::ALWAYS_TRUE);
  else
    compile_expression(o.text);
}

void compile_until(const CommandOperands& o) { emit_byte(o.text == "CV" ? 1 : o.text == "SE" ? 2 : 0); }

// BRING: FAST and SLOW set the speed, the other fields up to the first
// empty one are zoom steps.
void compile_bring(const CommandOperands& o) {
  int speed = 1;
  std::vector<int> steps;
  for (int i = 0; i < 4; ++i) {
    std::string field = get_param(o.text, i);
    if (field.empty()) break;
    if (field == "FAST")
      speed = 0;
    else if (field == "SLOW")
      speed = 2;
    else
      steps.push_back(parse_integer(field));
  }
  emit_byte(speed);
  emit_byte(static_cast<int>(steps.size()));
  for (int step : steps) emit_byte(step);
}

// WATCH: ON and OFF are markers without a variable.
void compile_watch(const CommandOperands& o) {
  if (o.text == "ON" || o.text == "OFF") {
    emit_byte(o.text == "ON" ? 255 : 254);
    return;
  }
  int k = get_param_number(o.text, 0) & 0xFF;
  // 254 and 255 are the markers, which carry no variable.
  if (k >= 254) report_compile_error("パラメータ不正 ", current_source_line());
  emit_byte(k);
  emit_operand(o, "v1");
}

void compile_web(const CommandOperands& o) { emit_text_ref(o.blank_free); }

void compile_face(const CommandOperands& o) {
  std::string transition = get_param(o.text, 1);
  emit_byte(begins_with_digit(transition) ? parse_integer(transition) : 1);
  emit_operand(o, "R0");
}

// OBJ: a sprite and two words, then up to three more words.
void compile_sprite_words(const CommandOperands& o) {
  if (begins_with_digit(get_param(o.text, 0))) field_number(o, "0", SPRITE_RANGE);
  int count = 3;
  while (count < 6 && !get_param(o.text, count).empty()) ++count;
  emit_byte(count);
  for (int i = 0; i < count; ++i) emit_u16(encode_checked_variable_name(get_param(o.text, i)));
}

void compile_scroll(const CommandOperands& o) {
  emit_plain_operands(o, "r0");
  emit_byte(field_number(o, "1", SCROLL_DIRECTION_RANGE));
  std::string speed = get_param(o.text, 2);
  emit_byte(speed.empty() ? 1 : parse_integer(speed));
}

// ROLLMODE on, x, interval[, line height]: without a fourth field the line
// height is the interval's low byte, or 40 when the interval is 0.
void compile_roll_mode(const CommandOperands& o) {
  emit_plain_operands(o, "b0 w1 w2");
  std::string height = get_param(o.text, 3);
  int32_t interval = get_param_number(o.text, 2);
  emit_byte(!height.empty() ? parse_integer(height) : interval != 0 ? interval : 40);
}

constexpr CommandWord command_word_table[] = {
    {"BG ", OP_BG, "", compile_background},
    {"GRA ", OP_BG, "", compile_background},
    {"BGKEEP ", OP_BGKEEP, "", compile_background},
    {"SPR", OP_SPR, "", compile_characters},
    {"CLRS", OP_CLRS, "T0", nullptr},
    {"CLRB", OP_CLRS, "T0", nullptr},
    {"CV ", OP_CV, "sA", nullptr},
    {"SE ", OP_SE, "s0", nullptr},
    {"SELOOP", OP_SELOOP, "s0 l1", nullptr},
    {"SEOFF", OP_SEOFF, "l0", nullptr},
    {"XFADE ", OP_XFADE, "", nullptr},
    {"MUSIC ", OP_MUSIC, "w0", nullptr},
    {"JMP ", OP_JMP, "=0 sA", nullptr},
    {"CHAIN ", OP_JMP, "=1 sA", nullptr},
    {"CALL ", OP_CALL, "sA", nullptr},
    {"GO ", OP_GO, "sA", nullptr},
    {"IF ", OP_IF, "", compile_if},
    {"ELSE", OP_ELSE, "", compile_else},
    {"END", OP_END, "", nullptr},
    {"RETURN", OP_END, "", nullptr},
    {"STOP", OP_STOP, "", nullptr},
    {"SHAKE ", OP_SHAKE, "b0 w1 w2", nullptr},
    {"WIN_OPEN", OP_WIN_OPEN, "w0", nullptr},
    {"WIN_CLOSE", OP_WIN_CLOSE, "w0", nullptr},
    {"SLEEP ", OP_SLEEP, "w0", nullptr},
    {"UNTIL", OP_UNTIL, "", compile_until},
    {"GAMEINIT", OP_GAMEINIT, "", nullptr},
    {"LOOP", OP_LOOP, "", compile_loop},
    {"BRING ", OP_BRING, "", compile_bring},
    {"TITLE ", OP_TITLE, "sA", nullptr},
    {"SAVECTRL ", OP_SAVECTRL, "b0", nullptr},
    {"MASK", OP_MASK, "sA", nullptr},
    {"MAP", OP_MAP, "sA", nullptr},
    {"DBG_MODE", OP_DBG_MODE, "b0", nullptr},
    {"GAMECLR", OP_GAMECLR, "", nullptr},
    {"EXITGAME", OP_EXITGAME, "", nullptr},
    {"LOAD", OP_LOAD, "b0", nullptr},
    {"WHIPPER ", OP_WHIPPER, "b0", nullptr},
    {"SETNAME", OP_SETNAME, "", nullptr},
    {"CONFIG", OP_CONFIG, "", nullptr},
    {"VIEWER ", OP_VIEWER, "b0", nullptr},
    {"OVR ", OP_OVR, "T1 s0", nullptr},
    {"WATCH ", OP_WATCH, "", compile_watch},
    {"OBJ_SET ", OP_OBJ_SET, "k0 s1 w2 w3 b4", nullptr},
    {"OBJ_DEL ", OP_OBJ_DEL, "K0", nullptr},
    {"OBJ_IN ", OP_OBJ_MOVE, "=0 k0 w1 w2 w3 w4", nullptr},
    {"OBJ_OUT ", OP_OBJ_MOVE, "=1 k0 w1 w2 w3 w4", nullptr},
    {"OBJ_MOV ", OP_OBJ_MOVE, "=2 k0 w1 w2 w3 w4", nullptr},
    {"ANIM ", OP_ANIM, "sA", nullptr},
    {"MAINTENANCE", OP_MAINTENANCE, "bA", nullptr},
    {"BREAK", OP_BREAK, "", nullptr},
    {"MAKE_MASK ", OP_MAKE_MASK, "bA", nullptr},
    {"TW_SET", OP_TW_SET, "bA", nullptr},
    {"WEB ", OP_WEB, "", compile_web},
    {"FACE", OP_FACE, "", compile_face},
    {"VSYNC", OP_VSYNC, "", nullptr},
    {"OBJ ", OP_OBJ, "", compile_sprite_words},
    {"SPECIAL", OP_SPECIAL, "b0", nullptr},
    {"SCROLL ", OP_SCROLL, "", compile_scroll},
    {"ROLLMODE ", OP_ROLLMODE, "", compile_roll_mode},
    {"GRA_ENTRY ", OP_GRA_ENTRY, "sA", nullptr},
    {"GAME", OP_GAME, "", nullptr},
    {"UPDATE", OP_UPDATE, "t0", nullptr},
    {"IN_SPR ", OP_IN_SPR, "c0 w1 w2 w3", nullptr},
    {"OUT_SPR ", OP_OUT_SPR, "c0 w1 w2 w3", nullptr},
    {"MOV_SPR", OP_MOV_SPR, "c0 w1 w2 w3", nullptr},
    {"CLICK", OP_CLICK, "", nullptr},
    {"CLS", OP_CLS, "", nullptr},
    {"POS_SPR ", OP_POS_SPR, "c0 w1 w2 w3", nullptr},
    {"MFADE", OP_MFADE, "w0 s1", nullptr},
    {"CHAR", OP_CHAR, "c0 s1 w2 w3", nullptr},
    {"DEL_CHAR", OP_DEL_CHAR, "C0", nullptr},
    {"MEMCLR", OP_MEMCLR, "", nullptr},
    {"MULTI ", OP_MULTI, "s0", nullptr},
    {"CHG_TW ", OP_CHG_TW, "r0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10", nullptr},
    {"TW_MODE", OP_TW_MODE, "b0", nullptr},
    {"TRANS_SPR", OP_TRANS_SPR, "c0 b1", nullptr},
    {"ZOOM_SPR", OP_ZOOM_SPR, "c0 w1 w2", nullptr},
    {"DICT", OP_DICT, "w0", nullptr},
    {"SAVE_THMB", OP_SAVE_THMB, "s0", nullptr},
    {"LPSEFO", OP_LPSEFO, "w0 l1", nullptr},
    {"BGZOOM", OP_BGZOOM, "w0 w1 w2 w3", nullptr},
    {"LPSEFI", OP_LPSEFI, "s0 w1 l2", nullptr},
    {"LPSEXF", OP_LPSEXF, "s0 w1", nullptr},
    {"EOC", 0, "", nullptr},
};

// The line without its '@' or '*', its tabs and its comments.
std::string prepare_command_line(std::string_view line) {
  return cut_comments(remove_chars(line.substr(std::min<size_t>(1, line.size())), "\t"));
}

void compile_unknown_command(std::string_view line, const std::string& match_text) {
  report_compile_error("Syntax: ", match_text);
  emit_byte(OP_UNKNOWN_COMMAND);
  emit_u16(static_cast<int>(g_compile.strings.size()));
  append_string_unshared(std::string(line));
}

}  // namespace

const std::span<const CommandWord> CommandWordTable = command_word_table;

int time_code(int32_t value) {
  if (value <= 128) return value & 0xFF;
  return std::min(value / 100 + 127, 255);
}

void compile_command(std::string_view line) {
  std::string prepared = prepare_command_line(line);
  std::string match_text = platform::sjis_upper(prepared);
  for (const CommandWord& word : CommandWordTable) {
    if (std::string_view(word.word) == "EOC") break;
    if (!starts_with(match_text, word.word)) continue;
    CommandOperands o;
    o.as_written = prepared.substr(std::string_view(word.word).size());
    o.blank_free = remove_chars(o.as_written, " \t");
    o.text = platform::sjis_upper(o.blank_free);
    emit_byte(word.opcode);
    if (word.opcode == OP_JMP || word.opcode == OP_CALL || word.opcode == OP_GO)
      g_compile.references.push_back({g_compile.current_line, o.text, word.opcode == OP_GO});
    if (word.special != nullptr)
      word.special(o);
    else
      emit_plain_operands(o, word.operands);
    return;
  }
  compile_unknown_command(line, match_text);
}

}  // namespace compiler

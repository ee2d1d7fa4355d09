/*
 * Holds the compiler's shared state (the byte code, the string pool with its lookup map, the error
 * and warning lists, and the source list) and resets all of it through a registered state reset.
 * Each instruction starts with begin_instruction, which records its start and writes the current
 * line number and a zero byte. Its opcode and operands come next through the emit functions, and
 * finish_instruction then stores the measured length. Strings pass through string_index, so equal
 * texts share one index, while append_string_unshared always adds a new entry. Errors and warnings
 * are tagged with current_line.
 */
#include "script/compiler/compile_state.h"

#include "platform/sjis.h"
#include "base/little_endian.h"
#include "base/error_sink.h"
#include "formats/opcodes.h"
#include "base/state_reset.h"

namespace compiler {

CompileState g_compile;
SourceList g_source_list;

namespace {

void reset_compiler() {
  g_compile = CompileState{};
  g_source_list = SourceList{};
}

// Registered during static initialization, so every state reset empties both globals.
const bool compiler_registered = register_state_reset(reset_compiler);

}  // namespace

const std::string* source_path_of(const std::string& name) {
  // The search is linear and the first equal name wins. The pointer refers into g_source_list and
  // lasts until the next reset.
  for (size_t i = 0; i < g_source_list.names.size(); ++i)
    if (g_source_list.names[i] == name) return &g_source_list.paths[i];
  return nullptr;
}

void report_compile_error(std::string_view message, std::string_view detail) {
  // Only the message is converted to CP932; the detail is appended as it is.
  std::string text = platform::utf8_to_cp932(message) + std::string(detail);
  g_compile.errors.push_back({g_compile.current_line, text});
  report_script_error(ERROR_COMPILE, text);
}

void report_compile_warning(std::string_view message, std::string_view detail) {
  g_compile.warnings.push_back({g_compile.current_line, platform::utf8_to_cp932(message) + std::string(detail)});
}

void report_compile_error_at(int column, std::string_view message) {
  report_compile_error(message);
  // The column goes on the entry just pushed by report_compile_error.
  g_compile.errors.back().column = column;
}

int write_position() { return static_cast<int>(g_compile.code.size()); }

void emit_byte(int value) { g_compile.code.push_back(static_cast<uint8_t>(value)); }

void emit_u16(int value) { append_le16(g_compile.code, static_cast<uint32_t>(value)); }

void put_u16_at(int offset, int value) { write_le16(&g_compile.code[offset], static_cast<uint32_t>(value)); }

void emit_bytes(const uint8_t* bytes, size_t count) { g_compile.code.insert(g_compile.code.end(), bytes, bytes + count); }

// Equal texts share one index: the second lookup of "BG1" returns the index the first one created.
uint16_t string_index(const std::string& text) {
  auto found = g_compile.string_index.find(text);
  if (found != g_compile.string_index.end()) return found->second;
  uint16_t index = static_cast<uint16_t>(g_compile.strings.size());
  g_compile.strings.push_back(text);
  g_compile.string_index.emplace(text, index);
  return index;
}

void emit_string_ref(const std::string& text) {
  // Empty text gives STRING_NONE. Other text is upper-cased first, so "bg1" and "BG1" share an
  // entry.
  emit_u16(text.empty() ? STRING_NONE : string_index(platform::sjis_upper(text)));
}

void emit_text_ref(const std::string& text) { emit_u16(text.empty() ? STRING_NONE : string_index(text)); }

// Unlike emit_text_ref, an empty string still gets a real index here.
void emit_text_index(const std::string& text) { emit_u16(string_index(text)); }

void begin_instruction() {
  g_compile.instruction_start = write_position();
  emit_u16(g_compile.current_line);
  emit_byte(0);
}

void finish_instruction() {
  int start = g_compile.instruction_start;
  int length = write_position() - (start + INSTRUCTION_HEAD_SIZE);
  // An oversized record is cut back to its opcode, which becomes OP_NOP with length 1. Pending
  // targets whose slots lay after the opcode are dropped.
  if (length > INSTRUCTION_MAX_LENGTH) {
    report_compile_error("コマンドが長すぎる ", current_source_line());
    // The length byte cannot count it: a filler record takes its place, so
    // the code stays a readable chain of records. Slots it held are gone.
    int opcode_at = start + INSTRUCTION_OPCODE_AT;
    g_compile.code.resize(opcode_at + 1);
    g_compile.code[opcode_at] = OP_NOP;
    std::erase_if(g_compile.pending_targets, [&](const PendingTarget& t) { return t.slot > opcode_at; });
    length = 1;
  }
  g_compile.code[start + INSTRUCTION_LENGTH_AT] = static_cast<uint8_t>(length);
}

const std::string& current_source_line() {
  static const std::string none;
  int line = g_compile.current_line;
  // An out-of-range line number gives an empty string instead of reading outside lines.
  return line >= 0 && line < static_cast<int>(g_compile.lines.size()) ? g_compile.lines[line] : none;
}

void append_string_unshared(const std::string& text) {
  // emplace leaves an existing key unchanged, so shared lookups of this text keep the earlier
  // index, and the new entry is reached only by its number.
  g_compile.string_index.emplace(text, static_cast<uint16_t>(g_compile.strings.size()));
  g_compile.strings.push_back(text);
}

}  // namespace compiler


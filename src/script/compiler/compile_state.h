// The state of the script compiler: the code being written, its string and
// label tables, the macros, the open blocks and the choice targets still
// waiting for their line. One state serves every compilation of a run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/compiler/source_encoding.h"

namespace compiler {

constexpr int CODE_LIMIT = 60000;
constexpr int LABEL_LIMIT = 256;
constexpr int PENDING_TARGET_LIMIT = 100;
constexpr int BLOCK_LIMIT = 10;

// Sections of data scripts ("#RULE_..." header lines); 0 is ordinary code.
enum SectionKind : int {
  SECTION_CODE = 0,
  SECTION_SPR = 1,
  SECTION_BG = 2,
  SECTION_MAP_OLD = 3,
  SECTION_ETC = 4,
  SECTION_VIEWER = 5,
  SECTION_SPR2_BG2 = 6,
  SECTION_DIC = 7,
};

struct Macro {
  std::string name;
  std::string value;
};

struct PendingTarget {
  int source_line;  // the line whose instruction offset the slot waits for
  int slot;         // code offset of the 16-bit slot
};

// The kind of the statement a line compiled to, as far as an ELSE after it
// cares: it runs its part only after the block of an IF.
enum StatementKind : int {
  STATEMENT_OTHER = 0,
  STATEMENT_IF_BLOCK_END = 1,  // the '}' of an IF or ELSE block
  STATEMENT_ONE_LINE_IF = 2,   // an IF with its command on the same line
};

struct CompileError {
  int line;             // 0-based source line
  std::string message;  // Shift-JIS
  int column = 0;       // 1-based, in characters; 0 when the error is the whole line's
};

// A jump of the script to a label of its own (GO) or to another script
// (JMP, CHAIN, CALL), as written, upper-cased.
struct ScriptReference {
  int line;  // 0-based source line
  std::string target;
  bool to_label;
};

// The two settings of the game's configuration that change compiled code,
// and the encoding sources are read in.
struct CompileOptions {
  int text_flow_mode = 0;
  int bracket_name_mode = 0;
  SourceEncoding source_encoding = SourceEncoding::DETECT;
};

struct CompileState {
  CompileOptions options;
  std::string script_name;
  std::vector<uint8_t> code;  // the write position is code.size()
  std::vector<std::string> strings;
  std::unordered_map<std::string, uint16_t> string_index;  // text as stored -> index
  std::vector<std::string> labels;
  std::vector<uint16_t> label_offsets;
  std::vector<bool> label_in_block;  // per label: defined inside a { } block
  std::vector<Macro> global_macros;
  std::vector<Macro> local_macros;
  bool global_macros_loaded = false;
  int current_line = 0;
  int source_line_count = 0;
  int block_depth = 0;
  // The kind the next '{' at a depth opens, set by the last header there
  // and used up by that '{'; the kind each open block took, for its '}'.
  std::array<int, BLOCK_LIMIT> next_block_kind{};
  std::array<int, BLOCK_LIMIT> open_block_kind{};
  std::array<int, BLOCK_LIMIT> block_body_start{};
  std::array<int, BLOCK_LIMIT> loop_start{};
  std::array<int, BLOCK_LIMIT> block_open_line{};  // the source line of each open '{'
  std::vector<PendingTarget> pending_targets;
  bool pending_targets_overflowed = false;  // the line that passed the limit is named once
  std::vector<int> choice_item_lines;  // the '<' lines the choice headers took as their items
  // The statement of the last line that was not empty or a comment, and the
  // one before the line being compiled.
  int last_statement = STATEMENT_OTHER;
  int previous_statement = STATEMENT_OTHER;
  bool text_line_pending = false;
  bool previous_line_was_text = false;
  int inserted_wait_at = -1;  // opcode offset of the wait inserted for this line
  int section = SECTION_CODE;
  int instruction_start = 0;  // offset of the record being written
  std::vector<std::string> lines;  // the source of the script being compiled
  std::vector<CompileError> errors;
  // What compiles but will plainly misbehave in the game.
  std::vector<CompileError> warnings;
  std::vector<ScriptReference> references;
};

extern CompileState g_compile;

// The source list: upper-cased script names and the paths of their sources.
struct SourceList {
  std::vector<std::string> names;
  std::vector<std::string> paths;
  std::string record_folder;  // where records are written; empty: beside their sources
};
extern SourceList g_source_list;

// The source path of an upper-cased script name; nullptr when not listed.
const std::string* source_path_of(const std::string& name);

// Records an error of the current line (message in UTF-8, detail as it
// stands in the Shift-JIS source) and hands it to the error sink.
void report_compile_error(std::string_view message, std::string_view detail = {});
// Records a warning of the current line (message in UTF-8, detail as it
// stands in the Shift-JIS source); warnings never stop a record.
void report_compile_warning(std::string_view message, std::string_view detail = {});
// Records an error at a column of the current line (message in UTF-8).
void report_compile_error_at(int column, std::string_view message);

int write_position();
void emit_byte(int value);
void emit_u16(int value);
void put_u16_at(int offset, int value);
void emit_bytes(const uint8_t* bytes, size_t count);

// Index of a text in the string table, matched byte for byte and appended
// when absent. A text keeps the case it was written in: what the player
// reads is what the script says, so "Hello" never shares with "HELLO".
uint16_t string_index(const std::string& text);
// Upper-cased, so shared only with upper-cased entries; an empty text gives
// 0xFFFF.
void emit_string_ref(const std::string& text);
// Shared, letter case kept; an empty text gives 0xFFFF.
void emit_text_ref(const std::string& text);
// Shared, letter case kept, appended even when empty.
void emit_text_index(const std::string& text);

// Appends a text to the string table even when it is there already (the
// data lines of sections).
void append_string_unshared(const std::string& text);

// The source line being compiled, as written.
const std::string& current_source_line();

// Starts an instruction record for the current line: line, length to come.
void begin_instruction();
// Fills in the length byte of the record begun last. A record too long for
// its length byte is reported and becomes a filler record.
void finish_instruction();

}  // namespace compiler

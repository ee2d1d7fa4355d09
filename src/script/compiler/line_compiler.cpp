#include "script/compiler/line_compiler.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/sjis.h"
#include "script/compiler/command_compiler.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/source_text.h"
#include "formats/opcodes.h"

namespace compiler {

namespace {

CompileState& st = g_compile;

// The script of the global macros: definitions, not a story.
constexpr std::string_view DEFINITIONS_SCRIPT = "_DEF";

bool compiling_definitions() { return st.script_name == DEFINITIONS_SCRIPT; }

// A line of the form "#name<TAB>value" as a macro.
bool split_macro(const std::string& line, Macro& macro) {
  size_t tab = line.find('\t');
  if (tab == std::string::npos) return false;
  macro = {line.substr(0, tab), line.substr(tab + 1)};
  return true;
}

void apply_macros(std::string& line, const std::vector<Macro>& macros) {
  for (const Macro& m : macros) {
    size_t at = sjis_find(line, m.name);
    if (!m.name.empty() && at != std::string::npos) line.replace(at, m.name.size(), m.value);
  }
}

// ---- Sections of data scripts ----

struct SectionHeader {
  const char* line;
  int kind;
  bool stored;
};

constexpr SectionHeader section_headers[] = {
    {"#RULE_SPR", SECTION_SPR, false},       {"#RULE_BG", SECTION_BG, false},
    {"#RULE_MAP_OLD", SECTION_MAP_OLD, true}, {"#RULE_ETC", SECTION_ETC, true},
    {"#RULE_VIEWER", SECTION_VIEWER, true},   {"#RULE_SPR2", SECTION_SPR2_BG2, true},
    {"#RULE_BG2", SECTION_SPR2_BG2, true},    {"#RULE_DIC", SECTION_DIC, true},
};

// The section header the line is, or null.
const SectionHeader* section_header(const std::string& line) {
  const auto found = std::find_if(std::begin(section_headers), std::end(section_headers),
                                  [&](const SectionHeader& h) { return line == h.line; });
  return found != std::end(section_headers) ? found : nullptr;
}

// True when the line is a section header or a data line of a section.
bool compile_section_line(const std::string& line) {
  if (const SectionHeader* h = section_header(line)) {
    st.section = h->kind;
    if (h->stored) append_string_unshared(line);
    return true;
  }
  if (st.section == SECTION_CODE) return false;
  if (line.empty()) {
    if (st.section == SECTION_DIC) append_string_unshared("");
    return true;
  }
  if (line[0] == ';') return true;
  std::string data = cut_comments(remove_chars(platform::sjis_upper(line), "\t"));
  if (!data.empty()) append_string_unshared(data);
  return true;
}

// ---- Labels, blocks and choice blocks ----

void compile_label(const std::string& line) {
  emit_byte(OP_LABEL);
  std::string name = line.substr(1);
  for (size_t i = 0; i < st.labels.size(); ++i) {
    if (platform::sjis_equal_nocase(st.labels[i], name)) {
      report_compile_error("重複定義 ", name);
      emit_byte(static_cast<int>(i));
      return;
    }
  }
  if (static_cast<int>(st.labels.size()) >= LABEL_LIMIT) {
    report_compile_error("ラベル数が256超 ", name);
    emit_byte(LABEL_LIMIT - 1);
    return;
  }
  emit_byte(static_cast<int>(st.labels.size()));
  st.labels.push_back(name);
  st.label_offsets.push_back(static_cast<uint16_t>(write_position()));
  st.label_in_block.push_back(st.block_depth > 0);
}

void compile_block_open(const std::string& line) {
  if (st.block_depth >= BLOCK_LIMIT - 1) {
    report_compile_error("ブロックネストが10段を超えた。", line);
    emit_byte(OP_NOP);
    return;
  }
  int depth = st.block_depth;
  // A header's kind belongs to the one block after it: a later bare block at
  // this depth is plain again (else it would loop back to an old LOOP).
  st.open_block_kind[depth] = st.next_block_kind[depth];
  st.next_block_kind[depth] = BLOCK_PLAIN;
  emit_byte(OP_BLOCK_OPEN);
  emit_byte(st.open_block_kind[depth]);
  emit_u16(0);  // the offset after the matching close, filled in there
  st.block_body_start[depth] = write_position();
  st.block_open_line[depth] = st.current_line;
  st.block_depth = depth + 1;
}

void compile_block_close(const std::string& line) {
  if (st.block_depth <= 0) {
    report_compile_error("ブロック { } がおかしい。", line);
    emit_byte(OP_NOP);
    return;
  }
  int depth = --st.block_depth;
  int kind = st.open_block_kind[depth];
  if (kind == BLOCK_IF) st.last_statement = STATEMENT_IF_BLOCK_END;
  emit_byte(OP_BLOCK_CLOSE);
  emit_byte(kind);
  emit_u16(kind == BLOCK_LOOP ? st.loop_start[depth] : st.block_body_start[depth]);
  put_u16_at(st.block_body_start[depth] - 2, write_position());
}

void add_pending_target(int source_line) {
  if (static_cast<int>(st.pending_targets.size()) >= PENDING_TARGET_LIMIT) {
    if (!st.pending_targets_overflowed) report_compile_error("選択肢の飛び先が100を超えた ", current_source_line());
    st.pending_targets_overflowed = true;
  } else {
    st.pending_targets.push_back({source_line, write_position()});
  }
  emit_u16(0);
}

// Reserves a slot for every item of the block that follows the header line
// and finds the line that closes it; returns the number of items. The lines are
// scanned, not compiled: an item is a '<' line one block below the header.
// Leading blanks and tabs are passed over exactly as the line compiler
// passes them over, so an indented item is never left out of its block.
int reserve_choice_targets(int& end_line) {
  int depth = 0;
  int items = 0;
  end_line = static_cast<int>(st.lines.size());  // an unclosed block never ends
  for (int i = st.current_line + 1; i < static_cast<int>(st.lines.size()); ++i) {
    std::string line(trim_leading_blanks_then_tabs(st.lines[i]));
    if (line.empty()) continue;
    if (starts_with(line, FULL_CIRCLE)) line.replace(0, FULL_CIRCLE.size(), "<");
    if (line[0] == '{') ++depth;
    if (line[0] == '}') --depth;
    if (line[0] == '<' && depth == 1) {
      add_pending_target(i);
      st.choice_item_lines.push_back(i);
      ++items;
    }
    if (depth < 1) {
      end_line = i;
      break;
    }
  }
  return items;
}

// True when the first line after the header that is not empty opens a block:
// without it the header's items would never be listed, and the record would
// hold a block with no items that ends at the first of them.
bool block_follows_header() {
  for (int i = st.current_line + 1; i < static_cast<int>(st.lines.size()); ++i) {
    std::string_view line = trim_leading_blanks_then_tabs(st.lines[i]);
    if (!line.empty()) return line[0] == '{';
  }
  return false;
}

void compile_choice_header(const std::string& upper_line) {
  if (!block_follows_header())
    report_compile_error("a choice header must be followed by a { line holding its items: ", current_source_line());
  std::string_view word(upper_line);
  word.remove_prefix(1);
  st.next_block_kind[st.block_depth] = BLOCK_PLAIN;
  if (starts_with(word, "SELECT")) {
    if (st.inserted_wait_at >= 0) st.code[st.inserted_wait_at] = OP_NOP;
    emit_byte(OP_SELECT);
    emit_u16(encode_checked_variable_name(upper_line.size() > 8 ? upper_line.substr(8) : ""));
  } else if (starts_with(word, "SWITCH")) {
    emit_byte(OP_SWITCH);
  } else {
    emit_byte(OP_CLICKMAP);
    emit_text_index(upper_line.size() > 10 ? upper_line.substr(10) : "");
  }
  int count_at = write_position();
  emit_byte(0);
  int end_line = 0;
  int items = reserve_choice_targets(end_line);
  if (items > CHOICE_ITEM_LIMIT) report_compile_error("選択肢が20を超えた ", current_source_line());
  st.code[count_at] = static_cast<uint8_t>(items);
  add_pending_target(end_line);
}

bool is_choice_header(const std::string& upper_line) {
  std::string_view word(upper_line);
  word.remove_prefix(1);
  return starts_with(word, "SELECT") || starts_with(word, "SWITCH") || starts_with(word, "CLICKMAP");
}

// '<', an optional condition in parentheses, and the item's text.
void compile_choice_item(const std::string& line) {
  // An item that no choice header took is never listed: the engine passes
  // over it.
  if (std::find(st.choice_item_lines.begin(), st.choice_item_lines.end(), st.current_line) ==
      st.choice_item_lines.end())
    report_compile_warning("a choice item outside the { } of @SELECT, @SWITCH or @CLICKMAP: ", line);
  emit_byte(OP_CHOICE_ITEM);
  std::string_view rest = std::string_view(line).substr(1);
  if (!starts_with(rest, "(")) {
    emit_text_ref(std::string(rest));
    emit_bytes(expr::ALWAYS_TRUE, sizeof expr::ALWAYS_TRUE);
    return;
  }
  size_t close = sjis_find(rest, ")");
  std::string condition(rest.substr(0, close));
  emit_text_ref(close == std::string::npos ? "" : std::string(rest.substr(close + 1)));
  compile_expression(condition);
}

// ---- Text and speakers ----

// The last character of a Shift-JIS text, one or two bytes.
std::string_view last_char(std::string_view text) {
  size_t last = 0;
  for (size_t pos = 0; pos < text.size(); pos += platform::sjis_char_length(text, pos)) last = pos;
  return text.substr(last);
}

// "$0" to "$3" in a text line are replaced by the four names when the line
// is shown, so their half-width characters are never drawn as such.
bool is_name_substitution(std::string_view text, size_t pos) {
  return text[pos] == '$' && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '3';
}

// The text engine draws only double-byte characters and runs "[...]" tags:
// any other single byte of a story line never shows. "_sys_mes" holds no
// story (its lines are the panels' keys and texts), nor does "_DEF".
void warn_of_half_width_characters(std::string_view text) {
  if (st.script_name == "_SYS_MES" || compiling_definitions()) return;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = platform::sjis_char_length(text, pos);
    if (length == 1 && text[pos] == '[') {
      const size_t close = sjis_find(text, "]", pos);
      if (close != std::string::npos) {
        pos = close + 1;
        continue;
      }
    }
    if (is_name_substitution(text, pos)) {
      pos += 2;
      continue;
    }
    if (length == 1) {
      report_compile_warning("a half-width character is never drawn in a story line: ", std::string(text));
      return;
    }
    pos += length;
  }
}

// A text line; a trailing '\' or '￥' means no click wait after it.
void compile_text(std::string text) {
  std::string_view tail = last_char(text);
  if (tail == "\\" || tail == FULL_YEN)
    text.resize(text.size() - tail.size());
  else
    st.text_line_pending = true;
  warn_of_half_width_characters(text);
  emit_byte(OP_TEXT);
  emit_text_ref(text);
  st.previous_line_was_text = true;
}

void compile_speaker(const std::string& line) {
  static const char* const names[][2] = {
      {"$0", "\x81\x90\x82\x4f"}, {"$1", "\x81\x90\x82\x50"},
      {"$2", "\x81\x90\x82\x51"}, {"$3", "\x81\x90\x82\x52"},
  };
  std::string name = line.substr(1);
  for (int n = 0; n < 4; ++n) {
    if (name == names[n][0] || name == names[n][1]) {
      emit_byte(OP_SPEAKER_NAME);
      emit_byte(n);
      return;
    }
  }
  emit_byte(OP_SPEAKER);
  emit_string_ref(name);
}

// A speaker written in lenticular brackets, as the configuration says:
// modes 1 and 2; any other value leaves the line as it is.
std::string apply_bracket_name(const std::string& line) {
  const int mode = st.options.bracket_name_mode;
  if ((mode != 1 && mode != 2) || !starts_with(line, OPEN_LENTICULAR)) return line;
  if (mode == 2) return ">" + line;
  std::string name = line.substr(OPEN_LENTICULAR.size());
  size_t close = sjis_find(name, CLOSE_LENTICULAR);
  return ">" + name.substr(0, close);
}

// ---- One ordinary line ----

void dispatch_line(const std::string& line) {
  switch (line[0]) {
    case '!':
      emit_byte(OP_CALC);
      compile_expression(std::string_view(line).substr(1));
      return;
    case '#': {
      emit_byte(OP_COMMENT);
      emit_string_ref(line);
      Macro macro;
      if (split_macro(line, macro)) st.local_macros.push_back(macro);
      return;
    }
    case '/':
    case ';':
      emit_byte(OP_COMMENT);
      emit_string_ref(line);
      return;
    case ':':
      compile_label(line);
      return;
    case '<':
      compile_choice_item(line);
      return;
    case '=':
      emit_byte(OP_CLICK_WAIT);
      return;
    case '\\':
      emit_byte(OP_PAGE_WAIT);
      return;
    case '>':
      compile_speaker(line);
      return;
    case '@':
    case '*': {
      std::string upper = platform::sjis_upper(line);
      if (is_choice_header(upper))
        compile_choice_header(upper);
      else
        compile_command(line);
      return;
    }
    case '{':
      compile_block_open(line);
      return;
    case '}':
      compile_block_close(line);
      return;
    default:
      compile_text(line);
  }
}

bool is_comment_line(const std::string& line) { return line[0] == '#' || line[0] == '/' || line[0] == ';'; }

// A line that is not empty; what statement it was is kept for the checks of
// ELSE, which comments do not change.
void dispatch_statement(const std::string& line) {
  st.previous_statement = st.last_statement;
  st.last_statement = STATEMENT_OTHER;
  dispatch_line(line);
  if (is_comment_line(line)) st.last_statement = st.previous_statement;
}

void insert_pending_wait() {
  st.text_line_pending = false;
  begin_instruction();
  st.inserted_wait_at = write_position();
  emit_byte(st.options.text_flow_mode == 0 ? OP_PAGE_WAIT : OP_NOP);
  finish_instruction();
}

void fill_pending_targets() {
  std::erase_if(st.pending_targets, [](const PendingTarget& t) {
    if (t.source_line != st.current_line) return false;
    put_u16_at(t.slot, st.instruction_start);
    return true;
  });
}

void compile_ordinary_line(std::string line) {
  // The definitions are not rewritten by themselves.
  if (!compiling_definitions()) {
    apply_macros(line, st.global_macros);
    apply_macros(line, st.local_macros);
  }
  st.inserted_wait_at = -1;
  if (st.text_line_pending) insert_pending_wait();
  std::string_view trimmed = trim_leading_blanks_then_tabs(line);
  std::string text = starts_with(trimmed, "//") ? std::string() : std::string(trimmed);
  begin_instruction();
  fill_pending_targets();
  bool after_text = st.previous_line_was_text;
  st.previous_line_was_text = false;
  if (text.empty()) {
    emit_byte(st.options.text_flow_mode == 2 && after_text ? OP_PAGE_WAIT : OP_EMPTY_LINE);
  } else {
    text = cut_comments(text, 1);
    if (starts_with(text, FULL_CIRCLE)) text.replace(0, FULL_CIRCLE.size(), "<");
    if (text.empty())
      emit_byte(OP_EMPTY_LINE);
    else
      dispatch_statement(apply_bracket_name(text));
  }
  finish_instruction();
}

// GO leaves no block of the script open, so a label inside a block is
// reached with the block's '}' still ahead: that '}' stops the story.
void check_go_targets() {
  for (const ScriptReference& reference : st.references) {
    if (!reference.to_label) continue;
    const auto found = std::find_if(st.labels.begin(), st.labels.end(), [&](const std::string& label) {
      return platform::sjis_equal_nocase(label, reference.target);
    });
    st.current_line = reference.line;
    if (found == st.labels.end())
      report_compile_warning("@GO to a label this script does not have: ", reference.target);
    else if (st.label_in_block[static_cast<size_t>(found - st.labels.begin())])
      report_compile_warning("@GO to a label inside a { } block: the jump leaves no block open, so the block's } "
                             "stops the story: ",
                             reference.target);
  }
}

// A script whose first line is no "#RULE" header gets the line "@end" at its
// end; below a section header that line is one more line of data.
void warn_of_a_late_section_header() {
  if (st.source_line_count == 0 || starts_with(st.lines[0], "#RULE")) return;
  for (int i = 1; i < st.source_line_count; ++i) {
    if (section_header(st.lines[i]) == nullptr) continue;
    st.current_line = i;
    report_compile_warning("a #RULE header that is not the first line: the closing @END becomes a data line: ", st.lines[i]);
    return;
  }
}

bool has_blank(std::string_view text) {
  return text.find(' ') != std::string_view::npos || sjis_find(text, FULL_BLANK) != std::string::npos;
}

// The lines of "_DEF" that define nothing though they look meant to, or are
// never read: each named at its line. A '#' followed by a blank is a comment.
void check_definitions() {
  std::vector<std::string> names;
  for (int i = 0; i < st.source_line_count; ++i) {
    st.current_line = i;
    const std::string& line = st.lines[i];
    Macro macro;
    if (starts_with(line, "#") && split_macro(line, macro)) {
      if (i == 0)
        report_compile_warning("the first line of _DEF is never read as a definition: ", line);
      else if (macro.name == "#")
        report_compile_warning("a definition without a name: ", line);
      else if (std::find(names.begin(), names.end(), macro.name) != names.end())
        report_compile_warning("a name defined twice: ", macro.name);
      names.push_back(macro.name);
      continue;
    }
    const std::string_view text = trim_leading_blanks_then_tabs(line);
    if (i == 0 || text.empty() || text[0] == ';' || starts_with(text, "//")) continue;
    const std::string_view after_hash = text.substr(1);
    const bool comment = text[0] == '#' && (after_hash.empty() || after_hash[0] == ' ' || after_hash[0] == '\t' ||
                                            starts_with(after_hash, FULL_BLANK));
    if (text[0] != '#')
      report_compile_warning("_DEF holds only definitions and comments; this line is never used: ", line);
    else if (comment)
      continue;
    else if (text.find('\t') != std::string_view::npos)  // a definition but for its indent
      report_compile_warning("a definition must begin its line with '#'; this one is never read: ", line);
    else if (text.size() == line.size() && has_blank(text))
      report_compile_warning("a definition without a tab between its name and its value: ", line);
  }
}

void start_script(const std::string& name, std::vector<std::string> lines) {
  CompileOptions options = st.options;
  std::vector<Macro> global_macros = std::move(st.global_macros);
  bool loaded = st.global_macros_loaded;
  st = CompileState{};
  st.options = options;
  st.global_macros = std::move(global_macros);
  st.global_macros_loaded = loaded;
  st.script_name = name;
  st.source_line_count = static_cast<int>(lines.size());
  if (lines.empty() || !starts_with(lines[0], "#RULE")) lines.push_back("@end");
  st.lines = std::move(lines);
}

}  // namespace

void load_global_macros(const std::vector<std::string>& lines) {
  st.global_macros.clear();
  for (size_t i = 1; i < lines.size(); ++i) {
    Macro macro;
    if (starts_with(lines[i], "#") && split_macro(lines[i], macro)) st.global_macros.push_back(macro);
  }
  st.global_macros_loaded = true;
}

void compile_script_lines(const std::string& name, std::vector<std::string> lines,
                          const std::vector<EncodingProblem>& problems) {
  start_script(name, std::move(lines));
  for (const EncodingProblem& problem : problems) {
    st.current_line = problem.line;
    report_compile_error_at(problem.column, problem.message);
  }
  // Code past the limit is the error of the line whose code passed it.
  bool code_past_limit = false;
  const auto check_code_size = [&] {
    if (code_past_limit || write_position() <= CODE_LIMIT) return;
    report_compile_error("コードが60000バイトを超えた");
    code_past_limit = true;
  };
  for (int i = 0; i < static_cast<int>(st.lines.size()); ++i) {
    st.current_line = i;
    // A NUL would end the text early in the record's string table.
    if (st.lines[i].find('\0') != std::string::npos) report_compile_error("NUL文字がある");
    if (!compile_section_line(st.lines[i])) compile_ordinary_line(st.lines[i]);
    check_code_size();
  }
  // A block left open is the error of its '{'.
  const int last_line = st.current_line;
  for (int depth = 0; depth < st.block_depth; ++depth) {
    st.current_line = st.block_open_line[depth];
    report_compile_error("ブロック { } がおかしい。", st.lines[st.current_line]);
  }
  st.current_line = last_line;
  if (!st.pending_targets.empty()) report_compile_error("選択肢ブロックが閉じていない");
  emit_byte(0);
  check_code_size();
  if (st.strings.size() >= STRING_NONE) report_compile_error("文字列が多すぎる");
  // Source lines are numbered in 16 bits inside the records.
  if (st.lines.size() > 0xFFFF) report_compile_error("行数が65535を超えた");
  check_go_targets();
  warn_of_a_late_section_header();
  if (compiling_definitions()) check_definitions();
}

bool read_source_lines(const std::string& path, std::vector<std::string>& lines,
                       std::vector<EncodingProblem>& problems) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  lines = decode_source_lines(contents, st.options.source_encoding, problems);
  return true;
}

int compile_script(const std::string& name) {
  if (!st.global_macros_loaded) {
    // "_DEF" is a script of the list too: its own compilation reports its
    // characters that do not convert.
    std::vector<std::string> def_lines;
    std::vector<EncodingProblem> ignored;
    const std::string* def_path = source_path_of("_DEF");
    if (def_path != nullptr && read_source_lines(*def_path, def_lines, ignored)) load_global_macros(def_lines);
    st.global_macros_loaded = true;
  }
  const std::string* path = source_path_of(platform::sjis_upper(name));
  std::vector<std::string> lines;
  std::vector<EncodingProblem> problems;
  if (path == nullptr || !read_source_lines(*path, lines, problems)) return 1;
  compile_script_lines(platform::sjis_upper(name), std::move(lines), problems);
  return 0;
}

}  // namespace compiler

/*
 * Expands sprite-set definition scripts into flat lists of definitions. Plain lines outside a
 * block pass through upper-cased. Each brace block of BODY, FACE, PARTS and PARTS2 entries, under
 * the current PREFIX, becomes one "#name" definition per combination, followed by its picture
 * lines. expand_sprite_set replaces the character list (kind 0) or the background list with the
 * result. find_definition and composite_definition_listed search these lists, and the two parse
 * functions split a found line into a picture name and offsets. The output is capped in both lines
 * and bytes, and the first overflow is reported once.
 */
#include "present/definitions.h"

#include <algorithm>
#include <array>

#include "platform/sjis.h"
#include "script/error_sink.h"
#include "formats/params.h"
#include "shell/state.h"

DefinitionLists g_definitions;

namespace {

// One entry line: parameters 1 to 4 give the name suffix, the picture suffix and the x and y
// offsets.
struct BlockEntry {
  std::string name_suffix;
  std::string picture_suffix;
  int x = 0;
  int y = 0;
};

// Indexes both the entry lists and ENTRY_KEYWORDS.
enum EntryList { BODY, FACE, PARTS, PARTS2, ENTRY_LIST_COUNT };

// Keywords in the order they are tested; "PARTS2:" does not contain "PARTS:".
constexpr std::array<const char*, ENTRY_LIST_COUNT> ENTRY_KEYWORDS = {"BODY:", "FACE:", "PARTS:",
                                                                      "PARTS2:"};

// The working state of one expansion.
struct Expansion {
  // Set by the latest PREFIX line and kept across later blocks, since '{' does not reset it.
  std::string name_prefix;
  std::string picture_prefix;
  bool in_block = false;
  std::array<std::vector<BlockEntry>, ENTRY_LIST_COUNT> entries;
  std::vector<std::string> output;
  size_t output_bytes = 0;
  // Once set, this stays set for the rest of the expansion, and every later line is dropped.
  bool output_full = false;
};

// Adds the lines whole or not at all: a definition is never cut at a limit,
// and once one is reached every later line is dropped too. Lines are
// upper-cased as joined: a piece ending in a lone Shift-JIS lead byte pairs
// it with the next piece's first byte, which changes what follows.
void emit_lines(Expansion& expansion, std::vector<std::string> lines) {
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  // The limits are tested by subtracting from them, so the sums never overflow. For example, with
  // one line of room, a two-line definition is dropped whole.
  if (!expansion.output_full && (lines.size() > DEFINITION_OUTPUT_LIMIT - expansion.output.size() ||
                                 bytes > DEFINITION_OUTPUT_BYTE_LIMIT - expansion.output_bytes)) {
    // Reported only once, because output_full skips this test from then on.
    report_script_error(ERROR_SCRIPT, "definition lines past the limit are dropped");
    expansion.output_full = true;
  }
  if (expansion.output_full) return;
  expansion.output_bytes += bytes;
  for (const std::string& line : lines) expansion.output.push_back(platform::sjis_upper(line));
}

std::string picture_line(const Expansion& expansion, const BlockEntry& entry) {
  std::string line = expansion.picture_prefix + entry.picture_suffix;
  // Offsets are appended only when one is non-zero: x 10, y 0 gives "...,10,0", while 0, 0 adds
  // nothing.
  if (entry.x != 0 || entry.y != 0) {
    line += "," + std::to_string(entry.x) + "," + std::to_string(entry.y);
  }
  return line;
}

void emit_definition(Expansion& expansion, const std::string& name, const std::string& body_line,
                     std::initializer_list<std::string> picture_lines) {
  // The name line joins the prefix and the name; empty picture lines are left out.
  std::vector<std::string> lines = {"#" + expansion.name_prefix + name, body_line};
  for (const std::string& line : picture_lines) {
    if (!line.empty()) lines.push_back(line);
  }
  emit_lines(expansion, std::move(lines));
}

// One definition per combination, the last list varying fastest. Part lines
// with an empty picture add a name variant without a picture line when faces
// are present.
void emit_block(Expansion& expansion) {
  const auto& faces = expansion.entries[FACE];
  const auto& parts = expansion.entries[PARTS];
  const auto& parts2 = expansion.entries[PARTS2];
  auto optional_line = [&](const BlockEntry& entry) {
    return entry.picture_suffix.empty() ? std::string() : picture_line(expansion, entry);
  };
  for (const BlockEntry& body : expansion.entries[BODY]) {
    if (expansion.output_full) return;
    const std::string body_line = picture_line(expansion, body);
    // Without faces, each body pairs with each part, and the part's picture line is written even
    // when its suffix is empty. With neither faces nor parts, a body yields nothing.
    if (faces.empty()) {
      for (const BlockEntry& part : parts) {
        emit_definition(expansion, body.name_suffix + part.name_suffix, body_line,
                        {picture_line(expansion, part)});
      }
      continue;
    }
    for (const BlockEntry& face : faces) {
      if (expansion.output_full) return;
      const std::string face_line = picture_line(expansion, face);
      const std::string face_name = body.name_suffix + face.name_suffix;
      // For example, 2 bodies and 3 faces with no parts give 6 definitions, named body suffix then
      // face suffix.
      if (parts.empty()) {
        emit_definition(expansion, face_name, body_line, {face_line});
        continue;
      }
      for (const BlockEntry& part : parts) {
        if (expansion.output_full) return;
        if (parts2.empty()) {
          emit_definition(expansion, face_name + part.name_suffix, body_line,
                          {face_line, optional_line(part)});
          continue;
        }
        for (const BlockEntry& part2 : parts2) {
          emit_definition(expansion, face_name + part.name_suffix + part2.name_suffix, body_line,
                          {face_line, optional_line(part), optional_line(part2)});
        }
      }
    }
  }
}

void add_entry(Expansion& expansion, EntryList list, const std::string& line) {
  // Bodies have their own cap; once a list is full, further lines of that kind are reported and
  // ignored.
  const size_t limit = list == BODY ? DEFINITION_BODY_LIMIT : DEFINITION_ENTRY_LIMIT;
  auto& entries = expansion.entries[list];
  if (entries.size() >= limit) {
    report_script_error(ERROR_SCRIPT, std::string("too many ") + ENTRY_KEYWORDS[list] + " lines: " + line);
    return;
  }
  entries.push_back(BlockEntry{get_param(line, 1), get_param(line, 2), get_param_number(line, 3),
                               get_param_number(line, 4)});
}

// Returns whether the line held a keyword.
bool take_keyword_line(Expansion& expansion, const std::string& line) {
  // Keywords match anywhere in the line. PREFIX is tested first, so a line holding it is never
  // taken as an entry.
  if (line.find("PREFIX:") != std::string::npos) {
    expansion.name_prefix = get_param(line, 1);
    expansion.picture_prefix = get_param(line, 2);
    return true;
  }
  for (int list = 0; list < ENTRY_LIST_COUNT; ++list) {
    if (line.find(ENTRY_KEYWORDS[list]) != std::string::npos) {
      add_entry(expansion, static_cast<EntryList>(list), line);
      return true;
    }
  }
  return false;
}

void expand_line(Expansion& expansion, const std::string& line) {
  // Empty lines, lines starting with ';', and any line containing "//" anywhere are skipped whole.
  if (line.empty() || line[0] == ';' || line.find("//") != std::string::npos) return;
  if (line[0] == '{') {
    // Opening a block clears only the entry lists.
    for (auto& entries : expansion.entries) entries.clear();
    expansion.in_block = true;
    return;
  }
  if (line[0] == '}') {
    emit_block(expansion);
    expansion.in_block = false;
    return;
  }
  if (take_keyword_line(expansion, line)) return;
  // Outside a block, a non-keyword line passes through on its own; inside one, it is ignored.
  if (!expansion.in_block) emit_lines(expansion, {line});
}

void reset_definitions() { g_definitions = DefinitionLists{}; }

const bool definitions_registered = register_state_reset(reset_definitions);

}  // namespace

void expand_sprite_set(const std::vector<std::string>& lines, int kind) {
  Expansion expansion;
  for (size_t i = 1; i < lines.size(); ++i) expand_line(expansion, platform::sjis_upper(lines[i]));
  auto& target = kind == 0 ? g_definitions.character_lines : g_definitions.background_lines;
  target = std::move(expansion.output);
}

std::vector<std::string> find_definition(const std::vector<std::string>& list,
                                         const std::string& upper_name, size_t max_lines,
                                         bool* found) {
  std::vector<std::string> picture_lines;
  size_t line = 0;
  while (line < list.size() && list[line] != upper_name) ++line;
  if (found) *found = line < list.size();
  // Collects up to max_lines non-empty lines after the name, stopping at the next '#' line.
  for (++line; line < list.size() && picture_lines.size() < max_lines; ++line) {
    if (list[line].empty()) continue;
    if (list[line][0] == '#') break;
    picture_lines.push_back(list[line]);
  }
  return picture_lines;
}

bool composite_definition_listed(const std::string& name) {
  const std::string upper_name = platform::sjis_upper(name);
  for (const auto* list : {&g_definitions.character_lines, &g_definitions.background_lines}) {
    // An exact, upper-cased whole-line match in either list counts as listed.
    if (std::find(list->begin(), list->end(), upper_name) != list->end()) return true;
  }
  return false;
}

PictureLine parse_picture_line(const std::string& line) {
  // Parameter 0 is the picture name, and parameters 1 and 2 are its offsets.
  return PictureLine{get_param(line, 0), get_param_number(line, 1), get_param_number(line, 2)};
}

namespace {

int32_t strict_offset(const std::string& line, int field) {
  const std::optional<int32_t> value = string_to_integer(get_param(line, field));
  // A field that is not an integer is reported and read as 0.
  if (value) return *value;
  report_script_problem("数値ではない:", line);
  return 0;
}

}  // namespace

PictureLine parse_part_line(const std::string& line) {
  PictureLine part{get_param(line, 0)};
  // When get_param_eol returns "_EOL_" for field 1, only the name is taken, and the offsets are
  // left as initialised.
  if (get_param_eol(line, 1) == "_EOL_") return part;
  part.x = strict_offset(line, 1);
  part.y = strict_offset(line, 2);
  return part;
}

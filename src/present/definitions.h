// The composite-picture definition lists: the character definitions expanded
// from the script "_sprset" and the background definitions from "_bgset".
// A definition is a "#" name line followed by its picture lines ("NAME" or
// "NAME,x,y") up to the next line that begins with '#'.
#pragma once

#include <string>
#include <vector>

struct DefinitionLists {
  std::vector<std::string> character_lines;
  std::vector<std::string> background_lines;
};

extern DefinitionLists g_definitions;

// Limits per block, and on the lines one expansion produces: entries past
// them are dropped with a content error, so a damaged or hostile definition
// script cannot make the expansion run or grow without bound.
constexpr size_t DEFINITION_BODY_LIMIT = 100;
constexpr size_t DEFINITION_ENTRY_LIMIT = 300;
constexpr size_t DEFINITION_OUTPUT_LIMIT = 200000;
// Bytes of all lines of one expansion: long prefixes repeated on every
// produced line must not grow the list past this either.
constexpr size_t DEFINITION_OUTPUT_BYTE_LIMIT = size_t{1} << 24;

// Expands a definition script's lines (its string table; line 0, the section
// header's place, is passed over) into definition lines. Kind 0 replaces the
// character list, any other kind the background list.
void expand_sprite_set(const std::vector<std::string>& lines, int kind);

// The picture lines of the definition whose "#" line equals the upper-cased
// name (the lists hold upper-cased lines, so this ignores case): at most
// max_lines non-empty lines up to the next '#' line. Sets found to whether
// the definition exists.
std::vector<std::string> find_definition(const std::vector<std::string>& list,
                                         const std::string& upper_name, size_t max_lines,
                                         bool* found);

// Whether the name stands, compared without regard to case, as a line of
// either list (a "#" composite known to the graphic lookup).
bool composite_definition_listed(const std::string& name);

// One picture line split into its picture name and offsets.
struct PictureLine {
  std::string name;
  int x = 0;
  int y = 0;
};
PictureLine parse_picture_line(const std::string& line);
// A part line of a character or a face: a name alone sits at (0, 0);
// otherwise x and y must be whole numbers, and one that is not reads 0 with
// a content error.
PictureLine parse_part_line(const std::string& line);

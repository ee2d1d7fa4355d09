// Composite definition scripts: the input's lines (split at line ends) are
// expanded into the character or background list (the first byte picks).
// The result stays inside its limits, and every definition it lists is
// upper-cased, so the graphic loader's lookups reach it. The lookups run for
// the first definitions only: each is a linear search of a list that can
// hold 200,000 lines, one per composite load in the engine, but one per
// definition here would make a large list quadratic.
#include "fuzz_support.h"
#include "platform/sjis.h"
#include "present/definitions.h"

namespace {

constexpr int kLookedUpDefinitions = 64;

std::vector<std::string> split_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += char(data[i]);
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputScope scope;
  const int kind = data[0] & 1;
  expand_sprite_set(split_lines(data + 1, size - 1), kind);
  const std::vector<std::string>& list = kind ? g_definitions.background_lines : g_definitions.character_lines;
  FUZZ_CHECK(list.size() <= DEFINITION_OUTPUT_LIMIT);
  size_t bytes = 0;
  int looked_up = 0;
  for (const std::string& line : list) {
    bytes += line.size();
    if (line.empty() || line[0] != '#') continue;
    FUZZ_CHECK(platform::sjis_upper(line) == line);
    if (++looked_up > kLookedUpDefinitions) continue;
    bool found = false;
    for (const std::string& picture : find_definition(list, line, 8, &found)) parse_picture_line(picture);
    FUZZ_CHECK(found);
    FUZZ_CHECK(composite_definition_listed(line));
  }
  FUZZ_CHECK(bytes <= DEFINITION_OUTPUT_BYTE_LIMIT);
  return 0;
}

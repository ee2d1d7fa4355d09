/*
 * Reads a description file, builds the configuration bytes from it with build_config_file, and
 * reports each build error against the description's own line. It then checks the built bytes: a
 * missing game size stops the write, while odd save layouts, bracket name modes and save-page
 * settings only warn. The output is written atomically, and only when nothing has stopped it.
 * run_config_command takes exactly two positional arguments and returns 2 for bad arguments, 1 for
 * a failed write and 0 for success. print_config_entries lists every field's name and kind for the
 * help text.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "authoring/command_options.h"
#include "authoring/config_writer.h"
#include "formats/config_layout.h"
#include "platform/game_files.h"

namespace authoring {

namespace {

// Reads the first element of the numeric field with this name from the built bytes; a name not
// among numeric_fields gives 0, the same as an entry left out.
int32_t field_value(const std::vector<uint8_t>& bytes, std::string_view name) {
  for (const NumericField& field : numeric_fields()) {
    if (field.name == name) return read_field(bytes.data(), field.offset, field.width);
  }
  return 0;
}

// The save layouts the engine will make smaller than the file asks, as
// warnings: the file is still written.
void warn_about_save_layout(const char* description_path, const std::vector<uint8_t>& bytes) {
  int32_t game_width = field_value(bytes, "game_width");
  int32_t game_height = field_value(bytes, "game_height");
  // coded_game_size may replace game_width and game_height according to screen_size_code, so the
  // notes are judged against the resolved size and not only the written fields.
  coded_game_size(field_value(bytes, "screen_size_code"), game_width, game_height);
  const SaveLayoutAsked asked{field_value(bytes, "slot_columns"), field_value(bytes, "slot_rows"),
                              field_value(bytes, "slot_width"),   field_value(bytes, "slot_height"),
                              field_value(bytes, "thumb_width"),  field_value(bytes, "thumb_height"),
                              game_width,                         game_height};
  // Each note becomes a warning; none of them stops the file being written.
  for (const std::string& note : save_layout_notes(asked)) warn_about_file(description_path, note);
}

// The engine does not start without a game size: a screen_size_code of 4
// or more takes it from game_width and game_height, which must be given.
bool game_size_given(const std::string& description_path, const std::vector<uint8_t>& bytes) {
  const int32_t code = field_value(bytes, "screen_size_code");
  int32_t width = field_value(bytes, "game_width");
  int32_t height = field_value(bytes, "game_height");
  // After this call, width and height hold the size the code settles on. Only a side outside 1 to
  // MAX_GAME_SIDE is reported: for example, code 4 with game_width 0 reports "game_width is 0".
  coded_game_size(code, width, height);
  bool given = true;
  // Both sides are checked without stopping at the first, so a single run reports each bad side;
  // given ends false if either one fails.
  for (const auto& [name, side] : {std::pair{"game_width", width}, std::pair{"game_height", height}}) {
    if (side > 0 && side <= MAX_GAME_SIDE) continue;
    report_file_error(description_path, "screen_size_code " + std::to_string(code) +
                                            " takes the game size from game_width and game_height, and " + name +
                                            " is " + std::to_string(side) + ": give it 1 to " +
                                            std::to_string(MAX_GAME_SIDE) +
                                            " (or screen_size_code 0 to 3 for a size of its own)");
    given = false;
  }
  return given;
}

// The compiler turns lines beginning with "【" into speaker lines in modes 1
// and 2 only; any other value but 0 looks meant and does nothing.
void warn_about_bracket_name_mode(const char* description_path, const std::vector<uint8_t>& bytes) {
  const int32_t mode = field_value(bytes, "bracket_name_mode");
  // Modes 0, 1 and 2 are silent; any other value warns but is still written.
  if (mode == 0 || mode == 1 || mode == 2) return;
  warn_about_file(description_path, "bracket_name_mode " + std::to_string(mode) +
                                        " does nothing: 1 and 2 make speaker lines of lines beginning with "
                                        "\"【\", 0 leaves them as text");
}

// The save screen refuses saves on the quick-save and auto-save pages, so a
// layout where those are the only pages leaves the player no slot to save in.
void warn_about_save_pages(const char* description_path, const std::vector<uint8_t>& bytes) {
  // A save_pages of 0 stands for DEFAULT_SAVE_PAGES.
  const int32_t pages = field_value(bytes, "save_pages") == 0 ? DEFAULT_SAVE_PAGES : field_value(bytes, "save_pages");
  const int32_t quick = field_value(bytes, "quick_save_page");
  const int32_t automatic = field_value(bytes, "auto_save_page");
  // Returns at the first page from 1 to pages that is neither the quick-save nor the auto-save
  // page. With pages 2, quick 1 and auto 2, no page is found and it warns; a page count below 1
  // warns too.
  for (int32_t page = 1; page <= pages; ++page)
    if (page != quick && page != automatic) return;
  warn_about_file(description_path, "every save page (save_pages " + std::to_string(pages) +
                                        ") is the quick-save or auto-save page, where the save screen refuses "
                                        "to save: give the player's saves a page of their own");
}

}  // namespace

const char CONFIG_USAGE[] = "config DESCRIPTION OUT";

const char CONFIG_HELP[] =
    "  writes the game's 2048-byte _CONFIG.KRU from a description of `name = value` lines\n"
    "  (texts in double quotes, UTF-8 or Shift-JIS; numbers in decimal or 0x hexadecimal;\n"
    "  a list `a, b, c` fills elements from 0, `name[i] = value` sets one; `#` begins a comment;\n"
    "  an entry not given is 0). docs/making-a-game.md says what each entry means.\n";

namespace {

const char* width_name(FieldWidth width) {
  switch (width) {
    case FieldWidth::U8: return "uint8";
    case FieldWidth::I8: return "int8";
    case FieldWidth::I16: return "int16";
    case FieldWidth::U16: return "uint16";
    case FieldWidth::U32: return "uint32";
  }
  // A width outside the listed cases gives an empty kind.
  return "";
}

// "int16", "32 x uint16", "char[64]", "4 x char[16]".
std::string kind_text(int count, const std::string& element) {
  // A count of 1 or less shows only the element, so a single field reads "int16".
  return count > 1 ? std::to_string(count) + " x " + element : element;
}

}  // namespace

void print_config_entries() {
  std::vector<std::pair<int, std::string>> entries;  // by their place in the file
  auto add = [&entries](int offset, std::string_view name, const std::string& kind) {
    std::string line(name);
    // Pads the name to at least 28 characters, so the kinds line up in one column. A name of 27 or
    // more characters keeps a single space before its kind.
    line.resize(std::max<size_t>(line.size() + 1, 28), ' ');
    entries.emplace_back(offset, line + kind);
  };
  for (const TextField& field : text_fields())
    add(field.offset, field.name, kind_text(field.count, "char[" + std::to_string(field.width) + "]"));
  for (const NumericField& field : numeric_fields())
    add(field.offset, field.name, kind_text(field.count, width_name(field.width)));
  // Orders by file offset. At equal offsets, text fields stay ahead of numeric ones because the
  // sort is stable.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Added after the sort so that it is listed last; its offset of 0 plays no part in the order.
  add(0, "config_items",
      "4 x int16 each, config_items[n] = x1, y1, x2, y2 (n 0 to " + std::to_string(LAST_CONFIG_ITEM_IN_FILE) + ")");
  std::printf("\nentries:\n");
  for (const auto& entry : entries) std::printf("  %s\n", entry.second.c_str());
}

bool write_config_file(const std::string& description_path, const std::string& out_path) {
  std::ifstream in(description_path, std::ios::binary);
  if (!in) {
    // The reason comes from the errno left by the failed open.
    report_failure("config", "cannot read " + description_path + ": " + std::strerror(errno));
    return false;
  }
  std::stringstream description;
  description << in.rdbuf();
  const ConfigBuild build = build_config_file(description.str());
  // Each error is "LINE: message", printed as the compiler prints its own.
  for (const std::string& error : build.errors) {
    // Splits at the first ": ", so "12: unknown entry 'x'" becomes the place "DESCRIPTION:12" and
    // the message "unknown entry 'x'".
    const size_t colon = error.find(": ");
    report_file_error(description_path + ":" + error.substr(0, colon), error.substr(colon + 2));
  }
  // On any build error the bytes are empty, so the short-circuit skips the game-size check; the
  // warnings run only on a complete file.
  if (!build.errors.empty() || !game_size_given(description_path, build.bytes)) return false;
  warn_about_save_layout(description_path.c_str(), build.bytes);
  warn_about_bracket_name_mode(description_path.c_str(), build.bytes);
  warn_about_save_pages(description_path.c_str(), build.bytes);
  // Cleared so that write_failure_reason sees only what the write itself left in errno.
  errno = 0;
  if (!platform::write_file_atomically(out_path, build.bytes.data(), build.bytes.size())) {
    report_failure("config", "cannot write " + out_path + ": " + write_failure_reason(errno));
    return false;
  }
  return true;
}

int run_config_command(int argc, char** argv) {
  // No options, and exactly two positional arguments: the description and the output path.
  const auto arguments = parse_command_arguments(argc, argv, {}, 2, 2, CONFIG_USAGE);
  if (!arguments) return 2;
  return write_config_file(arguments->positional[0], arguments->positional[1]) ? 0 : 1;
}

}  // namespace authoring

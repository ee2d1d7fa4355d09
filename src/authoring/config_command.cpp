#include <cstdio>
#include <fstream>
#include <sstream>

#include "authoring/config_writer.h"
#include "platform/game_files.h"
#include "screens/saves.h"
#include "shell/config.h"
#include "shell/config_layout.h"

namespace authoring {

namespace {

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
  coded_game_size(field_value(bytes, "screen_size_code"), game_width, game_height);
  const SaveLayoutAsked asked{field_value(bytes, "slot_columns"), field_value(bytes, "slot_rows"),
                              field_value(bytes, "slot_width"),   field_value(bytes, "slot_height"),
                              game_width,                         game_height};
  for (const std::string& note : save_layout_notes(asked))
    std::fprintf(stderr, "%s: warning: %s\n", description_path, note.c_str());
}

}  // namespace

int run_config_command(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: emaki-make config DESCRIPTION OUT\n");
    return 2;
  }
  const char* description_path = argv[1];
  const char* out_path = argv[2];
  std::ifstream in(description_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "emaki-make config: cannot read %s\n", description_path);
    return 1;
  }
  std::stringstream description;
  description << in.rdbuf();

  const ConfigBuild build = build_config_file(description.str());
  for (const std::string& error : build.errors) std::fprintf(stderr, "%s:%s\n", description_path, error.c_str());
  if (!build.errors.empty()) return 1;
  warn_about_save_layout(description_path, build.bytes);
  if (!platform::write_file_atomically(out_path, build.bytes.data(), build.bytes.size())) {
    std::fprintf(stderr, "emaki-make config: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}

}  // namespace authoring

#include <cstdio>
#include <fstream>
#include <sstream>

#include "authoring/config_writer.h"
#include "platform/game_files.h"

namespace authoring {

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
  if (!platform::write_file_atomically(out_path, build.bytes.data(), build.bytes.size())) {
    std::fprintf(stderr, "emaki-make config: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}

}  // namespace authoring

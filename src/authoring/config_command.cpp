#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "authoring/command_options.h"
#include "authoring/config_writer.h"
#include "platform/game_files.h"

namespace authoring {

const char CONFIG_HELP[] =
    "usage: emaki-make config DESCRIPTION OUT\n"
    "  writes the game's 2048-byte _CONFIG.KRU from a description of `name = value` lines\n"
    "  (texts in double quotes, UTF-8 or Shift-JIS; numbers in decimal or 0x hexadecimal)\n";

bool write_config_file(const std::string& description_path, const std::string& out_path) {
  std::ifstream in(description_path, std::ios::binary);
  if (!in) {
    report_failure("config", "cannot read " + description_path + ": " + std::strerror(errno));
    return false;
  }
  std::stringstream description;
  description << in.rdbuf();
  const ConfigBuild build = build_config_file(description.str());
  for (const std::string& error : build.errors) std::fprintf(stderr, "%s:%s\n", description_path.c_str(), error.c_str());
  if (!build.errors.empty()) return false;
  errno = 0;
  if (!platform::write_file_atomically(out_path, build.bytes.data(), build.bytes.size())) {
    report_failure("config", "cannot write " + out_path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

int run_config_command(int argc, char** argv) {
  const auto arguments = parse_command_arguments(argc, argv, {}, 2, 2, "config DESCRIPTION OUT");
  if (!arguments) return 2;
  return write_config_file(arguments->positional[0], arguments->positional[1]) ? 0 : 1;
}

}  // namespace authoring

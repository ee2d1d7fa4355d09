// emaki-make compile: compiles every script source of a folder to its
// record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/command_options.h"
#include "script/compiler/compile_state.h"

namespace authoring {

// One folder of sources to compile.
struct CompileJob {
  std::string folder;
  std::string record_folder;  // empty: each record beside its source
  bool force = false;         // compile every script, current or not
  compiler::CompileOptions options;
  // Scripts that JMP, CHAIN and CALL may reach besides the folder's own
  // (upper-cased Shift-JIS names).
  std::vector<std::string> other_scripts;
};

struct CompileCounts {
  int written = 0;
  int up_to_date = 0;
  int failed = 0;
};

// Compiles the folder's scripts, printing errors and warnings on stderr as
// "FILE.S:LINE: error: message" and "FILE.S:LINE: warning: message".
CompileCounts compile_folder(const CompileJob& job);

// The configuration values that change compiled code, read from a
// configuration file (0 for a missing file or value).
compiler::CompileOptions compile_options_from_config(const std::string& config_path);

// Sets the encoding the --source-encoding option names ("shift-jis" or
// "utf-8"), when it is given; any other value is a usage error (printed with
// the command's usage line) and gives false.
bool read_source_encoding(const CommandArguments& arguments, const char* usage_line,
                          compiler::SourceEncoding& encoding);

int run_compile_command(int argc, char** argv);
extern const char COMPILE_USAGE[];
extern const char COMPILE_HELP[];

}  // namespace authoring

/*
 * Dispatches emaki-make's first argument to one row of a fixed subcommand table, printing general
 * usage, the version or a subcommand's help instead when asked. Each row carries its usage line,
 * summary, help text and run function. run_tool hands the row's function argv shifted by one, so
 * the subcommand sees its own name at argv[0], and returns its exit code. A missing or unknown
 * command prints usage on stderr and gives 2.
 */
#include "authoring/commands.h"

#include <cstdio>
#include <cstring>

#include "authoring/archive_packer.h"
#include "authoring/build_command.h"
#include "authoring/compile_command.h"
#include "authoring/config_writer.h"
#include "authoring/kit_archive_writer.h"
#include "authoring/stream_audio_encoder.h"
#include "base/report.h"
#include "base/version.h"

namespace authoring {

namespace {

struct Subcommand {
  const char* name;
  const char* usage;    // the usage line, every option named: the one that usage errors print
  const char* summary;
  const char* help;     // the rest of `emaki-make NAME --help`, after its usage line
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
  void (*print_more_help)() = nullptr;  // help made from tables, after the text
};

// One row per subcommand; each lives in its own file.
const Subcommand subcommands[] = {
    {"build", BUILD_USAGE, "build a game folder from its sources", BUILD_HELP, run_build_command},
    {"compile", COMPILE_USAGE, "compile a folder's .S scripts to .CMP records", COMPILE_HELP, run_compile_command},
    {"config", CONFIG_USAGE, "write a game's _CONFIG.KRU from its description", CONFIG_HELP, run_config_command,
     print_config_entries},
    {"pack", PACK_USAGE, "pack a resource archive (KIND: script, script-plain, patch, graphic, jpeg, media)",
     PACK_HELP, run_pack_command},
    {"kit-archive", KIT_ARCHIVE_USAGE, "pack a folder tree into a kit archive (voices, effects)", KIT_ARCHIVE_HELP,
     run_kit_archive_command},
    {"stream-audio", STREAM_AUDIO_USAGE, "encode 16-bit PCM as stream music", STREAM_AUDIO_HELP,
     run_stream_audio_command},
};

int print_usage(FILE* out) {
  std::fprintf(out,
               "usage: emaki-make COMMAND [ARGS]\n"
               "       emaki-make COMMAND --help\n"
               "       emaki-make --version\n\ncommands:\n");
  // Prints each row's full usage line with its summary beneath, in table order.
  for (const Subcommand& c : subcommands) std::fprintf(out, "  emaki-make %s\n      %s\n", c.usage, c.summary);
  return 0;
}

bool asks_for_help(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
         std::strcmp(argument, "help") == 0;
}

// Starts at 2, past the subcommand's name, so a later --help or -h, even after other arguments,
// shows help instead of running the command. The bare word help counts only in first place.
bool any_asks_for_help(int argc, char** argv) {
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

}  // namespace

int run_tool(int argc, char** argv) {
  set_report_program("emaki-make");
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  // Help asked for in first place goes to stdout with exit 0, unlike the usage printed for a
  // missing command.
  if (asks_for_help(argv[1])) return print_usage(stdout);
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("emaki-make %s\n", EMAKI_VERSION);
    return 0;
  }
  for (const Subcommand& c : subcommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    if (any_asks_for_help(argc, argv)) {
      std::printf("usage: emaki-make %s\n%s", c.usage, c.help);
      if (c.print_more_help != nullptr) c.print_more_help();
      return 0;
    }
    // argc - 1 and argv + 1 drop the tool's own name, so parse_command_arguments reads the
    // subcommand's name from argv[0].
    return c.run(argc - 1, argv + 1);
  }
  print_report("unknown command '%s'", argv[1]);
  print_usage(stderr);
  return 2;
}

}  // namespace authoring

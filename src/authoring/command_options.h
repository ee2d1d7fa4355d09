// The command line of one emaki-make command: its options, each known by
// name and taking a value or not, and its other arguments in order. An
// unknown option, or one without its value, is refused naming it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace authoring {

struct OptionSpec {
  const char* name;  // "--force"
  bool takes_value;
};

struct CommandArguments {
  std::string command;  // the command's name, argv[0]
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>> options;  // every value given, in order

  bool has(const std::string& name) const { return options.count(name) != 0; }
  // The last value of an option, or nothing.
  std::optional<std::string> value(const std::string& name) const;
};

// Parses argv[1..argc) of a command (argv[0] is its name). On a refusal
// prints "emaki-make COMMAND: ..." naming the argument and the command's
// usage line, and gives nothing. At least min_positional and at most
// max_positional other arguments are taken (-1: no limit).
std::optional<CommandArguments> parse_command_arguments(int argc, char** argv, const std::vector<OptionSpec>& specs,
                                                        int min_positional, int max_positional,
                                                        const char* usage_line);

// Prints "emaki-make COMMAND: message" and the usage line on stderr; returns
// 2, the exit code of a usage error.
int usage_error(const char* command, const std::string& message, const char* usage_line);

// A whole decimal number (a leading '-' allowed when negative is true).
std::optional<long long> parse_whole_number(const std::string& text, bool negative = false);

// Prints "emaki-make COMMAND: message" on stderr; returns 1 (the exit code
// of a failure that is not a usage error).
int report_failure(const char* command, const std::string& message);

// Prints "FILE: warning: message" on stderr, for a file the command read.
void warn_about_file(const std::string& file, const std::string& message);

// Prints "FILE: error: message" on stderr, for a file the command refuses.
void report_file_error(const std::string& file, const std::string& message);

// Why a write failed, as the system names it ("No space left on device"),
// from the errno its failing call left; a write cut short sets none.
std::string write_failure_reason(int error);
// "PATH: cannot be written: REASON"; called right after the failing call,
// while errno holds its reason.
std::string cannot_be_written(const std::string& path);

}  // namespace authoring

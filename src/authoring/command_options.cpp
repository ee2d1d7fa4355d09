/*
 * Turns a subcommand's argv into positional arguments and named option values, and gives its
 * commands a shared way to report. Usage errors exit with 2, other failures with 1, and per-file
 * warnings and errors print as FILE: lines on stderr. On each refusal, parse_command_arguments
 * prints through usage_error (via refuse), so a caller that gets nothing only has to return 2.
 */
#include "authoring/command_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/report.h"

namespace authoring {

std::optional<std::string> CommandArguments::value(const std::string& name) const {
  const auto found = options.find(name);
  // An option given without a value, such as --force, has an empty list here and so gives nothing,
  // while has() still reports it.
  if (found == options.end() || found->second.empty()) return std::nullopt;
  return found->second.back();
}

namespace {

// Lets a refusal be returned straight from a function returning std::optional, with the message
// and usage line printed first.
std::nullopt_t refuse(const char* command, const std::string& message, const char* usage_line) {
  usage_error(command, message, usage_line);
  return std::nullopt;
}

}  // namespace

int usage_error(const char* command, const std::string& message, const char* usage_line) {
  print_report_on(command, "%s", message.c_str());
  std::fprintf(stderr, "usage: emaki-make %s\n", usage_line);
  return 2;
}

std::optional<CommandArguments> parse_command_arguments(int argc, char** argv, const std::vector<OptionSpec>& specs,
                                                        int min_positional, int max_positional,
                                                        const char* usage_line) {
  const char* command = argv[0];
  CommandArguments arguments;
  arguments.command = command;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything not starting with "--" is positional, so "-h" or a lone "-" lands here. The count
    // is checked before the push, so with a maximum of 1 the second argument is the one refused by
    // name.
    if (!arg.starts_with("--")) {
      if (max_positional >= 0 && static_cast<int>(arguments.positional.size()) >= max_positional)
        return refuse(command, "unexpected argument '" + arg + "'", usage_line);
      arguments.positional.push_back(arg);
      continue;
    }
    const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return arg == s.name; });
    if (spec == specs.end()) return refuse(command, "unknown option '" + arg + "'", usage_line);
    // The entry is made even for a flag, so has() sees it. A value-taking option given twice keeps
    // both values in order, and value() returns the last.
    std::vector<std::string>& values = arguments.options[arg];
    if (!spec->takes_value) continue;
    // The value is the next argv element whatever it holds, even one starting with "--".
    if (i + 1 >= argc) return refuse(command, "option '" + arg + "' needs a value", usage_line);
    values.push_back(argv[++i]);
  }
  // The minimum is checked only after every argument is read, so an unknown option is reported
  // before missing arguments.
  if (static_cast<int>(arguments.positional.size()) < min_positional)
    return refuse(command, "missing arguments", usage_line);
  return arguments;
}

std::optional<long long> parse_whole_number(const std::string& text, bool negative) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes a leading '-' but no '+' or spaces. stop != end refuses trailing text such as
  // "12x", and an out-of-range number sets error. With negative false, "-3" parses and is then
  // refused by value < 0, while "-0" gives 0 and passes.
  if (text.empty() || error != std::errc() || stop != end || (!negative && value < 0)) return std::nullopt;
  return value;
}

int report_failure(const char* command, const std::string& message) {
  print_report_on(command, "%s", message.c_str());
  return 1;
}

void warn_about_file(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "%s: warning: %s\n", file.c_str(), message.c_str());
}

void report_file_error(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "%s: error: %s\n", file.c_str(), message.c_str());
}

std::string write_failure_reason(int error) {
  // A zero errno means the write stopped short without a system error, so a fixed phrase takes the
  // place of strerror.
  return error != 0 ? std::strerror(error) : "the write was cut short";
}

std::string cannot_be_written(const std::string& path) {
  return path + ": cannot be written: " + write_failure_reason(errno);
}

}  // namespace authoring

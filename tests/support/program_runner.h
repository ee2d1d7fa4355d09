// Runs a program of this build (the engine, emaki-make) as a child process:
// no shell between, so paths need no quoting, and what it prints is kept for
// the test instead of mixing into the test's own output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Changes to this process's environment for the child only.
struct EnvironmentChanges {
  std::vector<std::string> set = {};     // "NAME=value", in place of NAME or added
  std::vector<std::string> remove = {};  // names the child does not see
};

// This process's environment with the changes made.
std::vector<std::string> child_environment(const EnvironmentChanges& changes);

// The texts as the NULL-ended array of pointers that exec wants.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not start or did not exit normally
  std::vector<std::string> output_lines;  // stdout
  std::vector<std::string> error_lines;   // stderr

  // Both streams' lines as one text, stdout first, each line ended by '\n'.
  std::string all_text() const;
  // How many times the part stands in all_text(), without overlaps.
  size_t occurrences(const std::string& part) const;
};

// Runs arguments[0] with arguments[1...] and waits for it to end; while_running
// (when given) is called with the child's process id once it has started.
ProgramRun run_program(const std::vector<std::string>& arguments, const EnvironmentChanges& changes = {},
                       const std::function<void(pid_t)>& while_running = {});

// Runs this build's emaki-make with the arguments.
ProgramRun run_emaki_make(const std::vector<std::string>& arguments);

}  // namespace test_support

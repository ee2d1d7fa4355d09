/*
 * Spawns a child with posix_spawn, building argv and envp from owned strings, sending stdout and
 * stderr to files in a temporary folder, and reading those files back line by line after waitpid.
 * child_environment filters this process's environ by the names the changes set or remove, then
 * appends the set entries; pointers_to makes the null-ended pointer arrays, which stay valid only
 * while their string vectors live unchanged.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "support/game_builder.h"

extern char** environ;

namespace test_support {

namespace {

// An entry without '=' is its own name, since find gives npos and substr keeps the whole text.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  // getline drops each '\n'; a last line without one still counts, and a missing file gives no
  // lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// This process's environment without the names changed or removed, then the
// changes.
std::vector<std::string> child_environment(const EnvironmentChanges& changes) {
  std::vector<std::string> left_out = changes.remove;
  // Leaving out every set name keeps a variable from appearing twice: "HOME=/x" drops the
  // inherited HOME.
  for (const std::string& change : changes.set) left_out.push_back(name_of(change));
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::ranges::find(left_out, name_of(*entry)) == left_out.end()) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), changes.set.begin(), changes.set.end());
  return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ProgramRun::all_text() const {
  std::string text;
  for (const auto* lines : {&output_lines, &error_lines}) {
    for (const std::string& line : *lines) text += line + "\n";
  }
  return text;
}

size_t ProgramRun::occurrences(const std::string& part) const {
  const std::string text = all_text();
  size_t count = 0;
  // The search resumes after each match, so matches never overlap: "aa" occurs twice in "aaaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The streams go to files, not pipes: a child that fills a pipe nobody reads
// yet would wait forever.
ProgramRun run_program(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                       const std::function<void(pid_t)>& while_running) {
  // Copied because pointers_to needs mutable strings.
  std::vector<std::string> argument_texts = arguments;
  std::vector<std::string> environment = child_environment(changes);
  const std::vector<char*> argv = pointers_to(argument_texts);
  const std::vector<char*> envp = pointers_to(environment);

  // The capture folder must outlive the child and the reads below, all of which happen before it
  // goes out of scope.
  const TempFolder capture;
  const std::string output_file = capture.file("stdout.txt");
  const std::string error_file = capture.file("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child before the program runs, truncated and readable by the owner only.
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ProgramRun run;
  pid_t pid = 0;
  // posix_spawn does no PATH search, so arguments[0] must be a path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << arguments[0];
    return run;
  }
  // Runs after the child starts and before the wait, so it can act on the running process.
  if (while_running) while_running(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output_lines = lines_of(output_file);
  run.error_lines = lines_of(error_file);
  return run;
}

ProgramRun run_emaki_make(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {EMAKI_MAKE_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_program(command);
}

}  // namespace test_support

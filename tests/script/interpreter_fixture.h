// A small game for script tests: script sources compiled by the engine's
// compiler, packed into the game's script archive in a temporary folder and
// mounted, with slot 0 ready to run. Errors the engine reports are collected.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/game_builder.h"

namespace script_test {

using Source = std::vector<std::string>;

// The compiled record of source lines (UTF-8 in the test, Shift-JIS in the
// record).
std::vector<uint8_t> compile_record(const std::string& name, const Source& lines);

class ScriptFixture : public ::testing::Test {
 protected:
  ScriptFixture();
  ~ScriptFixture() override;

  // Scripts to pack; mount() writes the archive and mounts it.
  void add_script(const std::string& name, const Source& lines) { scripts_[name] = lines; }
  // A record packed as it stands, however it was made.
  void add_record(const std::string& name, std::vector<uint8_t> record) { records_[name] = std::move(record); }
  void mount();
  // Mounts a single script "MAIN" and loads it into slot 0 in play mode.
  void start(const Source& main_lines);

  // One frame's script turn as the game frame runs it: steps until one asks
  // to stop, a blocking effect starts, or max_steps (the budget) pass. A
  // re-run chain goes on while the flag is set. Returns the steps run.
  int run_turn(int max_steps = 1000);
  // Turns until the story waits (a text state, a choice, a stopped game) or
  // max_turns pass; each turn ends the text typing at once.
  void run_turns(int turns);

  // The errors reported so far, in UTF-8.
  std::vector<std::string> errors;
  bool has_error(const std::string& utf8_part) const;

 private:
  std::map<std::string, Source> scripts_;
  std::map<std::string, std::vector<uint8_t>> records_;
  std::unique_ptr<test_support::TempFolder> folder_;
  std::unique_ptr<test_support::InFolder> in_folder_;
};

}  // namespace script_test

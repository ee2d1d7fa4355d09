// Test helper: compiles script source texts with the engine's compiler into
// records in memory or into ".CMP" files of a folder, so tests can write
// their scripts as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/compiler/compile_state.h"

namespace test_scripts {

enum class SourceEncoding { Utf8, ShiftJis };

struct ScriptSource {
  std::string name;
  std::string text;
};

struct CompiledScript {
  std::string name;                  // upper-cased
  std::vector<uint8_t> record;       // the whole record, header included
  std::vector<uint8_t> code;
  std::vector<std::string> strings;  // Shift-JIS
  std::vector<std::string> labels;
  std::vector<std::string> errors;   // "NAME(LINE):(COMPILE) message", UTF-8, LINE from 1
};

struct CompileSettings {
  SourceEncoding encoding = SourceEncoding::Utf8;
  compiler::CompileOptions options;
  std::string def_text;  // the "_DEF" script giving the global macros; none when empty
};

// Checks compiled code record by record: each length byte counts exactly
// what its opcode's operand layout takes, and the walk ends on the code's
// final zero byte. Reports a test failure naming the record otherwise.
void expect_records_match_layouts(const std::vector<uint8_t>& code, const std::string& name);

// Compiles one script text; a script without errors is checked by
// expect_records_match_layouts.
CompiledScript compile_script_text(const std::string& name, const std::string& text,
                                   const CompileSettings& settings = {});

// Compiles every script and writes "NAME.CMP" into the folder; returns the
// compiled scripts (a script with errors is compiled but not written).
std::vector<CompiledScript> write_compiled_scripts(const std::string& folder, const std::vector<ScriptSource>& scripts,
                                                   const CompileSettings& settings = {});

}  // namespace test_scripts

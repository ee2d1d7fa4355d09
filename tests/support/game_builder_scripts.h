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

// Compiles one script text.
CompiledScript compile_script_text(const std::string& name, const std::string& text,
                                   const CompileSettings& settings = {});

// Compiles every script and writes "NAME.CMP" into the folder; returns the
// compiled scripts (a script with errors is compiled but not written).
std::vector<CompiledScript> write_compiled_scripts(const std::string& folder, const std::vector<ScriptSource>& scripts,
                                                   const CompileSettings& settings = {});

}  // namespace test_scripts

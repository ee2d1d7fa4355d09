// The source language of scripts: one statement per line, compiled into the
// compile state (code, string table, labels).
#pragma once

#include <string>
#include <vector>

#include "script/compiler/compile_state.h"

namespace compiler {

// Compiles the named script of the source list into the compile state;
// returns 0 on success (errors included, see g_compile.errors) and 1 when
// the name is not in the source list or its source cannot be read. The first
// call also reads the global macros of "_DEF" when the list holds it.
int compile_script(const std::string& name);

// Compiles source lines (Shift-JIS) as the script `name`; the global macros
// are whatever the state holds. The problems of reading the source are
// reported as errors of their lines.
void compile_script_lines(const std::string& name, std::vector<std::string> lines,
                          const std::vector<EncodingProblem>& problems = {});

// Takes the global macros from the lines of a "_DEF" script: from its
// second line on, every line that begins with '#' and holds a tab.
void load_global_macros(const std::vector<std::string>& lines);

// Reads a source file as Shift-JIS lines in the encoding the options name
// (or the one it is in); false when it cannot be read.
bool read_source_lines(const std::string& path, std::vector<std::string>& lines,
                       std::vector<EncodingProblem>& problems);

}  // namespace compiler

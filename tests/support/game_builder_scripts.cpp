/*
 * Compiles test scripts with the engine's own compiler and checks their instruction records.
 * compile_script_text resets the global compile state, loads any definition text as global macros,
 * compiles, then copies the record, code, strings, labels and errors out of that state. That order
 * matters because build_script_record reads the same global state the compile fills.
 * write_compiled_scripts compiles each source in turn and writes only the error-free ones, each as
 * NAME.CMP.
 */
#include "support/game_builder_scripts.h"

#include <gtest/gtest.h>

#include "formats/opcodes.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "script/compiler/line_compiler.h"
#include "script/compiler/script_cache.h"
#include "script/compiler/source_text.h"
#include "script/error_sink.h"
#include "script/operand_layouts.h"

namespace test_scripts {

namespace {

// Only UTF-8 text is converted; text in any other encoding passes through as it is.
std::string to_cp932(const std::string& text, SourceEncoding encoding) {
  return encoding == SourceEncoding::Utf8 ? platform::utf8_to_cp932(text) : text;
}

}  // namespace

void expect_records_match_layouts(const std::vector<uint8_t>& code, const std::string& name) {
  ASSERT_FALSE(code.empty()) << name;
  EXPECT_EQ(code.back(), 0) << name;
  size_t pos = 0;
  // Each record is a head of INSTRUCTION_HEAD_SIZE bytes plus the length stored in it. The walk
  // must land exactly on the final 0 byte, and a failed ASSERT ends only this function.
  while (pos + 1 < code.size()) {
    ASSERT_TRUE(instruction_matches_layout(code, static_cast<int>(pos)))
        << name << ": record at " << pos << " opcode " << int(code[pos + INSTRUCTION_OPCODE_AT]);
    pos += INSTRUCTION_HEAD_SIZE + code[pos + INSTRUCTION_LENGTH_AT];
  }
  EXPECT_EQ(pos + 1, code.size()) << name;
}

CompiledScript compile_script_text(const std::string& name, const std::string& text, const CompileSettings& settings) {
  // A fresh CompileState each time, so the macros, labels and errors of an earlier script never
  // carry over.
  compiler::g_compile = compiler::CompileState{};
  compiler::g_compile.options = settings.options;
  if (!settings.def_text.empty())
    compiler::load_global_macros(compiler::split_lines(to_cp932(settings.def_text, settings.encoding)));
  CompiledScript out;
  out.name = platform::sjis_upper(name);
  compiler::compile_script_lines(out.name, compiler::split_lines(to_cp932(text, settings.encoding)));
  const compiler::CompileState& st = compiler::g_compile;
  out.record = compiler::build_script_record();
  out.code = st.code;
  out.strings = st.strings;
  out.labels = st.labels;
  for (const compiler::CompileError& e : st.errors)
    out.errors.push_back(platform::cp932_to_utf8(format_script_error(ERROR_COMPILE, out.name, e.line + 1, e.message)));
  if (out.errors.empty()) expect_records_match_layouts(out.code, out.name);
  return out;
}

std::vector<CompiledScript> write_compiled_scripts(const std::string& folder, const std::vector<ScriptSource>& scripts,
                                                   const CompileSettings& settings) {
  std::vector<CompiledScript> compiled;
  for (const ScriptSource& source : scripts) {
    compiled.push_back(compile_script_text(source.name, source.text, settings));
    const CompiledScript& c = compiled.back();
    // A script with errors is still returned, but no file is written for it.
    if (!c.errors.empty()) continue;
    std::string path = folder + "/" + c.name + ".CMP";
    platform::write_file_atomically(path, c.record.data(), c.record.size());
  }
  return compiled;
}

}  // namespace test_scripts

// The script compiler: the input is a Shift-JIS source. Compiling stays
// inside its buffers; a script that compiles without errors has records that
// match their operand layouts, and is then run as a game's "_START".
#include <gtest/gtest-spi.h>

#include "engine_run.h"
#include "fuzz_support.h"
#include "support/game_builder_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  test_scripts::CompileSettings settings;
  settings.encoding = test_scripts::SourceEncoding::ShiftJis;
  testing::TestPartResultArray layout_faults;
  test_scripts::CompiledScript compiled;
  {
    // The layout check reports through the test framework; its reports are
    // caught here and turned into a finding.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &layout_faults);
    compiled = test_scripts::compile_script_text("_START", std::string(reinterpret_cast<const char*>(data), size),
                                                 settings);
  }
  for (int i = 0; i < layout_faults.size(); ++i) std::fprintf(stderr, "%s\n", layout_faults.GetTestPartResult(i).message());
  FUZZ_CHECK(layout_faults.size() == 0);
  FUZZ_CHECK(!compiled.code.empty());
  if (compiled.errors.empty()) fuzz::run_game_with_start(compiled.record, 20, uint32_t(size));
  return 0;
}

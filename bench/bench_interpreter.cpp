// The interpreter in instructions per second: a script that loops over a
// calculation, a condition and a block, run step by step as the game frame
// runs it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "platform/game_files.h"
#include "script/compiler/line_compiler.h"
#include "script/compiler/script_cache.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/state.h"

namespace {

// A game folder whose script archive holds the looping script "LOOP".
const std::string& game_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "emaki-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    compiler::compile_script_lines("LOOP", {"@LOOP", "{", "!V1=V1+1", "@IF V1>1000", "{", "!V1=0", "}", "!V2=V1*3",
                                            "}"});
    std::vector<authoring::PackEntry> scripts(1);
    scripts[0].name = "LOOP";
    scripts[0].data = compiler::build_script_record();
    std::vector<authoring::PackEntry> none;
    std::string error;
    authoring::write_archive(pattern + "/kr_scr.kru", authoring::PackKind::Script, scripts, 0, error);
    authoring::write_archive(pattern + "/kr_gra.kru", authoring::PackKind::Graphic, none, 0, error);
    std::atexit([] { std::filesystem::remove_all(game_folder()); });
    return pattern;
  }();
  return folder;
}

void BM_InterpreterSteps(benchmark::State& state) {
  platform::set_game_root(game_folder());
  allocate_script_slots();
  if (!mount_archives() || !load_script("LOOP", 0)) state.SkipWithError("the script did not load");
  g_words.GameMode = GAME_PLAY;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(script_step(0));
  }
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate);
  reset_engine_state();
}
BENCHMARK(BM_InterpreterSteps);

}  // namespace

/*
 * Builds the script test fixture: source lines are converted from UTF-8 to Shift-JIS and compiled,
 * then packed with any prebuilt records into a script archive, beside an empty graphic archive, in
 * a temporary folder that is then mounted. The constructor resets the engine and sends every
 * reported error, converted back to UTF-8, into errors. The destructor drops the capture and the
 * folder handle, then resets again. Scripts must be added before mount() or start(), since only
 * what was added gets packed.
 */
#include "script/interpreter_fixture.h"

#include "authoring/archive_packer.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "script/compiler/line_compiler.h"
#include "script/compiler/script_cache.h"
#include "script/error_sink.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/state.h"

namespace script_test {

std::vector<uint8_t> compile_record(const std::string& name, const Source& lines) {
  std::vector<std::string> cp932_lines;
  for (const std::string& line : lines) cp932_lines.push_back(platform::utf8_to_cp932(line));
  compiler::compile_script_lines(name, cp932_lines);
  // Each compile error becomes a test failure, but the record is still built and returned.
  for (const compiler::CompileError& error : compiler::g_compile.errors)
    ADD_FAILURE() << name << "(" << error.line << "): " << platform::cp932_to_utf8(error.message);
  return compiler::build_script_record();
}

ScriptFixture::ScriptFixture() {
  reset_engine_state();
  allocate_script_slots();
  set_error_capture([this](int, const std::string& message) { errors.push_back(platform::cp932_to_utf8(message)); });
}

ScriptFixture::~ScriptFixture() {
  set_error_capture(nullptr);
  in_folder_.reset();
  reset_engine_state();
}

void ScriptFixture::mount() {
  in_folder_.reset();  // a second mount leaves the first folder first
  folder_ = std::make_unique<test_support::TempFolder>();
  std::vector<authoring::PackEntry> entries;
  for (const auto& [name, lines] : scripts_) {
    authoring::PackEntry entry;
    entry.name = name;
    entry.data = compile_record(name, lines);
    entries.push_back(std::move(entry));
  }
  // Raw records are appended after the compiled scripts, so a name in both maps yields two
  // entries.
  for (const auto& [name, record] : records_) {
    authoring::PackEntry entry;
    entry.name = name;
    entry.data = record;
    entries.push_back(std::move(entry));
  }
  std::string error;
  ASSERT_TRUE(authoring::write_archive(folder_->file("kr_scr.kru"), authoring::PackKind::Script, entries, 0, error))
      << error;
  std::vector<authoring::PackEntry> no_pictures;
  ASSERT_TRUE(authoring::write_archive(folder_->file("kr_gra.kru"), authoring::PackKind::Graphic, no_pictures, 0, error))
      << error;
  in_folder_ = std::make_unique<test_support::InFolder>(folder_->path());
  ASSERT_TRUE(mount_archives());
  // Clearing here leaves in errors only what is reported after the mount.
  errors.clear();
}

void ScriptFixture::start(const Source& main_lines) {
  add_script("MAIN", main_lines);
  mount();
  ASSERT_TRUE(load_script("MAIN", 0));
  g_words.GameMode = GAME_PLAY;
}

int ScriptFixture::run_turn(int max_steps) {
  for (int steps = 1; steps <= max_steps; ++steps) {
    // A step that returns 1 asks to stop. The re-run loop still drains the flag, and a stop seen
    // anywhere in that chain ends the turn.
    bool stop = script_step(0) == 1;
    while (g_words.ScriptRerunFlag != 0) {
      g_words.ScriptRerunFlag = 0;
      if (script_step(0) == 1) stop = true;
    }
    // With the default budget of 1000, a loop that never stops or blocks returns 1000.
    if (stop || g_words.BlockingEffect != 0) return steps;
  }
  return max_steps;
}

void ScriptFixture::run_turns(int turns) {
  for (int i = 0; i < turns; ++i) {
    // Returns early once the game leaves play mode or text is showing, so no turn runs while the
    // story waits.
    if (g_words.GameMode != GAME_PLAY || g_words.TextState != 0) return;
    run_turn();
  }
}

bool ScriptFixture::has_error(const std::string& utf8_part) const {
  for (const std::string& message : errors)
    if (message.find(utf8_part) != std::string::npos) return true;
  return false;
}

}  // namespace script_test

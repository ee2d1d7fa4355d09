// `emaki --debug`: the game's content errors reach the author as lines on
// stderr in the error sink's formats and in ERR_LOG.TXT at exit; without it
// nothing is printed or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/game_builder_scripts.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::TempFolder;

// A game whose first script asks for a composite picture it does not
// define and an effect its effects archive does not hold, then opens a
// gallery whose definition has a size that is no number.
void make_erring_game(const TempFolder& game) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
  const test_scripts::CompiledScript start =
      test_scripts::compile_script_text("_start", "!V1=1\n@BG #NOPIC\n@SE NOSUCH\n@VIEWER 1\n@STOP\n");
  const test_scripts::CompiledScript view =
      test_scripts::compile_script_text("_view", "#RULE_VIEWER\n:VIEW_0\n:VIEW_1\nTHM_SIZE:80,abc\n");
  ASSERT_TRUE(start.errors.empty() && view.errors.empty());
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::pack_entry(start.name, start.record),
                              test_support::pack_entry(view.name, view.record)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
  fs::create_directories(game.file("effects"));
  std::ofstream(game.file("effects/CHIME.ogg")) << "chime";
  ASSERT_EQ(test_support::run_emaki_make({"kit-archive", game.file("kr_se.kru"), game.file("effects")}).exit_code, 0);
  fs::remove_all(game.file("effects"));
}

ProgramRun run_game(const TempFolder& game, const TempFolder& home, bool debug) {
  std::vector<std::string> arguments = {EMAKI_ENGINE_PATH, "--headless", "--frames", "20", game.path()};
  if (debug) arguments.insert(arguments.begin() + 1, "--debug");
  return test_support::run_program(
      arguments, {.set = {"XDG_RUNTIME_DIR=" + home.path(), "XDG_CONFIG_HOME=" + home.path(),
                          "XDG_DATA_HOME=" + home.path(), "EMAKI_HEADLESS=1"},
                  .remove = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DebugOutput, PrintsContentErrorsWithTheirScriptAndLineAndLogsThem) {
  TempFolder game, home;
  make_erring_game(game);
  const ProgramRun quiet = run_game(game, home, false);
  EXPECT_EQ(quiet.exit_code, 0) << quiet.all_text();
  EXPECT_TRUE(quiet.error_lines.empty()) << quiet.all_text();
  EXPECT_FALSE(fs::exists(game.file("ERR_LOG.TXT")));

  const ProgramRun debug = run_game(game, home, true);
  EXPECT_EQ(debug.exit_code, 0) << debug.all_text();
  const std::string text = debug.all_text();
  EXPECT_NE(text.find("_START.S(2): GRA:#NOPIC がない"), std::string::npos) << text;
  EXPECT_NE(text.find("_START.S(4): _view: 数値ではない:THM_SIZE:80,ABC"), std::string::npos) << text;
  // The kit's archive layer names what it did not find, only with --debug
  // (the quiet run above printed nothing for the same misses).
  EXPECT_NE(text.find("ＤＸＡファイルの中に指定のファイルは見つかりませんでした: "), std::string::npos) << text;
  EXPECT_NE(text.find("NOSUCH"), std::string::npos) << text;
  const std::string log = read_text(game.file("ERR_LOG.TXT"));
  EXPECT_NE(log.find("_START.S(2): GRA:#NOPIC がない\n"), std::string::npos) << log;
  EXPECT_NE(log.find("THM_SIZE:80,ABC\n"), std::string::npos) << log;
}

}  // namespace

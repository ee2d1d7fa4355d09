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
#include "authoring/kit_archive_writer.h"
#include "support/audio_writers.h"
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

// The game run headless for 20 frames, with more environment variables set
// when given.
ProgramRun run_game(const TempFolder& game, const TempFolder& home, bool debug,
                    const std::vector<std::string>& more_environment = {}) {
  std::vector<std::string> arguments = {EMAKI_ENGINE_PATH, "--headless", "--frames", "20", game.path()};
  if (debug) arguments.insert(arguments.begin() + 1, "--debug");
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + home.path(), "XDG_CONFIG_HOME=" + home.path(),
                                          "XDG_DATA_HOME=" + home.path(), "EMAKI_HEADLESS=1"};
  environment.insert(environment.end(), more_environment.begin(), more_environment.end());
  return test_support::run_program(arguments,
                                   {.set = environment, .remove = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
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

// Each command asks for something no archive holds; --debug prints one line
// for each, naming the script and line that asked.
struct MissingResource {
  const char* command;
  const char* report;
};

constexpr MissingResource kMissingResources[] = {
    {"@BG NOBG,0", "GRA:NOBG がない"},
    {"@CHAR 0,NOCHAR,0,0", "GRA:NOCHAR がない"},
    {"@SPR NOSPR", "GRA:NOSPR がない"},
    {"@OBJ_SET 0,NOOBJ,0,0,0", "GRA:NOOBJ がない"},
    {"@FACE NOFACE,0", "GRA:NOFACE がない"},
    {"@OVR NOOVR,0", "GRA:NOOVR がない"},
    {"@CHG_TW NOWIN,0,0,0,0,0,0,0,0,0,0", "GRA:NOWIN がない"},
    {"@MUSIC 7", "BGM: BGM07 がない"},
    {"@CV NOVOICE", "CV: NOVOICE がない"},
    {"@SE NOSE", "SE: NOSE がない"},
    {"@SELOOP NOLOOP,0", "SE: NOLOOP がない"},
    {"@MASK NOMASK", "GRA:NOMASK がない"},
    {"@MFADE 100,NORULE", "GRA:NORULE がない"},
    {"@ANIM NOMOVIE", "ANIM: NOMOVIE がない"},
    // Absent at start-up, _view is optional (a note below); a gallery asked
    // for without it is an error.
    {"@VIEWER 1", "スクリプト_viewがない"},
    // The jump is the caller's line, not the target's.
    {"@JMP ending:nowhere", "ラベル:NOWHERE"},
};

// A game whose first script runs the rows' commands, one a line from line
// 1, then stops; its script "ending" stops at once.
template <typename Row, size_t N>
void make_command_game(const TempFolder& game, const Row (&rows)[N]) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
  std::string source;
  for (const Row& row : rows) source += std::string(row.command) + "\n";
  const test_scripts::CompiledScript start = test_scripts::compile_script_text("_start", source + "@STOP\n");
  const test_scripts::CompiledScript ending = test_scripts::compile_script_text("ending", "@STOP\n");
  ASSERT_TRUE(start.errors.empty() && ending.errors.empty());
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::pack_entry(start.name, start.record),
                              test_support::pack_entry(ending.name, ending.record)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
}

// Row n's command stands on line n of "_START": its report, once, at that
// line, or nothing at that line for a row that reports nothing.
template <typename Row, size_t N>
void expect_reports_at_their_lines(const ProgramRun& run, const Row (&rows)[N]) {
  int line = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const std::string at_line = "_START.S(" + std::to_string(++line) + "): ";
    if (*row.report == '\0') {
      EXPECT_EQ(run.occurrences(at_line), 0u) << run.all_text();
    } else {
      EXPECT_EQ(run.occurrences(at_line + row.report + "\n"), 1u) << run.all_text();
    }
  }
}

TEST(DebugOutput, NamesEveryMissingResourceOnceWithTheLineThatAskedForIt) {
  TempFolder game, home;
  make_command_game(game, kMissingResources);

  const ProgramRun run = run_game(game, home, true);
  EXPECT_EQ(run.exit_code, 0) << run.all_text();
  const std::string text = run.all_text();
  int line = 0;
  for (const MissingResource& missing : kMissingResources) {
    const std::string report = "_START.S(" + std::to_string(++line) + "): " + missing.report + "\n";
    EXPECT_EQ(run.occurrences(report), 1u) << missing.command << "\n" << text;
    EXPECT_EQ(run.occurrences(std::string(missing.report) + "\n"), 1u) << missing.command << "\n" << text;
  }
  // The scripts a game may leave out are noted, not reported as errors.
  for (const char* optional : {"_sys_mes", "_VIEW", "_sprset", "_bgset"})
    EXPECT_EQ(run.occurrences("optional script " + std::string(optional) + " is absent\n"), 1u) << text;
  EXPECT_EQ(text.find(".S(1): スクリプト"), std::string::npos) << text;
  const std::string log = read_text(game.file("ERR_LOG.TXT"));
  EXPECT_EQ(log.find("optional"), std::string::npos);
  EXPECT_NE(log.find("スクリプト_viewがない"), std::string::npos) << log;
}

// A sound the archives hold but that cannot be played is reported under
// its name in the game's sources, with the line that asked, and not as
// missing. With the player's name changed (S6) a voice is looked for with an
// "X" first: a missing variant is no fault, a voice missing in both forms
// is reported once. A missing system sound is named by its source file.
struct SoundReport {
  const char* command;
  const char* report;  // "" when nothing is reported
};

constexpr SoundReport kSoundReports[] = {
    {"!S6=1", ""},
    {"@CV HAVE", ""},
    {"@CV NOVOICE", "CV: NOVOICE がない"},
    {"@SE DAMAGED", "SE: se/DAMAGED.ogg cannot be played (not an Ogg Vorbis file)"},
    {"@SELOOP DAMAGED,0", "SE: se/DAMAGED.ogg cannot be played (not an Ogg Vorbis file)"},
    {"@CV HANA\\BROKEN", "CV: cv/HANA/BROKEN.ogg cannot be played (not an Ogg Vorbis file)"},
    {"@MULTI HANA\\BROKEN", "SE: cv/HANA/BROKEN.ogg cannot be played (not an Ogg Vorbis file)"},
    // Both a voice and an effect of the name damaged: the effect's file.
    {"@MULTI BOTH", "SE: se/BOTH.ogg cannot be played (not an Ogg Vorbis file)"},
    {"@MUSIC 3", "BGM: ogg/BGM03.ogg cannot be played (not an Ogg Vorbis file)"},
    // A system sound the effects archive lacks: its file in the sources and
    // what the engine plays it for (the load screen opening).
    {"@LOAD 0", "SE: se/SSE05.ogg がない (system sound 5: a screen or panel opened)"},
};

TEST(DebugOutput, NamesADamagedSoundByItsSourceFileAndAMissingVoiceOnce) {
  TempFolder game, home;
  make_command_game(game, kSoundReports);
  const std::vector<uint8_t> damaged = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
  test_support::pack_archive(game.path(), "kr_ogm.kru", authoring::PackKind::Media,
                             {test_support::pack_entry("BGM03", damaged)});
  const std::vector<uint8_t> voice = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 800, 440, 0.5));
  ASSERT_TRUE(test_support::write_bytes(game.file("kr_cv.kru"),
                                        authoring::write_kit_archive(
                                            {{"HAVE.ogg", voice}, {"HANA\\BROKEN.ogg", damaged}, {"BOTH.ogg", damaged}}, {})));
  ASSERT_TRUE(test_support::write_bytes(
      game.file("kr_se.kru"), authoring::write_kit_archive({{"DAMAGED.ogg", damaged}, {"BOTH.ogg", damaged}}, {})));

  const ProgramRun run = run_game(game, home, true);
  EXPECT_EQ(run.exit_code, 0) << run.all_text();
  const std::string text = run.all_text();
  expect_reports_at_their_lines(run, kSoundReports);
  for (const char* never : {"HAVEX", "NOVOICEX", "LoadSoundMem", "DAMAGED がない", "BROKEN がない", "BGM03 がない", "/tmp",
                            "kr_se\\SSE05", "cv/BOTH"})
    EXPECT_EQ(run.occurrences(never), 0u) << never << "\n" << text;
  EXPECT_EQ(run.occurrences("NOVOICE"), 1u) << "one report of the missing voice\n" << text;
}

// Files the archives hold but the engine cannot use as asked: named with
// the line that asked, by their names in the game, never by a temporary
// copy's path. A rule picture smaller than the game (640 x 480) gives no
// dissolve; one of the game's size is no fault.
constexpr MissingResource kUnusableResources[] = {
    {"@MASK SMALL", "GRA:SMALL is 320x480, smaller than the game (640x480): a rule picture this small gives no dissolve"},
    {"@MFADE 100,SMALL", "GRA:SMALL is 320x480, smaller than the game (640x480): a rule picture this small gives no dissolve"},
    {"@MASK WHOLE", ""},
    {"@ANIM ZERO", "ANIM: ZERO cannot be played (not an MPEG movie)"},
};

TEST(DebugOutput, NamesAnUnusableRulePictureOrMovieByItsNameAtItsLine) {
  TempFolder game, home;
  make_command_game(game, kUnusableResources);
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("SMALL", 320, 480, 0xFF808080u),
                              test_support::solid_picture_entry("WHOLE", 640, 480, 0xFF808080u)});
  test_support::pack_archive(game.path(), "kr_anim.kru", authoring::PackKind::Media,
                             {test_support::pack_entry("ZERO", std::vector<uint8_t>(64, 0))});

  const ProgramRun run = run_game(game, home, true);
  EXPECT_EQ(run.exit_code, 0) << run.all_text();
  const std::string text = run.all_text();
  expect_reports_at_their_lines(run, kUnusableResources);
  for (const char* never : {"LoadGraph", "emaki-", ".mpg"}) EXPECT_EQ(run.occurrences(never), 0u) << never << "\n" << text;
}

// Without a temporary folder no music or movie can be copied out: each
// request says so once, and the start-up, which needs no folder yet, says
// nothing; the entry, which is whole, is not blamed.
TEST(DebugOutput, AMissingTemporaryFolderIsNamedOnceARequest) {
  TempFolder game, home;
  constexpr MissingResource requests[] = {{"@MUSIC 1", ""}, {"@ANIM OPENING", ""}};
  make_command_game(game, requests);
  test_support::pack_archive(game.path(), "kr_ogm.kru", authoring::PackKind::Media,
                             {test_support::pack_entry("BGM01", test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 800, 440, 0.5)))});
  test_support::pack_archive(game.path(), "kr_anim.kru", authoring::PackKind::Media,
                             {test_support::pack_entry("OPENING", std::vector<uint8_t>(64, 0))});
  const ProgramRun run = run_game(game, home, false, {"TMPDIR=" + game.file("no/such/folder")});
  EXPECT_EQ(run.exit_code, 0) << run.all_text();
  EXPECT_EQ(run.occurrences("cannot create a temporary folder"), std::size(requests)) << run.all_text();
  EXPECT_EQ(run.occurrences("cannot be copied"), 0u) << run.all_text();
}

}  // namespace

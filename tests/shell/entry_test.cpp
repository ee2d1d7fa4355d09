/*
 * Runs the engine program as a child process, and in this process through EngineDriver and
 * engine_main, checking how it starts, refuses, runs frames and ends. make_game writes the minimal
 * configuration plus the script and graphic archives a start needs. run_engine_program points the
 * lock and the text store at a private folder and strips the display variables, so child runs
 * never meet a real desktop or one another. Tests replace start-up, frame and exit hooks with
 * recording lambdas to see which steps ran, and take the instance or folder lock themselves to see
 * how a run meets a lock held elsewhere. Child runs are judged by exit code and by the lines they
 * wrote.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/kit_archive_writer.h"
#include "base/version.h"
#include "platform/instance_lock.h"
#include "script/banks.h"
#include "platform/text_store.h"
#include "platform/sjis.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "shell/game_frame.h"
#include "shell/startup.h"
#include "shell/config.h"
#include "shell/entry.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/game_builder_scripts.h"
#include "support/program_runner.h"
#include "support/scoped_env.h"

namespace {

using test_support::ProgramRun;
using test_support::TempFolder;

// A game that starts: the minimal configuration, the archives mounting needs,
// and a first script that (unless given another) sets V1, waits 100 ms, sets
// V1 again and stops.
void make_game(const TempFolder& game,
               const std::string& description = test_support::read_fixture("minimal-game.cfg"),
               const std::string& start_script = "!V1=1\n@SLEEP 100\n!V1=2\n@STOP\n") {
  // An ASSERT in this void helper leaves only make_game, not the calling test; the first compile
  // error is printed only on failure, when one exists.
  ASSERT_TRUE(test_support::write_game_config(game.path(), description));
  const test_scripts::CompiledScript start = test_scripts::compile_script_text("_start", start_script);
  ASSERT_TRUE(start.errors.empty()) << start.errors[0];
  // The script archive holds just the compiled _start, and the graphic archive is packed empty
  // because mounting needs it to exist.
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::pack_entry(start.name, start.record)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
}

// Runs the engine program with these arguments, its lock and text store in
// the given folder, and collects what it printed. The program sees no
// display; unless told otherwise the environment also asks for headless.
ProgramRun run_engine_program(const std::vector<std::string>& arguments, const TempFolder& private_folder,
                              bool headless_environment = true, const std::vector<std::string>& more_settings = {},
                              const std::function<void(pid_t)>& while_running = {}) {
  test_support::EnvironmentChanges environment = {
      .set = {"XDG_RUNTIME_DIR=" + private_folder.path(), "XDG_CONFIG_HOME=" + private_folder.path()},
      .remove = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
  // With headless_environment false EMAKI_HEADLESS is removed too, so a run without --headless
  // really looks for a display, as the second-copy and no-display tests need.
  if (headless_environment) environment.set.push_back("EMAKI_HEADLESS=1");
  else environment.remove.push_back("EMAKI_HEADLESS");
  // Extra settings such as TMPDIR are appended after the defaults.
  environment.set.insert(environment.set.end(), more_settings.begin(), more_settings.end());
  // The engine's path becomes the first argument, ahead of the test's own.
  std::vector<std::string> argument_texts = {EMAKI_ENGINE_PATH};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  return test_support::run_program(argument_texts, environment, while_running);
}

// Waits (up to ten seconds) until the folder holds something; false if never.
bool wait_until_not_empty(const std::string& folder) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (!std::filesystem::is_empty(folder)) return true;
    usleep(10000);
  }
  return false;
}

// Width and height from a PNG file's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type, so the width is
  // the big-endian word at byte 16 and the height the one at byte 20; a file shorter than 24 bytes
  // leaves zeros.
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto word = [&](int at) {
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
           uint32_t{header[at + 3]};
  };
  return {word(16), word(20)};
}

TEST(EngineProgram, RefusesABadCommandLine) {
  TempFolder folder;
  // Each refusal names the argument it refused, then gives the usage.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad_lines = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--headless", folder.path()}, "--headless needs --frames N"},  // a headless run needs an end
      {{"--frames", "3", folder.path()}, "--frames needs --headless"},
      {{"--headless", "--frames", "0", folder.path()}, "--frames takes a count above 0, not '0'"},
      {{"--headless", "--frames", "3x", folder.path()}, "not '3x'"},
      {{"--headless", "--frames", "3", "--click-every"}, "option '--click-every' needs a value"},
      {{"--headless", "--frames", "3", folder.path(), "b"}, "a second game folder 'b'"},
      {{"--input", "events.txt", folder.path()}, "--input needs --headless"},
  };
  // Every bad line must end with exit code 2, its first error line naming what was refused and its
  // second starting the usage text; rfind from position 0 tests for a prefix.
  for (const auto& [line, named] : bad_lines) {
    const ProgramRun run = run_engine_program(line, folder);
    EXPECT_EQ(run.exit_code, 2) << line[0];
    ASSERT_GE(run.error_lines.size(), 2u);
    EXPECT_NE(run.error_lines[0].find(named), std::string::npos) << run.error_lines[0];
    EXPECT_EQ(run.error_lines[1].rfind("usage:", 0), 0u);
  }
}

TEST(EngineProgram, BothProgramsTellTheirVersion) {
  TempFolder folder;
  // true runs the engine and false the packer; each prints one line of its own name and
  // EMAKI_VERSION and ends with 0.
  for (const bool engine : {true, false}) {
    const ProgramRun run = engine ? run_engine_program({"--version"}, folder) : test_support::run_emaki_make({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.output_lines.size(), 1u);
    EXPECT_EQ(run.output_lines[0], std::string(engine ? "emaki " : "emaki-make ") + EMAKI_VERSION);
  }
}

TEST(EngineProgram, HelpGoesToStandardOutput) {
  TempFolder folder;
  for (const char* help : {"--help", "-h"}) {
    for (const bool engine : {true, false}) {
      const ProgramRun run = engine ? run_engine_program({help}, folder) : test_support::run_emaki_make({help});
      EXPECT_EQ(run.exit_code, 0) << help;
      ASSERT_FALSE(run.output_lines.empty()) << help;
      EXPECT_EQ(run.output_lines[0].rfind("usage:", 0), 0u) << help;
      // Asked-for help is output, not an error, so nothing reaches standard error.
      EXPECT_TRUE(run.error_lines.empty()) << help;
    }
  }
}

// Each start that fails says why in one line.
TEST(EngineProgram, AFailedStartNamesItsCause) {
  // _START is packed as the three bytes 1, 2 and 3, which is no usable compiled script.
  const auto damaged_start = [](const TempFolder& game) {
    test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                               {test_support::pack_entry("_START", {1, 2, 3})});
    test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
  };
  const struct {
    const char* what;
    void (*archives)(const TempFolder& game);
    const char* cause;
  } cases[] = {
      {"no kr_gra.kru",
       [](const TempFolder& game) {
         test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script, {});
       },
       "cannot open kr_gra.kru"},
      {"archives that are links leading outside",
       [](const TempFolder& game) {
         // Static so the folder, and the archives the links lead to, outlive the captureless
         // lambda and the run that follows it.
         static const TempFolder elsewhere;
         test_support::pack_required_archives(elsewhere.path());
         for (const char* archive : {"kr_scr.kru", "kr_gra.kru"})
           std::filesystem::create_symlink(elsewhere.file(archive), game.file(archive));
       },
       "kr_scr.kru is a link leading outside the game folder"},
      {"no _start", [](const TempFolder& game) { test_support::pack_required_archives(game.path()); },
       "no script \"_start\""},
      {"a damaged _start", damaged_start, "the script \"_start\" cannot be used: script _START in kr_scr.kru"},
  };
  // Each case gets fresh folders and the minimal configuration, so only its archives differ; each
  // must end with 1 and one line holding the shared prefix and its cause.
  for (const auto& c : cases) {
    TempFolder game;
    TempFolder private_folder;
    ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
    c.archives(game);
    const ProgramRun run = run_engine_program({"--headless", "--frames", "3", game.path()}, private_folder);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    ASSERT_EQ(run.error_lines.size(), 1u) << c.what << "\n" << run.all_text();
    EXPECT_EQ(run.error_lines[0].rfind("emaki: the game could not start: ", 0), 0u) << run.error_lines[0];
    EXPECT_NE(run.error_lines[0].find(c.cause), std::string::npos) << run.error_lines[0];
  }
}

TEST(EngineProgram, EndsWithOneLineWithoutItsConfigurationOrFolder) {
  TempFolder game;  // no _CONFIG.KRU
  TempFolder private_folder;
  // Three ways to lack a configuration: a folder without _CONFIG.KRU, a game folder that does not
  // exist, and an empty _CONFIG.KRU, whose one line is then the whole output.
  ProgramRun run = run_engine_program({"--headless", "--frames", "3", game.path()}, private_folder);
  EXPECT_NE(run.exit_code, 0);
  ASSERT_EQ(run.error_lines.size(), 1u);
  EXPECT_NE(run.error_lines[0].find("_CONFIG.KRU"), std::string::npos);

  run = run_engine_program({"--headless", "--frames", "3", game.file("missing")}, private_folder);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(run.error_lines.size(), 1u);

  std::ofstream(game.file("_CONFIG.KRU"));  // empty
  run = run_engine_program({"--headless", "--frames", "3", game.path()}, private_folder);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(run.all_text(), "emaki: _CONFIG.KRU is empty\n");
}

TEST(EngineProgram, SecondWindowedCopyEndsAtOnceWithSuccess) {
  TempFolder game;
  TempFolder private_folder;
  ProgramRun run;
  {
    test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", private_folder.path());
    // The test takes the instance lock itself, in the runtime folder the child will use, so the
    // child finds it held.
    const int lock = platform::acquire_instance_lock(INSTANCE_LOCK_NAME);
    ASSERT_GE(lock, 0);
    // The lock is tested before the configuration: even a folder without
    // one ends as a second copy.
    run = run_engine_program({game.path()}, private_folder, false);
    // Released only after the child has ended.
    platform::release_lock(lock);
  }
  // Meeting a running copy is no failure, so the code is 0 with one line saying so.
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.error_lines.size(), 1u) << run.all_text();
  EXPECT_NE(run.error_lines[0].find("already running"), std::string::npos);
}

// A headless run opens no window: a window of any game leaves it alone,
// only a run on the same save folder stops it, and that is a failure.
TEST(EngineProgram, HeadlessRunIsStoppedOnlyByItsSaveFolder) {
  TempFolder game;
  TempFolder private_folder;
  make_game(game);
  std::filesystem::create_directory(game.file("save"));
  const std::string picture = private_folder.file("shot.png");
  const std::vector<std::string> arguments = {"--headless", "--frames", "3", "--screenshot", picture, game.path()};
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", private_folder.path());
  // The window copy's lock is held, yet the headless run still finishes and writes its picture.
  const int window_lock = platform::acquire_instance_lock(INSTANCE_LOCK_NAME);
  ASSERT_GE(window_lock, 0);
  ProgramRun run = run_engine_program(arguments, private_folder);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.error_lines.empty()) << run.all_text();
  EXPECT_TRUE(std::filesystem::exists(picture));
  platform::release_lock(window_lock);

  std::filesystem::remove(picture);
  // Holding the save folder's lock is what stops a headless run: it ends with 1 before any
  // screenshot is written.
  const int folder_lock = platform::acquire_folder_lock(game.file("save"));
  ASSERT_GE(folder_lock, 0);
  run = run_engine_program(arguments, private_folder);
  platform::release_lock(folder_lock);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.error_lines.size(), 1u) << run.all_text();
  EXPECT_NE(run.error_lines[0].find("in use by another copy"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(picture));
}

TEST(EngineProgram, HeadlessRunWritesTheLastPicture) {
  TempFolder game;
  TempFolder private_folder;
  make_game(game);
  const std::string picture = private_folder.file("shot.png");
  const ProgramRun run = run_engine_program(
      {"--headless", "--frames", "5", "--click-every", "2", "--screenshot", picture, game.path()}, private_folder);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.error_lines.empty());
  // 640 by 480 is the back buffer's size for the minimal configuration, as the driver test below
  // also checks.
  EXPECT_EQ(png_size(picture), std::make_pair(640u, 480u));
}

// A stopped run ends through the normal exit in every mode: the system data
// written, the temporary folder (made in TMPDIR at start-up) removed, and the
// status saying which signal stopped it. The game's story is one long
// blocking motion after another, so the signal lands in one.
TEST(EngineProgram, StopSignalsEndTheRunThroughTheNormalExit) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempFolder game;
    TempFolder private_folder;
    // The script loops on a 30-second motion, so the run is inside one whenever the signal comes.
    make_game(game, test_support::read_fixture("minimal-game.cfg"), ":MOVE\n@OBJ_MOV 1,30000,100,100\n@JMP MOVE\n");
    TempFolder temp_folder;
    const std::string& temp = temp_folder.path();
    bool saved_before_the_signal = true;
    const ProgramRun run = run_engine_program(
        {"--headless", "--frames", "100000000", game.path()}, private_folder, true, {"TMPDIR=" + temp},
        [&](pid_t child) {
          EXPECT_TRUE(wait_until_not_empty(temp)) << "the run made no temporary folder";
          saved_before_the_signal = std::filesystem::exists(game.file("save/save00.sav"));
          kill(child, signal_number);
        });
    // The status is 128 plus the signal number; the save written only after the signal and the
    // emptied TMPDIR show the normal exit ran.
    EXPECT_EQ(run.exit_code, 128 + signal_number) << run.all_text();
    EXPECT_FALSE(saved_before_the_signal);
    EXPECT_TRUE(std::filesystem::exists(game.file("save/save00.sav")));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
}

// Whether the folder or any folder inside it holds a file of that extension.
bool holds_file_ending(const std::string& folder, const std::string& extension) {
  // With the error_code form a folder that cannot be opened reads as holding nothing instead of
  // throwing.
  std::error_code error;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder, error))
    if (item.path().extension() == extension) return true;
  return false;
}

// Sounds longer than the kit decodes at once keep their file open while they
// play: music (from a temporary file) and a voice (from the kit archive) still
// playing when the run ends, by its frame count or by a signal, are freed by
// the exit before the kit's file layer goes.
TEST(EngineProgram, LongSoundsStillPlayingAtTheEndLeaveCleanly) {
  // Twenty seconds of a 440 Hz tone, 8000 samples a second on one channel, long enough to still be
  // playing when the run ends.
  const std::vector<uint8_t> twenty_seconds =
      test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000 * 20, 440, 0.5));
  // 0 means no signal: the run ends by its 100-frame count; with SIGTERM the frame count is never
  // reached and the signal ends it.
  for (const int signal_number : {0, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    TempFolder game;
    TempFolder private_folder;
    TempFolder temp;
    // The script starts music and the voice A001; the music's data is packed as BGM01 in
    // kr_ogm.kru and the voice in the kit archive kr_cv.kru.
    make_game(game, test_support::read_fixture("minimal-game.cfg"), "@MUSIC 1\n@CV A001\n@STOP\n");
    test_support::pack_archive(game.path(), "kr_ogm.kru", authoring::PackKind::Media,
                               {test_support::pack_entry("BGM01", twenty_seconds)});
    test_support::write_bytes(game.file("kr_cv.kru"), authoring::write_kit_archive({{"A001.ogg", twenty_seconds}}, {}));
    const std::string frames = signal_number ? "100000000" : "100";
    const ProgramRun run = run_engine_program(
        {"--headless", "--frames", frames, game.path()}, private_folder, true, {"TMPDIR=" + temp.path()},
        [&](pid_t child) {
          if (signal_number == 0) return;
          // An .ogg file in TMPDIR shows the music's temporary file exists; the further 100 ms
          // lets the voice start before the signal.
          for (int tries = 0; tries < 1000 && !holds_file_ending(temp.path(), ".ogg"); ++tries) usleep(10000);
          usleep(100000);  // the voice starts in the same frame
          kill(child, signal_number);
        });
    // No error lines in either case: freeing the still-open sounds at the exit reports nothing.
    EXPECT_EQ(run.exit_code, signal_number ? 128 + signal_number : 0) << run.all_text();
    EXPECT_TRUE(run.error_lines.empty()) << run.all_text();
  }
}

TEST(EngineProgram, WithoutADisplayItSaysSoAndEnds) {
  TempFolder game;
  TempFolder private_folder;
  make_game(game);
  // With neither EMAKI_HEADLESS nor a display the start fails with 1, and its last error line
  // points to the --headless --frames options.
  const ProgramRun run = run_engine_program({game.path()}, private_folder, false);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.error_lines.empty());
  EXPECT_NE(run.error_lines.back().find("--headless --frames"), std::string::npos);
}

class EngineDriverRun : public ::testing::Test {
 protected:
  // Each driver test gets a fresh game folder with the default script.
  void SetUp() override { make_game(game_); }
  TempFolder game_;
};

TEST_F(EngineDriverRun, StartsRunsFramesAndHoldsTheLock) {
  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  // run_frames returns the frames actually run, here all 5, and the frame counter agrees.
  EXPECT_EQ(driver.run_frames(5), 5);
  EXPECT_EQ(g_system.frame_counter, 5);
  EXPECT_EQ(driver.back_buffer().width, 640);
  EXPECT_EQ(driver.back_buffer().height, 480);
  // No other run may use the save folder meanwhile.
  EXPECT_LT(platform::acquire_folder_lock(g_strings.SaveFolder), 0);
}

TEST_F(EngineDriverRun, ScriptRunsFrameByFrame) {
  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  // The first frame runs the script up to @SLEEP, so V1 is already 1.
  driver.run_frames(1);
  EXPECT_EQ(g_banks.V[1], 1);
  // 100 ms at 16 ms a frame end in the seventh frame after the first.
  driver.run_frames(7);
  EXPECT_EQ(g_banks.V[1], 1);
  driver.run_frames(1);
  EXPECT_EQ(g_banks.V[1], 2);
}

TEST_F(EngineDriverRun, ClickCutsTheScriptsWait) {
  EngineDriver driver(game_.path());
  // A click in frame 2 cuts the 100 ms wait, so V1 is 2 after 4 frames, where waiting out the
  // sleep would take 8.
  driver.click_at(2, 10, 10);
  driver.run_frames(4);
  EXPECT_EQ(g_banks.V[1], 2);
}

TEST_F(EngineDriverRun, QuitFlagEndsTheRunAfterThatFrame) {
  EngineDriver driver(game_.path());
  // The hook for frame 2 sets QuitFlag; that frame still finishes, so only 3 of the 10 frames run
  // and the loop reports its end.
  driver.at_frame(2, [] { g_words.QuitFlag = 1; });
  EXPECT_EQ(driver.run_frames(10), 3);
  EXPECT_TRUE(driver.loop_ended());
  EXPECT_EQ(g_system.frame_counter, 3);
}

// The window menu's strip shows whenever the start ends in a window,
// whatever mode was stored; a game as wide or as tall as the desktop starts
// borderless, without it, unless Shift is held. W brings the strip and
// takes it away again.
TEST_F(EngineDriverRun, AStartThatEndsInAWindowHasTheWindowMenu) {
  // stored_mode is the CFG_SCR written before the start, display the headless desktop, and mode
  // the screen mode the start must end in, 0 when a window and 2 when borderless.
  const struct {
    const char* what;
    int stored_mode;
    bool shift_held;
    kit::HeadlessDisplay display;
    int mode;
  } cases[] = {
      {"Shift held over a stored borderless mode", 2, true, {}, 0},
      {"Shift held over a stored full screen", 1, true, {}, 0},
      {"a stored full screen that no display mode suits", 1, false, {}, 0},
      {"a stored window", 0, false, {}, 0},
      {"a stored borderless mode", 2, false, {}, 2},
      {"a game as wide as the desktop", 0, false, {.desktop_width = 640, .desktop_height = 900}, 2},
      {"a game as tall as the desktop", 0, false, {.desktop_width = 1280, .desktop_height = 480}, 2},
      {"Shift held over a game as wide as the desktop", 0, true, {.desktop_width = 640, .desktop_height = 900}, 0},
  };
  auto expect_strip = [](bool windowed) {
    EXPECT_EQ(kit::has_menu_item(platform::utf8_to_cp932("設定")), windowed);
    EXPECT_EQ(kit::menu_strip_height() > 0, windowed);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This callback runs before the start, so the stored mode, the desktop and Shift are in place
    // when the start picks its mode.
    EngineDriver driver(game_.path(), [&c] {
      platform::write_store_integer("Software\\EmakiMinimal", "Emaki minimal", "CFG_SCR", c.stored_mode);
      kit::set_headless_display(c.display);
      if (c.shift_held) kit::inject_key(kit::KEY_LSHIFT, true);
    });
    ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
    EXPECT_EQ(g_words.ScreenMode, c.mode);
    expect_strip(c.mode == 0);
    // Only starts from a stored window try W, which toggles between 0 and 2: from 0 it goes to 2
    // and back, from 2 to 0 and back.
    if (c.stored_mode != 0) continue;
    for (const int mode : {2 - c.mode, c.mode}) {
      // Shift is let go before W is pressed, so a case that began with Shift held uses plain W
      // like the others.
      driver.at_frame(driver.frames_run(), [] { kit::inject_key(kit::KEY_LSHIFT, false); });
      driver.key_at(driver.frames_run() + 1, kit::KEY_W);
      driver.run_frames(4);
      EXPECT_EQ(g_words.ScreenMode, mode) << "after W";
      expect_strip(mode == 0);
    }
  }
}

TEST_F(EngineDriverRun, FullScreenEndsStoringItForTheNextStart) {
  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  g_words.ScreenMode = 1;
  driver.end();
  // The mode 1 set during the run is stored as CFG_SCR under the player values key and section; -1
  // would show nothing was stored.
  EXPECT_EQ(platform::read_store_integer(player_values_key(), g_strings.registry_section, "CFG_SCR", -1), 1);
}

TEST_F(EngineDriverRun, ExitWritesOnlyWhatTheStartLoaded) {
  // Static because the hook lambdas capture nothing yet must record into it.
  static std::vector<std::string> exit_calls;
  const struct {
    const char* what;
    void (*fault)();
    bool close_window;
    std::vector<std::string> calls;
  } cases[] = {
      {"a full run", [] {}, false, {"set_screen_mode 0", "write_save 0"}},
      {"a closed window", [] {}, true, {"set_screen_mode 0", "write_save 0"}},
      {"no kit", [] { g_startup_hooks.kit_init = [] { return -1; }; }, false, {}},
      {"no archives", [] { g_startup_hooks.mount_archives = [] { return false; }; }, false, {}},
  };
  // A full run and a closed window both go back to mode 0 and write save slot 0 at the exit; when
  // the kit or the archives fail at the start, the exit makes neither call.
  for (const auto& c : cases) {
    exit_calls.clear();
    // The fault goes in first, then the exit hooks are replaced, all before the driver starts the
    // engine.
    EngineDriver driver(game_.path(), [&c] {
      c.fault();
      g_exit_hooks.set_screen_mode = [](int mode) {
        exit_calls.push_back("set_screen_mode " + std::to_string(mode));
        return true;
      };
      g_exit_hooks.write_save = [](int slot) {
        exit_calls.push_back("write_save " + std::to_string(slot));
        return false;
      };
    });
    if (c.close_window) driver.at_frame(1, [] { kit::inject_window_close(); });
    driver.run_frames(3);
    // Full screen just before ending, so a run that started fully is asked at the exit to return
    // to mode 0.
    g_words.ScreenMode = 1;
    driver.end();
    EXPECT_EQ(exit_calls, c.calls) << c.what;
  }
}

TEST_F(EngineDriverRun, EndingReleasesTheLock) {
  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  const std::string save_folder = g_strings.SaveFolder;
  driver.end();
  const int lock = platform::acquire_folder_lock(save_folder);
  EXPECT_GE(lock, 0);
  platform::release_lock(lock);
}

TEST(EngineEntry, ExceptionEndsTheProgramWithOneLineAndNoExitSequence) {
  TempFolder game;
  make_game(game);
  TempFolder private_folder;
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", private_folder.path());
  test_support::PrivateTextStore store;
  const std::filesystem::path here = std::filesystem::current_path();
  reset_engine_state();
  // Composing a frame throws, so the exception rises inside engine_main's frame loop.
  g_frame_hooks.compose_frame = [] { throw std::runtime_error("picture data broken"); };
  // Static so the captureless write_save hook can count into it.
  static int saves_written;
  saves_written = 0;
  g_exit_hooks.write_save = [](int) {
    ++saves_written;
    return true;
  };
  std::vector<std::string> arguments = {"emaki", "--headless", "--frames", "3", game.path()};
  std::vector<char*> argv;
  // argv points into the strings of arguments, which outlive the call.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  testing::internal::CaptureStderr();
  const int exit_code = engine_main(static_cast<int>(argv.size()), argv.data());
  const std::string errors = testing::internal::GetCapturedStderr();
  // The working folder is put back whatever engine_main left it as, so later tests start from the
  // same place.
  std::filesystem::current_path(here);
  // The entry caught the stop signals for the program; the suite's own
  // process goes back to dying of them.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(errors, "emaki: picture data broken\n");
  // Nothing after the fault ran: no system data written, and the lock still
  // held, for the system to release when the program ends.
  EXPECT_EQ(saves_written, 0);
  // Taking the save folder's lock again fails, so it was never released.
  EXPECT_LT(platform::acquire_folder_lock(game.file("save")), 0);
  // engine_main ran in the test's own process, so engine and kit state are reset for the tests
  // after it.
  reset_engine_state();
  kit::reset_frame_state();
}

// A blocking motion ends when the window closes (a stop signal closes it
// too), as the engine's other waiting loops do, and the frame loop with it.
TEST(EngineEntry, AClosedWindowEndsABlockingMotion) {
  TempFolder game;
  make_game(game, test_support::read_fixture("minimal-game.cfg"), "@OBJ_MOV 1,30000,100,100\n@STOP\n");
  // Static so the captureless sound hook can count into it.
  static int frame_updates;
  frame_updates = 0;
  EngineDriver driver(game.path(), [] {
    g_frame_hooks.sound_frame_update = [] {
      // The fifth sound update closes the window while the 30-second motion is still running.
      if (++frame_updates == 5) kit::inject_window_close();
    };
  });
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  // The motion blocks inside the first frame; the closed window ends it and the loop, so only 1 of
  // the 3 frames is reported.
  EXPECT_EQ(driver.run_frames(3), 1);
  EXPECT_TRUE(driver.loop_ended());
  EXPECT_LT(frame_updates, 10);  // of the motion's 1875 steps
}

TEST(EngineEntry, WindowFitsTheDesktop) {
  int desktop_width = 0;
  int desktop_height = 0;
  kit::GetDesktopSize(&desktop_width, &desktop_height);
  const int work_area_height = kit::GetWorkAreaHeight();
  const int tall = work_area_height - 10;  // with the frame allowance, taller than the work area
  const struct {
    int width;
    int height;
    int resize_mode;
    int screen_mode_asked;  // -1: none
    // The WindowScaleRate the start must choose.
    double scale;
  } cases[] = {
      {640, 480, 0, -1, 1.0},
      {desktop_width, 480, 0, 2, 1.0},
      {640, desktop_height, 1, 2, 1.0},
      {640, tall, 0, -1, double(work_area_height) / (tall + 64)},
      {640, tall, 1, -1, 1.0},
      {640, tall, 2, -1, 1.0},
  };
  // Static so the captureless set_screen_mode hook can record the mode the start asks for; -1
  // means none was asked.
  static int screen_mode_asked;
  // A game as wide as the desktop, or as tall as it with resize mode 1, asks for mode 2; a game
  // taller than the work area shrinks only in resize mode 0, by the work area height over its
  // height plus 64, e.g. with a work area of 1000 the game is 990 high and the scale 1000 / 1054.
  for (const auto& c : cases) {
    TempFolder game;
    make_game(game, "screen_size_code = 4\ngame_width = " + std::to_string(c.width) +
                        "\ngame_height = " + std::to_string(c.height) +
                        "\nwindow_resize_mode = " + std::to_string(c.resize_mode) + "\nfont_size = 24\n");
    screen_mode_asked = -1;
    EngineDriver driver(game.path(), [] {
      g_startup_hooks.set_screen_mode = [](int mode) {
        screen_mode_asked = mode;
        return true;
      };
    });
    ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
    EXPECT_EQ(screen_mode_asked, c.screen_mode_asked) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(g_words.WindowScaleRate, c.scale) << c.width << "x" << c.height << " mode " << c.resize_mode;
  }
}

}  // namespace

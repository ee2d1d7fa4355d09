// Game folders built with emaki-make (scripts compiled, packed scrambled,
// one script overridden by a patch archive) played from "_start": in the
// engine driver through a call, a choice and a jump, and as the player runs
// it, through the emaki program with a click every few frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "authoring/picture_encoder.h"
#include "kit/frame.h"
#include "present/background.h"
#include "present/choices.h"
#include "script/banks.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/archives.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/program_runner.h"

namespace {

using test_support::TempFolder;

// The exit code of emaki-make run with the arguments.
int make(const std::vector<std::string>& arguments) { return test_support::run_emaki_make(arguments).exit_code; }

void write_source(const TempFolder& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder.file(name + ".S"), std::ios::binary) << text;
}

// The line base of a packed script, from the mounted archives.
int line_base_of(const ArchiveDirectory& archive, const std::string& name) {
  const int index = archive.find(name);
  return index < 0 ? -1 : archive.line_bases[index];
}

// A game folder whose script sources go into scripts_ and, for the patch
// archive, into patch_; build() compiles and packs them with emaki-make.
class BuiltGame : public ::testing::Test {
 protected:
  void build(bool with_patch) {
    ASSERT_TRUE(test_support::write_game_config(game_.path(), test_support::read_fixture("minimal-game.cfg")));
    ASSERT_EQ(make({"compile", scripts_.path()}), 0);
    const std::string script_archive = game_.file("kr_scr.kru");
    ASSERT_EQ(make({"pack", "script", script_archive, scripts_.path()}), 0);
    if (with_patch) {
      ASSERT_EQ(make({"compile", patch_.path()}), 0);
      ASSERT_EQ(
          make({"pack", "patch", game_.file("kr_apnd1.kru"), "--after", script_archive, patch_.path()}), 0);
    }
    ASSERT_EQ(make({"pack", "graphic", game_.file("kr_gra.kru")}), 0);
  }

  TempFolder game_;
  TempFolder scripts_;
  TempFolder patch_;
};

using ScriptFlowTest = BuiltGame;

TEST_F(ScriptFlowTest, PlaysThroughCallsAChoiceAndAJump) {
  write_source(scripts_, "_start",
               "!V1=1\n"
               "Hello from the start.\n"
               "@CALL sub:entry\n"
               "!V3=V2\n"
               "@SELECT\n"
               "{\n"
               "<Go left\n"
               "Left is never read.\n"
               "!V4=1\n"
               "<Go right\n"
               "!V4=2\n"
               "}\n"
               "@JMP scene2\n");
  write_source(scripts_, "sub", "!V2=1\n:ENTRY\n!V2=5\n@RETURN\n");
  write_source(scripts_, "scene2", "!V5=V4*10\nThe end.\n!V6=1\n@WHIPPER 0\n");
  write_source(patch_, "sub", "!V2=7\n:ENTRY\n!V2=9\nPatched line.\n@RETURN\n");
  build(true);
  if (HasFatalFailure()) return;

  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  for (int frame = 1; frame < 120; ++frame) {
    if (frame % 4 == 0) driver.click_at(frame, 100, 100);
  }
  // The player clicks through the text, then on the choice's second item.
  ASSERT_TRUE(driver.click_choice_item(1));
  driver.run_frames(120 - driver.frames_run());

  EXPECT_EQ(get_variable(1), 1);
  EXPECT_EQ(get_variable(2), 9);  // the patched script ran
  EXPECT_EQ(get_variable(3), 9);
  EXPECT_EQ(get_variable(4), 2);
  EXPECT_EQ(get_variable(5), 20);
  EXPECT_EQ(get_variable(6), 1);
  EXPECT_EQ(g_strings.script_slot_names[0], "SCENE2");
  EXPECT_EQ(g_script.call_stack.depth, 0);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);

  const int start_base = line_base_of(g_archives.script[0], "_START");
  const int scene2_base = line_base_of(g_archives.script[0], "SCENE2");
  const int patch_base = line_base_of(g_archives.patch[1], "SUB");
  ASSERT_GE(start_base, 0);
  ASSERT_GE(scene2_base, 0);
  ASSERT_GE(patch_base, 0);
  EXPECT_TRUE(test_read_line_flag(start_base + 1));
  EXPECT_FALSE(test_read_line_flag(start_base + 7));
  EXPECT_TRUE(test_read_line_flag(patch_base + 3));
  EXPECT_TRUE(test_read_line_flag(scene2_base + 1));
}

// The emaki program run headless on the built game.
class ProgramRunTest : public BuiltGame {
 protected:
  test_support::ProgramRun run_engine(const std::vector<std::string>& arguments) const {
    return test_support::run_program(
        arguments, {.set = {"XDG_RUNTIME_DIR=" + private_.path(), "XDG_CONFIG_HOME=" + private_.path()}});
  }

  // The colour of a PNG picture's centre pixel.
  static uint32_t centre_colour_of(const std::string& picture) {
    authoring::PixelImage image;
    std::string error;
    if (!authoring::read_png_file(picture, image, error)) {
      ADD_FAILURE() << error;
      return 0;
    }
    const size_t at = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 4;
    return uint32_t{image.bgra[at + 2]} << 16 | uint32_t{image.bgra[at + 1]} << 8 | image.bgra[at];
  }

  TempFolder private_;  // the program's lock and text store
};

// The emaki program itself, as `emaki --headless --frames N --click-every K`
// runs it: a story over three scripts, with page waits that only clicks end,
// a call, a timed wait and a jump, ends on a red background. The picture of
// the last frame shows whether the story got there.
class ProgramPlayTest : public ProgramRunTest {
 protected:
  void SetUp() override {
    write_source(scripts_, "_start",
                 "The first page.\n"
                 "@CALL chapter:begin\n"
                 "Back from the chapter.\n"
                 "@JMP ending\n");
    write_source(scripts_, "chapter",
                 "Never read.\n"
                 ":BEGIN\n"
                 "A page of the chapter.\n"
                 "@SLEEP 200\n"
                 "@RETURN\n");
    write_source(scripts_, "ending", "The last page.\n@BG SF00,0\n");
    build(false);
  }

  // The colour of the last frame's centre pixel after a headless run.
  uint32_t centre_colour_after(std::vector<std::string> options) {
    const std::string picture = private_.file("last.png");
    std::vector<std::string> arguments = {EMAKI_ENGINE_PATH, "--headless", "--frames", "150"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--screenshot", picture, game_.path()});
    const test_support::ProgramRun run = run_engine(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.all_text();
    return centre_colour_of(picture);
  }
};

TEST_F(ProgramPlayTest, ClicksCarryTheStoryToItsEnd) {
  const uint32_t red = parse_hex_rgb3("F00");
  EXPECT_NE(centre_colour_after({}), red);  // without clicks it waits on its first page
  EXPECT_EQ(centre_colour_after({"--click-every", "5"}), red);
}

// An input file clicks at its frames and takes its screenshots, paths taken
// from the folder the program started in; a malformed line stops the run
// before its first frame.
TEST_F(ProgramRunTest, AnInputFileClicksAndTakesScreenshots) {
  write_source(scripts_, "_start", "@BG SF00,0\n@CLICK\n@BG S0F0,0\n@CLICK\n@BG S00F,0\n");
  build(false);
  std::ofstream(private_.file("events.txt")) << "# two pages\n"
                                                "3 screenshot shots/red.png\n"
                                                "\n"
                                                "4 click 100 100\n"
                                                "8 screenshot shots/green.png\n"
                                                "9 click 100 100\n"
                                                "12 screenshot shots/blue.png\n";
  std::filesystem::create_directory(private_.file("shots"));
  const std::vector<std::string> arguments = {EMAKI_ENGINE_PATH, "--headless", "--frames", "12", "--input",
                                              "events.txt", game_.path()};
  test_support::ProgramRun run;
  {
    test_support::InFolder in_private(private_.path());
    run = run_engine(arguments);
  }
  EXPECT_EQ(run.exit_code, 0) << run.all_text();
  EXPECT_EQ(centre_colour_of(private_.file("shots/red.png")), parse_hex_rgb3("F00"));
  EXPECT_EQ(centre_colour_of(private_.file("shots/green.png")), parse_hex_rgb3("0F0"));
  EXPECT_EQ(centre_colour_of(private_.file("shots/blue.png")), parse_hex_rgb3("00F"));

  std::ofstream(private_.file("bad.txt")) << "1 screenshot early.png\n2 click 100\n";
  run = run_engine({EMAKI_ENGINE_PATH, "--headless", "--frames", "12", "--input", private_.file("bad.txt"),
                    game_.path()});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.error_lines.size(), 1u) << run.all_text();
  EXPECT_EQ(run.error_lines[0], "emaki: " + private_.file("bad.txt") + ": line 2: click needs a point X Y");
  EXPECT_FALSE(std::filesystem::exists(private_.file("early.png")));
}

// Input files give game coordinates in every screen mode: after W puts the
// game picture in the middle of the (headless) desktop, a click on a choice
// item still lands on it.
TEST_F(ProgramRunTest, InputClicksLandOnTheChoiceAfterTheScreenModeChanges) {
  write_source(scripts_, "_start", "@SELECT\n{\n<Go left\n@BG S0F0,0\n<Go right\n@BG SF00,0\n}\n@STOP\n");
  build(false);
  // Where the second item lies, and when the choice is ready, from the same
  // run in the engine driver.
  int x = 0;
  int y = 0;
  int ready_frame = 0;
  {
    EngineDriver driver(game_.path());
    driver.key_at(1, kit::KEY_W);
    ASSERT_TRUE(driver.run_until([] {
      return g_words.GameMode == GAME_TEXT_CHOICE && g_words.BlockingEffect == 0 && g_choice.count == 2;
    }));
    // Near the item's left end, so a click that missed by the draw offset
    // would fall outside it.
    ASSERT_GT(g_system.draw_offset_x, 10);
    x = g_choice.x1[1] + 5;
    y = (g_choice.y1[1] + g_choice.y2[1]) / 2;
    ready_frame = driver.frames_run();
  }
  const int click_frame = ready_frame + 5;
  std::ofstream(private_.file("events.txt")) << "2 key W\n"
                                             << click_frame << " move " << x + 1 << ' ' << y << '\n'
                                             << click_frame + 1 << " click " << x << ' ' << y << '\n';
  const std::string picture = private_.file("chosen.png");
  const test_support::ProgramRun run =
      run_engine({EMAKI_ENGINE_PATH, "--headless", "--frames", std::to_string(click_frame + 20), "--input",
                  private_.file("events.txt"), "--screenshot", picture, game_.path()});
  EXPECT_EQ(run.exit_code, 0) << run.all_text();
  EXPECT_EQ(centre_colour_of(picture), parse_hex_rgb3("F00"));
}

}  // namespace

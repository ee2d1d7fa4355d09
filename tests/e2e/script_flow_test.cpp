// A game folder built with emaki-make (scripts compiled, packed scrambled,
// one script overridden by a patch archive) played from "_start" through a
// call, a choice and a jump with scripted clicks.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "script/banks.h"
#include "script/interpreter.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/archives.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"

extern char** environ;

namespace {

using test_support::TempFolder;

int run_emaki_make(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), EMAKI_MAKE_PATH);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_source(const TempFolder& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder.file(name + ".S"), std::ios::binary) << text;
}

// The line base of a packed script, from the mounted archives.
int line_base_of(const ArchiveDirectory& archive, const std::string& name) {
  const int index = archive.find(name);
  return index < 0 ? -1 : archive.line_bases[index];
}

class ScriptFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::write_game_config(game_.path(), test_support::read_fixture("minimal-game.cfg")));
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
    ASSERT_EQ(run_emaki_make({"compile", scripts_.path()}), 0);
    ASSERT_EQ(run_emaki_make({"compile", patch_.path()}), 0);
    const std::string script_archive = game_.file("kr_scr.kru");
    ASSERT_EQ(run_emaki_make({"pack", "script", script_archive, scripts_.path()}), 0);
    ASSERT_EQ(run_emaki_make({"pack", "patch", game_.file("kr_apnd1.kru"), "--after", script_archive, patch_.path()}),
              0);
    ASSERT_EQ(run_emaki_make({"pack", "graphic", game_.file("kr_gra.kru")}), 0);
  }

  TempFolder game_;
  TempFolder scripts_;
  TempFolder patch_;
};

TEST_F(ScriptFlowTest, PlaysThroughCallsAChoiceAndAJump) {
  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  for (int frame = 1; frame < 80; ++frame) {
    if (frame % 4 == 0) driver.click_at(frame, 100, 100);
    // The choice screen is not there yet: the player's pick is made here.
    driver.at_frame(frame, [] {
      if (g_words.GameMode == GAME_TEXT_CHOICE) pick_choice_item(1);
    });
  }
  driver.run_frames(80);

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

}  // namespace

// The author's guide stays true: its example game builds with emaki-make
// build and plays to its end, and every command word of the compiler and
// every name of the configuration appears in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "script/banks.h"
#include "script/compiler/command_compiler.h"
#include "formats/config_layout.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

std::string read_guide() {
  std::ifstream in(fs::path(EMAKI_SOURCE_DIR) / "docs/making-a-game.md", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AuthorGuide, NamesEveryCommandWordAndConfigurationName) {
  const std::string guide = read_guide();
  ASSERT_FALSE(guide.empty());
  for (const compiler::CommandWord& word : compiler::CommandWordTable) {
    std::string name = word.word;
    if (name == "EOC") break;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    EXPECT_NE(guide.find("`@" + name), std::string::npos) << "command word " << name;
  }
  for (const char* header : {"SELECT", "SWITCH", "CLICKMAP"})
    EXPECT_NE(guide.find(std::string("`@") + header), std::string::npos) << header;
  for (const NumericField& field : numeric_fields())
    EXPECT_NE(guide.find("`" + std::string(field.name) + "`"), std::string::npos) << "configuration " << field.name;
  for (const TextField& field : text_fields())
    EXPECT_NE(guide.find("`" + std::string(field.name) + "`"), std::string::npos) << "configuration " << field.name;
  EXPECT_NE(guide.find("`config_items`"), std::string::npos);
}

// The example builds into a fresh folder and plays from its first page
// through the choice to its last line; opening the choice saves the game.
TEST(AuthorGuide, ExampleGameBuildsAndPlaysToItsEnd) {
  test_support::TempFolder game, work;
  const test_support::ProgramRun build = test_support::run_emaki_make(
      {"build", (fs::path(EMAKI_SOURCE_DIR) / "docs/example").string(), game.path(), "--work", work.path()});
  ASSERT_EQ(build.exit_code, 0) << build.all_text();
  EXPECT_EQ(build.all_text().find("warning"), std::string::npos) << build.all_text();

  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  // Click through the pages until the choice opens, pick the park, then
  // click on until the last page has set V2.
  for (int frame = 30; frame < 3000; frame += 30) engine.click_at(frame, 320, 240);
  ASSERT_TRUE(engine.click_choice_item(0, 1500));
  EXPECT_TRUE(engine.run_until([] { return g_banks.V[2] == 1; }, 2000));
  EXPECT_EQ(g_banks.V[1], 1) << "the park was chosen";
  bool saved = false;
  for (const auto& entry : fs::directory_iterator(game.file("save")))
    saved = saved || (entry.path().filename() != "save00.sav" && entry.path().extension() == ".sav");
  EXPECT_TRUE(saved) << "the choice is the save point";
}

}  // namespace

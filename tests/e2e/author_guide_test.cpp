// The author's guide stays true: its example game builds with emaki-make
// build and plays from the title to its ending and back, every script
// example compiles, and every command word of the compiler and every name
// of the configuration appears in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "author_guide.h"
#include "platform/sjis.h"
#include "kit/frame.h"
#include "present/sound.h"
#include "script/banks.h"
#include "script/variables.h"
#include "script/compiler/command_compiler.h"
#include "formats/config_layout.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder_scripts.h"
#include "support/game_builder.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

TEST(AuthorGuide, NamesEveryCommandWordAndConfigurationName) {
  const std::string guide = author_guide::read_guide();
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

// The guide's list of compile messages holds every message the compiler and
// emaki-make compile print: each message text written in their sources.
TEST(AuthorGuide, ListsEveryCompileMessage) {
  const std::string guide = author_guide::read_guide();
  const std::regex message(R"re((?:report_compile_(?:error|warning)|warn)\((?:[^,"()]*,\s*)?"([^"]+)")re");
  int found = 0;
  for (const char* file : {"src/script/compiler/command_compiler.cpp", "src/script/compiler/expression_compiler.cpp",
                           "src/script/compiler/line_compiler.cpp", "src/script/compiler/compile_state.cpp",
                           "src/authoring/compile_command.cpp"}) {
    std::ifstream in(fs::path(EMAKI_SOURCE_DIR) / file, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::sregex_iterator it(source.begin(), source.end(), message), end; it != end; ++it) {
      std::string text = (*it)[1];
      while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
      ++found;
      EXPECT_NE(guide.find(text), std::string::npos) << file << ": " << text;
    }
  }
  EXPECT_GE(found, 30);
}

// Every script example compiles without errors; one marked "warns" draws a
// warning and the others none.
TEST(AuthorGuide, EveryScriptExampleCompiles) {
  const std::vector<author_guide::Example> examples = author_guide::examples();
  ASSERT_GE(examples.size(), 15u);
  std::set<std::string> play_names;
  for (const author_guide::Example& example : examples) {
    SCOPED_TRACE("the example at line " + std::to_string(example.line) + " of the guide");
    const test_scripts::CompiledScript compiled = test_scripts::compile_script_text("GUIDE", example.text);
    for (const std::string& error : compiled.errors) ADD_FAILURE() << error;
    std::string warnings;
    for (const compiler::CompileError& warning : compiler::g_compile.warnings)
      warnings += platform::cp932_to_utf8(warning.message) + "\n";
    EXPECT_EQ(!warnings.empty(), example.warns) << warnings;
    if (!example.play_name.empty()) {
      EXPECT_TRUE(play_names.insert(example.play_name).second) << "two examples play " << example.play_name;
    }
  }
}

// The example's title and ending are the guide's examples, word for word.
TEST(AuthorGuide, ShowsTheExamplesTitleAndEnding) {
  const std::vector<author_guide::Example> examples = author_guide::examples();
  for (const char* script : {"stitle.S", "ending.S"}) {
    std::ifstream in(fs::path(EMAKI_SOURCE_DIR) / "docs/example/scripts" / script, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(std::any_of(examples.begin(), examples.end(),
                            [&](const author_guide::Example& example) { return example.text == text; }))
        << script;
  }
}

bool running(const char* script) { return g_strings.script_slot_names[0] == script; }

bool title_choice_open() { return running("STITLE") && g_words.GameMode == GAME_TEXT_CHOICE; }

// The example builds into a fresh folder and plays as the guide tells: the
// title starts a new game, S saves on the first page, the choice saves to
// the auto-save page, the park's effect plays, the ending marks the game
// cleared and returns to the title, whose second item loads the quick save.
TEST(AuthorGuide, ExampleGamePlaysFromTheTitleToItsEndingAndBack) {
  test_support::TempFolder game, work;
  const test_support::ProgramRun build = test_support::run_emaki_make(
      {"build", (fs::path(EMAKI_SOURCE_DIR) / "docs/example").string(), game.path(), "--work", work.path()});
  ASSERT_EQ(build.exit_code, 0) << build.all_text();
  EXPECT_EQ(build.all_text().find("warning"), std::string::npos) << build.all_text();

  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(engine.run_until(title_choice_open, 600));
  EXPECT_EQ(GameState()[1], 0) << "no game in play at the title";
  ASSERT_TRUE(engine.click_choice_item(0));  // はじめから

  ASSERT_TRUE(engine.run_until([] { return running("STORY") && g_words.TextState == 1; }, 600));
  EXPECT_EQ(GameState()[1], 1);
  engine.key_at(engine.frames_run(), kit::KEY_S);
  engine.run_frames(60);
  EXPECT_TRUE(fs::exists(game.file("save/save01.sav"))) << "S saves to the quick-save page";

  ASSERT_TRUE(author_guide::click_until(engine, [] { return g_words.GameMode == GAME_TEXT_CHOICE; }));
  EXPECT_TRUE(fs::exists(game.file("save/save11.sav"))) << "the choice saves to the auto-save page";
  ASSERT_TRUE(engine.click_choice_item(0));  // 公園へ行く
  EXPECT_TRUE(engine.run_until([] { return is_se_playing(); }, 120)) << "the park's effect";

  ASSERT_TRUE(author_guide::click_until(engine, title_choice_open)) << "the ending returns to the title";
  EXPECT_EQ(g_banks.V[1], 1) << "the park was chosen";
  EXPECT_TRUE(test_global_flag(999)) << "the game is cleared";
  EXPECT_EQ(GameState()[1], 0);

  ASSERT_TRUE(engine.click_choice_item(1));  // つづきから
  ASSERT_TRUE(engine.run_until([] { return running("STORY"); }, 120)) << "the quick save loads";
  EXPECT_EQ(GameState()[1], 1);
}

}  // namespace

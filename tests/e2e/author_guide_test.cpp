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
#include "kit/headless.h"
#include "present/sound.h"
#include "script/banks.h"
#include "script/variables.h"
#include "script/compiler/command_compiler.h"
#include "formats/config_layout.h"
#include "shell/state.h"
#include "kit/window_menu.h"
#include "screens/confirm_panel.h"
#include "script/slot.h"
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

// Builds the example into game without a warning.
void build_example(const test_support::TempFolder& game, const test_support::TempFolder& work) {
  const test_support::ProgramRun build = test_support::run_emaki_make(
      {"build", (fs::path(EMAKI_SOURCE_DIR) / "docs/example").string(), game.path(), "--work", work.path()});
  ASSERT_EQ(build.exit_code, 0) << build.all_text();
  EXPECT_EQ(build.all_text().find("warning"), std::string::npos) << build.all_text();
}

// Starts the example and its new game; true at the story's first page.
bool start_new_game(EngineDriver& engine) {
  if (engine.start_result() != EngineStart::RUNNING || !engine.run_until(title_choice_open, 600)) return false;
  EXPECT_EQ(GameState()[1], 0) << "no game in play at the title";
  if (!engine.click_choice_item(0)) return false;  // はじめから
  return engine.run_until([] { return running("STORY") && g_words.TextState == 1; }, 600);
}

// The example builds into a fresh folder and plays as the guide tells: the
// title starts a new game, S saves on the quick-save page, the choice saves
// to the auto-save page, the park's effect plays, the ending marks the game
// cleared and returns to the title, whose second item loads the quick save.
TEST(AuthorGuide, ExampleGamePlaysFromTheTitleToItsEndingAndBack) {
  test_support::TempFolder game, work;
  build_example(game, work);
  EngineDriver engine(game.path());
  ASSERT_TRUE(start_new_game(engine));
  EXPECT_EQ(GameState()[1], 1);
  engine.key_at(engine.frames_run(), kit::KEY_S);
  engine.run_frames(60);
  EXPECT_TRUE(fs::exists(game.file("save/save11.sav"))) << "S saves to the quick-save page";

  ASSERT_TRUE(author_guide::click_until(engine, [] { return g_words.GameMode == GAME_TEXT_CHOICE; }));
  EXPECT_TRUE(fs::exists(game.file("save/save21.sav"))) << "the choice saves to the auto-save page";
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

// A press and release at (x, y), then a frame with the button up.
void click(EngineDriver& engine, int x, int y, int buttons = kit::MOUSE_INPUT_LEFT) {
  engine.click_at(engine.frames_run(), x, y, buttons);
  engine.run_frames(2);
}

bool open_from_window_menu(EngineDriver& engine, const char* caption) {
  if (!kit::choose_menu_item({platform::utf8_to_cp932(caption)})) return false;
  return engine.run_until([] { return g_words.OverlayMode == OVERLAY_SAVE_LOAD && g_words.BlockingEffect == 0; }, 60);
}

// The open panel's yes and no buttons, centred at (220, 284) and (420, 284)
// where the guide puts them, stand out from the panel with a light label,
// and each lights up while the pointer is on it.
void expect_panel_buttons_in_view(EngineDriver& engine) {
  constexpr int Y = 284;
  engine.run_frames(2);
  const uint32_t panel = author_guide::pixel(engine, 320, Y);  // between the buttons
  for (const int centre : {220, 420}) {
    SCOPED_TRACE(centre == 220 ? "yes" : "no");
    const int face_x = centre - 45;  // inside the 100-pixel button, left of its label
    const uint32_t face = author_guide::pixel(engine, face_x, Y);
    EXPECT_NE(face, panel) << "the button is not the panel's own colour";
    bool label = false;
    for (int x = centre - 30; x < centre + 30; ++x)
      label = label || (author_guide::pixel(engine, x, Y) & 0xC0C0C0u) == 0xC0C0C0u;
    EXPECT_TRUE(label) << "a light label on the button";
    engine.at_frame(engine.frames_run(), [centre] { kit::inject_mouse_move(centre, Y); });
    engine.run_frames(2);
    EXPECT_NE(author_guide::pixel(engine, face_x, Y), face) << "lit while pointed at";
  }
}

// The example's save screen, opened from the window menu as the guide
// tells: the quick-save page (tab 2) refuses to save, page 1 saves into its
// first slot, and the load screen asks on a panel whose buttons show, then
// loads that slot back.
TEST(AuthorGuide, ExampleSavesFromItsSaveScreenAndLoadsBack) {
  constexpr int TAB_Y = 30, SLOT_X = 40, SLOT_Y = 90;  // inside tab k at x 20 + 70k + 20, inside slot 1
  test_support::TempFolder game, work;
  build_example(game, work);
  EngineDriver engine(game.path());
  ASSERT_TRUE(start_new_game(engine));
  const int saved_line = g_script.slots[0].current_line;

  ASSERT_TRUE(open_from_window_menu(engine, "セーブ"));
  click(engine, 20 + 70 + 20, TAB_Y);  // page 2, the quick saves
  click(engine, SLOT_X, SLOT_Y);
  EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_CANNOT_SAVE);
  EXPECT_FALSE(fs::exists(game.file("save/save11.sav")));
  click(engine, SLOT_X, SLOT_Y, kit::MOUSE_INPUT_RIGHT);  // the notice closes
  click(engine, 20 + 20, TAB_Y);                          // page 1, the player's
  click(engine, SLOT_X, SLOT_Y);
  EXPECT_TRUE(fs::exists(game.file("save/save01.sav"))) << "saved into slot 1";
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD) << "the screen stays open";
  click(engine, SLOT_X, SLOT_Y, kit::MOUSE_INPUT_RIGHT);  // closes the screen
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);

  ASSERT_TRUE(author_guide::click_until(engine, [&] { return g_script.slots[0].current_line != saved_line; }));
  ASSERT_TRUE(open_from_window_menu(engine, "ロード"));
  click(engine, SLOT_X, SLOT_Y);
  ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_LOAD);
  expect_panel_buttons_in_view(engine);
  click(engine, 420, 284, kit::MOUSE_INPUT_RIGHT);  // a right click answers no
  ASSERT_EQ(g_words.ConfirmKind, 0);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
  click(engine, SLOT_X, SLOT_Y);
  click(engine, 220, 284);  // yes, where the guide says
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_NONE && g_words.TextState == 1; }, 300));
  EXPECT_EQ(g_script.slots[0].current_line, saved_line) << "back at the saved page";
}

}  // namespace

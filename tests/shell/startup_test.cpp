/*
 * Tests the engine's start-up sequence by swapping every external step for a recording hook. Each
 * hook appends its name and arguments to g_trace. A step whose trace text equals g_failing reports
 * failure, and g_fonts supplies the installed font families. start_up runs start_up_engine from
 * inside the fixture's temporary game folder. The tests compare the trace with the expected order,
 * check what the start-up itself sets between hooks (folders, slots, atlas cells, game mode,
 * font), and check how failures, Shift, save folders, the glyph cache file and the first random
 * seed are handled.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kit/frame.h"
#include "kit/headless.h"
#include "platform/installed_fonts.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "present/definitions.h"
#include "script/slot.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/game_frame.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

// Every operation the start-up calls writes its name here.
std::vector<std::string> g_trace;
// The operation that reports failure, if any.
std::string g_failing;
// Family names that the installed_font_families hook returns, set by each case before start-up.
std::vector<std::string> g_fonts;

// Records the step; false when it is the step made to fail.
bool record_step(const std::string& step) {
  // Every call is traced, including the failing one, so a failed step is always the last entry
  // before what follows it.
  g_trace.push_back(step);
  return step != g_failing;
}

// Hooks that return a status report the outcome of record_step; kit_init turns it into 0 or -1.
// set_screen_mode always succeeds. show_notice converts its CP932 text to UTF-8, so the trace can
// be compared with UTF-8 literals.
StartupHooks recording_hooks() {
  return StartupHooks{
      .kit_init = [] { return record_step("kit_init") ? 0 : -1; },
      .query_refresh_rate = [] { record_step("query_refresh_rate"); },
      .load_save = [](int slot) { return record_step("load_save " + std::to_string(slot)); },
      .set_screen_mode =
          [](int mode) {
            record_step("set_screen_mode " + std::to_string(mode));
            return true;
          },
      .init_sound = [] { record_step("init_sound"); },
      .mount_archives = [] { return record_step("mount_archives"); },
      .show_notice = [](const std::string& text) { record_step("show_notice " + platform::cp932_to_utf8(text)); },
      .load_system_messages = [] { record_step("load_system_messages"); },
      .load_script = [](const std::string& name,
                        int slot) { return record_step("load_script " + name + " " + std::to_string(slot)); },
      .load_optional_script =
          [](const std::string& name, int slot) {
            return record_step("load_optional_script " + name + " " + std::to_string(slot));
          },
      .load_window_graphics = [] { record_step("load_window_graphics"); },
      .installed_font_families =
          [] {
            record_step("installed_font_families");
            return g_fonts;
          },
      .build_font_atlas = [] { record_step("build_font_atlas"); },
      .load_gallery_unlock_list = [] { record_step("load_gallery_unlock_list"); },
      .load_picture_cached_flush = [] { record_step("load_picture_cached_flush"); },
      .restore_graphics = [](int full) { record_step("restore_graphics " + std::to_string(full)); },
      .reset_game_variables = [] { record_step("reset_game_variables"); },
      .build_small_font_atlas = [] { record_step("build_small_font_atlas"); },
      .init_title_module = [] { record_step("init_title_module"); },
      .expand_sprite_set = [](const std::vector<std::string>&,
                              int kind) { record_step("expand_sprite_set " + std::to_string(kind)); },
  };
}

class StartupTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call SetUp again for each case, so every case starts from reset
  // state, fresh hooks, no failing step, no fonts and a text font size of 16.
  void SetUp() override {
    reset_engine_state();
    kit::set_headless(true);
    kit::reset_frame_state();
    g_trace.clear();
    g_failing.clear();
    g_fonts.clear();
    g_startup_hooks = recording_hooks();
    g_config.text_font_size = 16;
  }
  void TearDown() override {
    kit::reset_frame_state();
    reset_engine_state();
  }

  // InFolder puts the temporary game folder around the call, and GameFolder then comes out as that
  // folder's canonical path.
  void start_up() {
    test_support::InFolder inside(game_.path());
    start_up_engine();
  }

  test_support::TempFolder game_;
  test_support::PrivateTextStore store_;
};

// No set_screen_mode step appears, because with ScreenMode left at its reset value the switch is
// not called. With ScreenMode 1 it comes right after load_save 0.
const std::vector<std::string> kFullOrder = {
    "kit_init",
    "query_refresh_rate",
    "load_save 0",
    "init_sound",
    "mount_archives",
    "load_system_messages",
    "load_script _start 0",
    "load_window_graphics",
    "installed_font_families",
    "build_font_atlas",
    "load_gallery_unlock_list",
    "load_picture_cached_flush",
    "restore_graphics 0",
    "reset_game_variables",
    "build_small_font_atlas",
    "init_title_module",
    "load_optional_script _sprset 1",
    "expand_sprite_set 0",
    "load_optional_script _bgset 1",
    "expand_sprite_set 1",
};

TEST_F(StartupTest, StepsRunInOrder) {
  start_up();
  EXPECT_EQ(g_trace, kFullOrder);
  EXPECT_EQ(g_words.QuitFlag, 0);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_strings.GameFolder, std::filesystem::canonical(game_.path()).string());
  EXPECT_EQ(g_strings.SaveFolder, g_strings.GameFolder + "/save");
  EXPECT_TRUE(std::filesystem::is_directory(game_.file("save")));
  EXPECT_FALSE(g_strings.TempFolder.empty());
  // Slot 3 has full code capacity, so the start-up allocated the script slots itself.
  EXPECT_EQ(g_script.slots[3].code.size(), static_cast<size_t>(SCRIPT_CODE_CAPACITY));
}

TEST_F(StartupTest, FailuresThatEndTheStartRunNoFrame) {
  const std::string notice = "show_notice 起動に必要なファイルがみつかりません。";
  struct Case {
    const char* failing;
    std::vector<std::string> trace_tail;
  };
  const Case cases[] = {
      {"kit_init", {"kit_init"}},
      {"mount_archives", {"mount_archives", notice}},
      {"load_script _start 0", {"load_script _start 0", notice}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    SetUp();
    g_failing = c.failing;
    start_up();
    EXPECT_EQ(g_words.QuitFlag, 1);
    ASSERT_GE(g_trace.size(), c.trace_tail.size());
    EXPECT_EQ(std::vector<std::string>(g_trace.end() - c.trace_tail.size(), g_trace.end()), c.trace_tail);
    // The frame loop then runs no pass.
    static int frames_composed;
    frames_composed = 0;
    g_frame_hooks.compose_frame = [] { ++frames_composed; };
    run_frame_loop();
    EXPECT_EQ(frames_composed, 0);
    // With QuitFlag set, run_frame_loop composes no frame and does not advance the counter.
    EXPECT_EQ(g_system.frame_counter, 0);
  }
}

// The start-up's own steps, seen from the operations around them.
TEST_F(StartupTest, OwnStepsFallBetweenTheOperations) {
  // Each hook records what the start-up had already set when the hook ran, which places the
  // start-up's own steps between the hooks.
  static std::vector<std::string> seen;
  seen.clear();
  g_startup_hooks.kit_init = [] {
    seen.push_back(g_strings.GameFolder.empty() ? "no folders" : "folders");
    return 0;
  };
  g_startup_hooks.load_save = [](int) {
    seen.push_back(g_strings.SaveFolder.empty() ? "no folders" : "folders");
    // load_save returns false here, and the start-up goes on.
    return false;
  };
  g_startup_hooks.init_sound = [] { seen.push_back(g_strings.TempFolder.empty() ? "no temp" : "temp"); };
  g_startup_hooks.load_system_messages = [] {
    seen.push_back(g_script.slots[3].code.size() == SCRIPT_CODE_CAPACITY ? "slots" : "no slots");
  };
  g_startup_hooks.build_font_atlas = [] { seen.push_back(g_startup.atlas.cell_width > 0 ? "cells" : "no cells"); };
  g_startup_hooks.restore_graphics = [](int) { seen.push_back("mode " + std::to_string(g_words.GameMode)); };
  g_startup_hooks.reset_game_variables = [] { seen.push_back("mode " + std::to_string(g_words.GameMode)); };
  start_up();
  // The folders are set between kit_init and load_save, the temp folder before init_sound, and the
  // slots before the system messages. Cell sizes exist before the atlas is built. The game mode is
  // 0 during restore_graphics and 1 by reset_game_variables.
  EXPECT_EQ(seen, (std::vector<std::string>{"no folders", "folders", "temp", "slots", "cells", "mode 0", "mode 1"}));
}

// The whole engine on a game folder with its configuration but no archives,
// or with archives that hold no "_start": the notice waits for no key in
// headless mode and no frame runs.
TEST(StartupInEngine, GameWithoutArchivesOrFirstScriptEndsBeforeAnyFrame) {
  for (const bool with_archives : {false, true}) {
    // The label is picked by the loop value: with archives present the failure is the missing
    // "_start".
    SCOPED_TRACE(with_archives ? "no _start" : "no archives");
    test_support::TempFolder game;
    test_support::PrivateTextStore store;
    ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
    if (with_archives) test_support::pack_required_archives(game.path());
    EngineDriver driver(game.path());
    EXPECT_EQ(driver.start_result(), EngineStart::START_FAILED);
    EXPECT_EQ(g_words.QuitFlag, 1);
    // The width and title from the configuration are already set, so the configuration is read
    // before the failing step.
    EXPECT_EQ(g_system.game_width, 640);
    EXPECT_EQ(g_strings.window_title, "Emaki minimal");
    EXPECT_EQ(driver.run_frames(3), 0);
    EXPECT_EQ(g_system.frame_counter, 0);
  }
}

TEST_F(StartupTest, MissingDefinitionScriptsLeaveTheirListEmpty) {
  // _sprset reports failure, so its expand_sprite_set 0 step is skipped while _bgset still loads
  // and expands.
  g_failing = "load_optional_script _sprset 1";
  g_definitions.character_lines = {"#OLD"};
  start_up();
  EXPECT_EQ(g_words.QuitFlag, 0);
  EXPECT_EQ(std::vector<std::string>(g_trace.end() - 3, g_trace.end()),
            (std::vector<std::string>{"load_optional_script _sprset 1", "load_optional_script _bgset 1",
                                      "expand_sprite_set 1"}));
  // The stale line set before start-up is cleared even though its script never loaded.
  EXPECT_TRUE(g_definitions.character_lines.empty());
}

TEST_F(StartupTest, ShiftHeldOpensAWindowWithoutChangingTheStoredMode) {
  // The stored screen mode says 1, and it must still say 1 after the Shift start-ups.
  platform::write_store_integer("Software\\Key", "Section", "CFG_SCR", 1);
  g_words.ScreenMode = 1;
  for (int key : {kit::KEY_LSHIFT, kit::KEY_RSHIFT}) {
    SCOPED_TRACE(key);
    g_trace.clear();
    g_words.ScreenMode = 1;
    kit::inject_key(key, true);
    start_up();
    // Releasing the key does not clear a press the kit has latched, hence the reset_frame_state
    // before the run without Shift.
    kit::inject_key(key, false);
    EXPECT_EQ(g_words.ScreenMode, 0);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "set_screen_mode 1"), 0);
    EXPECT_EQ(platform::read_store_integer("Software\\Key", "Section", "CFG_SCR", -1), 1);
  }
  // Without Shift the kit starts in a window and the switch enters the mode.
  kit::reset_frame_state();  // forget the latched presses
  g_trace.clear();
  g_words.ScreenMode = 1;
  start_up();
  // Positions 2 and 3 follow kit_init and query_refresh_rate.
  EXPECT_EQ(std::vector<std::string>(g_trace.begin() + 2, g_trace.begin() + 4),
            (std::vector<std::string>{"load_save 0", "set_screen_mode 1"}));
}

TEST_F(StartupTest, SaveFolderInAnotherCaseIsTheSaveFolder) {
  // An existing "Save" folder in another case is used, and no "save" is made beside it.
  std::filesystem::create_directory(game_.file("Save"));
  start_up();
  EXPECT_EQ(g_strings.SaveFolder, g_strings.GameFolder + "/Save");
  EXPECT_FALSE(std::filesystem::exists(game_.file("save")));
}

TEST_F(StartupTest, SaveFolderThatCannotBeMadeIsNoReasonToStop) {
  // A plain file named "save" keeps the folder from being made, yet the start-up goes on to play.
  std::ofstream(game_.file("save")) << "a file where the folder should be";
  start_up();
  EXPECT_EQ(g_words.QuitFlag, 0);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
}

// Fonts names are compared in CP932, the form the start-up stores them in.
std::string cp932(const char* utf8) { return platform::utf8_to_cp932(utf8); }

TEST_F(StartupTest, TextFont) {
  struct Case {
    const char* what;
    int font_kind;
    int prefer_meiryo;
    std::vector<std::string> installed;
    const char* stored_font;  // FONT_NAME as loaded, UTF-8
    const char* font;         // font_name after start-up, UTF-8
    int size;                 // text_font_size after start-up (16 before)
  };
  // Cell width is size + 12, cell height size + 20, and stride is width × height × 2. For 16 that
  // is 28 × 36 × 2 = 2016, and for Meiryo's 17 it is 29 × 37 × 2 = 2146. Kind 2 has no default
  // font. A stored name wins over the default and over installed fonts.
  const Case cases[] = {
      {"Mincho by default", 0, 0, {}, "", "ＭＳ 明朝", 16},
      {"Gothic by default", 1, 0, {}, "", "ＭＳ ゴシック", 16},
      {"no default font", 2, 0, {"メイリオ"}, "", "", 16},
      {"Meiryo where installed, one pixel larger", 1, 1, {"IPAゴシック", "メイリオ"}, "", "メイリオ", 17},
      {"no Meiryo installed", 1, 1, {"IPAゴシック"}, "", "ＭＳ ゴシック", 16},
      {"a stored font is used even when not installed", 0, 1, {"メイリオ"}, "Not Installed", "Not Installed", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_config.font_kind = c.font_kind;
    g_config.prefer_meiryo = c.prefer_meiryo;
    g_fonts = c.installed;
    g_strings.font_name = cp932(c.stored_font);
    start_up();
    EXPECT_EQ(g_strings.font_name, cp932(c.font));
    EXPECT_EQ(g_config.text_font_size, c.size);
    // These sizes are set by the start-up itself, since the build_font_atlas hook here only
    // records its call.
    EXPECT_EQ(g_startup.atlas.cell_width, c.size + 12);
    EXPECT_EQ(g_startup.atlas.cell_height, c.size + 20);
    EXPECT_EQ(g_startup.atlas.stride, (c.size + 12) * (c.size + 20) * 2);
  }
}

TEST_F(StartupTest, InstalledFontsKeepNamesForJapaneseText) {
  const std::vector<std::string> kept =
      platform::japanese_font_names({"@IPAゴシック", "DejaVu Sans", "IPAゴシック", "나눔고딕", "メイリオ", "Ａ"});
  EXPECT_EQ(kept, (std::vector<std::string>{cp932("IPAゴシック"), cp932("メイリオ"), cp932("Ａ")}));
}

TEST_F(StartupTest, InstalledFontsComeFromTheSystem) {
  const std::vector<std::string> families = platform::installed_font_families();
  // The test needs a system font with a known Japanese name, so it is skipped where that font is
  // missing.
  if (std::find(families.begin(), families.end(), "IPAGothic") == families.end())
    GTEST_SKIP() << "IPAGothic is not installed";
  const std::vector<std::string> kept = platform::japanese_font_names(families);
  EXPECT_NE(std::find(kept.begin(), kept.end(), cp932("IPAゴシック")), kept.end());
  // The kept list names the family in Japanese, not under its English name.
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "IPAGothic"), kept.end());
}

// A cache written for cell size w x h and a font name, with every cell.
void write_glyph_cache(const std::string& path, int width, int height, const std::string& name, size_t cell_bytes) {
  // GLYPH_CACHE_HEADER_SIZE must leave room for the two size bytes and the name. The cells are all
  // zero except a 0x5A marker in the first byte.
  std::vector<char> bytes(GLYPH_CACHE_HEADER_SIZE + cell_bytes, 0);
  bytes[0] = static_cast<char>(width);
  bytes[1] = static_cast<char>(height);
  std::copy(name.begin(), name.end(), bytes.begin() + 2);
  if (cell_bytes > 0) bytes[GLYPH_CACHE_HEADER_SIZE] = 0x5A;
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

TEST_F(StartupTest, GlyphCacheIsReadOnlyWhenItFits) {
  const std::string gothic = cp932("ＭＳ ゴシック");
  // 2016 bytes per cell, for the size-16 Gothic default, times GLYPH_ATLAS_CELLS.
  const size_t full = static_cast<size_t>((16 + 12) * (16 + 20) * 2) * GLYPH_ATLAS_CELLS;
  struct Case {
    const char* what;
    int width;
    int height;
    std::string name;
    size_t cell_bytes;
    bool read;
  };
  // A cache is read only when its width, height, font name and cell length all match the font
  // chosen at start-up. Any mismatch, even one byte too few cells, rebuilds the atlas.
  const Case cases[] = {
      {"fits", 28, 36, gothic, full, true},
      {"another size", 30, 36, gothic, full, false},
      {"another font", 28, 36, cp932("ＭＳ 明朝"), full, false},
      {"cells cut short", 28, 36, gothic, full - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_config.font_kind = 1;
    write_glyph_cache(game_.file(GLYPH_CACHE_FILE), c.width, c.height, c.name, c.cell_bytes);
    start_up();
    const bool built = std::count(g_trace.begin(), g_trace.end(), "build_font_atlas") == 1;
    EXPECT_EQ(built, !c.read);
    // A rebuild leaves cells empty, because the recording hook builds nothing. A read holds
    // exactly the file's cell bytes.
    EXPECT_EQ(g_startup.atlas.cells.size(), c.read ? full : 0);
    if (c.read) {
      // The marker shows the cells came from the file.
      EXPECT_EQ(g_startup.atlas.cells[0], 0x5A);
    }
  }
}

TEST_F(StartupTest, FirstSeedDependsOnTheDayOfTheMonthAndTheTime) {
  // The seed is day × 86400 plus the seconds of the day: day 1 at midnight gives 86400, and day 31
  // at 23:59:59 gives 31 × 86400 + 86399.
  EXPECT_EQ(date_time_seed(1, 0, 0, 0), 86400u);
  EXPECT_EQ(date_time_seed(31, 23, 59, 59), 31u * 86400 + 86399);
}

}  // namespace

// A game the player cannot write (installed system-wide): its saves and its
// glyph cache go to $XDG_DATA_HOME/emaki/KEY/, and they last from one run to
// the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/frame.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/slot.h"
#include "shell/save_folder.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/program_runner.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayerDataFolderName, TheRegistryKeyInUtf8MadeSafe) {
  const struct {
    std::string key;
    std::string folder;
  } cases[] = {{"EmakiDemo", "EmakiDemo"},
               {platform::utf8_to_cp932("絵巻"), "絵巻"},
               {"a/b", "a_b"},
               {std::string("a\0b", 3), "a_b"},
               {".", "_"},
               {"..", "_"},
               {"", "_"},
               {"...", "..."},
               {"Software\\Maker", "Software\\Maker"}};
  for (const auto& c : cases) EXPECT_EQ(player_data_folder_name(c.key), c.folder) << c.key;
}

// Takes the write permissions of a folder and everything in it away, or
// gives the owner's back.
void set_writable(const std::string& folder, bool writable) {
  const fs::perms write = writable ? fs::perms::owner_write : fs::perms::owner_write | fs::perms::group_write |
                                                                   fs::perms::others_write;
  const fs::perm_options how = writable ? fs::perm_options::add : fs::perm_options::remove;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) fs::permissions(entry.path(), write, how);
  fs::permissions(folder, write, how);
}

// In the engine: a "save" that is a file, not a folder, cannot become the
// save folder, so the player's files move. A quick save made in the story
// is loaded again by the next run, whose start reads the glyph cache the
// first run wrote instead of rendering the font again.
TEST(ReadOnlyGame, SavesAndTheGlyphCacheMoveToTheDataFolderAndLast) {
  const test_support::DemoGameCopy game;
  test_support::TempFolder data;
  std::ofstream(game.file("save")) << "not a folder";
  test_support::ScopedEnv data_home("XDG_DATA_HOME", data.path());
  const std::string player_folder = data.path() + "/emaki/EmakiDemo";
  int32_t saved_pc = 0;
  {
    EngineDriver engine(game.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    EXPECT_EQ(g_strings.SaveFolder, player_folder);
    EXPECT_TRUE(fs::exists(player_folder + "/_FONTSET.KRU"));
    EXPECT_FALSE(fs::exists(game.file("_FONTSET.KRU")));
    ASSERT_TRUE(reach_demo_title(engine));
    ASSERT_TRUE(engine.click_choice_item(0));  // はじめから
    ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }, 60));
    engine.key_at(engine.frames_run(), kit::KEY_RETURN);
    ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; }, 10));
    ASSERT_TRUE(quick_save());
    saved_pc = GameState()[802];
    engine.end();
  }
  EXPECT_TRUE(fs::exists(player_folder + "/save81.sav"));
  EXPECT_TRUE(fs::exists(player_folder + "/save00.sav"));
  static int atlas_builds;
  atlas_builds = 0;
  EngineDriver again(game.path(), [] { g_startup_hooks.build_font_atlas = [] { ++atlas_builds; }; });
  ASSERT_EQ(again.start_result(), EngineStart::RUNNING);
  EXPECT_EQ(atlas_builds, 0) << "the cache in the data folder is read";
  again.run_frames(2);
  quick_load();
  EXPECT_EQ(g_strings.script_slot_names[0], "STORY");
  EXPECT_EQ(g_script.slots[0].pc, saved_pc);
}

// The program on a copy of the demo that cannot be written (permissions,
// or for root a read-only mount): the saves shipped in its save folder are
// copied to the data folder at the first start, the system data and the
// glyph cache are written there, and the second start reads the cache.
TEST(ReadOnlyGame, TheProgramOnAReadOnlyCopyKeepsItsFilesInTheDataFolder) {
  const test_support::DemoGameCopy copy;
  test_support::TempFolder base;
  const std::string& game = copy.path();
  const std::string data = base.file("data");
  fs::create_directories(game + "/save");
  std::ofstream(game + "/save/save05.sav") << "a shipped save";
  const std::vector<std::string> emaki = {EMAKI_ENGINE_PATH, "--headless", "--frames", "20", game};
  std::vector<std::string> command;
  if (geteuid() == 0) {
    // Root writes whatever the permissions say: the copy is mounted
    // read-only in a mount namespace of the run's own.
    command = {"/usr/bin/unshare", "-m", "--propagation", "private", "sh", "-c",
               "mount --bind -o ro \"$1\" \"$1\" || exit 77; shift; exec \"$@\"", "sh", game};
  } else {
    set_writable(game, false);
  }
  command.insert(command.end(), emaki.begin(), emaki.end());
  const test_support::EnvironmentChanges environment{
      .set = {"EMAKI_HEADLESS=1", "XDG_DATA_HOME=" + data, "XDG_RUNTIME_DIR=" + base.path(),
              "XDG_CONFIG_HOME=" + base.path()}};
  const test_support::ProgramRun first = test_support::run_program(command, environment);
  if (first.exit_code == 77) GTEST_SKIP() << "no read-only mount for root here: " << first.all_text();
  ASSERT_EQ(first.exit_code, 0) << first.all_text();
  EXPECT_EQ(first.all_text().find("write"), std::string::npos) << first.all_text();
  const std::string player_folder = data + "/emaki/EmakiDemo";
  std::ifstream shipped(player_folder + "/save05.sav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), {}), "a shipped save");
  EXPECT_TRUE(fs::exists(player_folder + "/save00.sav"));
  ASSERT_TRUE(fs::exists(player_folder + "/_FONTSET.KRU"));
  EXPECT_FALSE(fs::exists(game + "/_FONTSET.KRU"));
  const fs::file_time_type cache_written = fs::last_write_time(player_folder + "/_FONTSET.KRU");

  const test_support::ProgramRun second = test_support::run_program(command, environment);
  ASSERT_EQ(second.exit_code, 0) << second.all_text();
  EXPECT_EQ(fs::last_write_time(player_folder + "/_FONTSET.KRU"), cache_written) << "the cache is read, not rebuilt";
  if (geteuid() != 0) set_writable(game, true);  // for the folder's removal
}

}  // namespace

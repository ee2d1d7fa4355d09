// The three menus (the menu bar of the covering modes, the right-click
// menu and the window menu) against the save lock (S0) and the play state
// (S1) that a script changes while a menu is open or after it was built: an
// item acts only when its rule allows it at the moment it is chosen, an item
// the change allowed can be chosen where the pointer rests, and the menus'
// greying follows the change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/saves.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// The menu opens (or stands built) during the wait; the change comes after
// it, and V7 says it has run.
std::string start_script(const std::string& before, const std::string& change) {
  return "!S1=1\n" + before + "\n@SLEEP 500\n" + change + "\n!V7=1\n:WAIT\n@SLEEP 30000\n@GO WAIT\n";
}

enum class Menu { bar, popup, window };

struct Outcome {
  int overlay = OVERLAY_NONE;
  int panel = 0;
};

struct MenuRow {
  const char* name;
  Menu menu;
  const char* before;
  const char* change;
  const char* item;  // the caption path, '/' between levels
  Outcome expected;
  bool rebuilt = false;  // the window menu is built again (W twice) after the change
};

constexpr Outcome NOTHING{};
constexpr Outcome SAVE_SCREEN{OVERLAY_SAVE_LOAD, 0};
constexpr Outcome SAVED_NOTICE{OVERLAY_NONE, CONFIRM_KIND_SAVED_NOTICE};

const MenuRow ROWS[] = {
    {"bar load, locked while open", Menu::bar, "", "@SAVECTRL 2", "ロード", NOTHING},
    {"bar load, unlocked while open", Menu::bar, "@SAVECTRL 2", "@SAVECTRL 0", "ロード", SAVE_SCREEN},
    {"bar save, play ended while open", Menu::bar, "", "!S1=0", "セーブ", NOTHING},
    {"bar settings, locked while open", Menu::bar, "", "!S0=3", "設定", NOTHING},
    {"popup quick save, locked while open", Menu::popup, "", "@SAVECTRL 1", "Ｑセーブ", NOTHING},
    {"popup quick save, unlocked while open", Menu::popup, "@SAVECTRL 1", "@SAVECTRL 0", "Ｑセーブ", SAVED_NOTICE},
    {"window load, locked by a script word", Menu::window, "", "!S0=2", "ロード", NOTHING},
    {"window load, unlocked by a script word", Menu::window, "@SAVECTRL 2", "!S0=0", "ロード", SAVE_SCREEN},
    {"window load, no game in play", Menu::window, "", "!S1=0", "ロード", NOTHING},
    {"window quit, locked by a script word", Menu::window, "", "!S0=3", "終了/ゲーム終了", NOTHING},
    {"window load, locked, menu rebuilt", Menu::window, "", "@SAVECTRL 2", "ロード", NOTHING, true},
};

std::vector<std::string> caption_path(const char* utf8) {
  std::vector<std::string> path;
  std::string rest = utf8;
  for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1))
    path.push_back(platform::utf8_to_cp932(rest.substr(0, slash)));
  path.push_back(platform::utf8_to_cp932(rest));
  return path;
}

// The popup's row of a caption, from 1.
int popup_row(const std::string& cp932_caption) {
  const char* const popup[] = {"窓消", "スキップ", "オート", "ログ", "Ｑセーブ", "Ｑロード"};
  for (int row = 0; row < SYSTEM_MENU_ITEMS; ++row)
    if (platform::utf8_to_cp932(popup[row]) == cp932_caption) return row + 1;
  return 0;
}

class MenuRules : public ::testing::Test {
 protected:
  void build(const MenuRow& row) {
    ASSERT_TRUE(test_support::write_game_config(
        game_.path(), test_support::read_fixture("minimal-game.cfg") + test_support::read_fixture("save-pages.cfg")));
    test_support::pack_archive(game_.path(), "kr_scr.kru", authoring::PackKind::Script,
                               {test_support::script_entry("_start", start_script(row.before, row.change))});
    test_support::pack_archive(game_.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
  }

  // Opens the bar or the popup and rests the pointer on the item.
  static void point_at_item(EngineDriver& engine, const MenuRow& row, const std::string& item) {
    if (row.menu == Menu::bar) {
      engine.key_at(engine.frames_run(), kit::KEY_W);
      engine.run_frames(2);
      ASSERT_EQ(g_words.ScreenMode, 2);
      const int x = menu_bar_item_middle_x(menu_bar_item_named(item));
      kit::inject_mouse_move(x, 4);  // the top edge opens the bar
      engine.run_frames(1);
      ASSERT_EQ(g_system_menu.kind, MENU_BAR);
      kit::inject_mouse_move(x + 1, menu_bar_middle_y());
    } else {
      SettingsBlock()[RIGHT_BUTTON_ACTION] = RIGHT_BUTTON_POPUP;
      kit::inject_mouse_move(300, 300);
      engine.run_frames(1);
      kit::inject_click(kit::MOUSE_INPUT_RIGHT);
      engine.run_frames(1);
      ASSERT_EQ(g_system_menu.kind, MENU_POPUP);
      kit::inject_mouse_move(g_system_menu.x + 40, g_system_menu.y + 20 * (popup_row(item) - 1) + 10);
    }
    engine.run_frames(1);
  }

  TempFolder game_;
};

TEST_F(MenuRules, AnItemChosenChecksItsRuleThen) {
  for (const MenuRow& row : ROWS) {
    SCOPED_TRACE(row.name);
    build(row);
    if (HasFatalFailure()) return;
    EngineDriver engine(game_.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    const std::vector<std::string> path = caption_path(row.item);
    engine.run_frames(2);
    if (row.menu != Menu::window) {
      ASSERT_NO_FATAL_FAILURE(point_at_item(engine, row, path.back()));
    }
    ASSERT_EQ(g_banks.V[7], 0) << "the change came before the menu";
    ASSERT_TRUE(engine.run_until([] { return g_banks.V[7] == 1; }, 120));
    if (row.rebuilt) {
      for (int press = 0; press < 2; ++press) {
        engine.key_at(engine.frames_run(), kit::KEY_W);
        engine.run_frames(2);
      }
      ASSERT_EQ(g_words.ScreenMode, 0);
    }
    // Chosen at once, in the frame after the change: the rule is checked
    // when the item is chosen, whatever the greying showed a moment before.
    // The window menu refuses a click on an item it still shows greyed: an
    // item the change allowed is clicked once it lit up, a frame later.
    if (row.menu == Menu::window) {
      if (row.expected.overlay != OVERLAY_NONE) engine.run_frames(1);
      kit::choose_menu_item(path);
    } else {
      kit::inject_click(kit::MOUSE_INPUT_LEFT);  // where the pointer rests
    }
    engine.run_frames(3);
    EXPECT_EQ(g_words.OverlayMode, row.expected.overlay);
    EXPECT_EQ(g_words.ConfirmKind, row.expected.panel);
    const bool saved = fs::exists(slot_file_path(first_slot_of_page(1)));  // the engine runs in its folder
    EXPECT_EQ(saved, row.expected.panel == CONFIRM_KIND_SAVED_NOTICE);
    engine.end();
    fs::remove_all(game_.file("save"));
  }
}

// The greying follows S0 and S1 as they change: the window menu's items,
// and the open bar's captions drawn in grey or black.
TEST_F(MenuRules, TheGreyingFollowsTheSaveLockAndThePlayState) {
  build({"", Menu::bar, "", "!S0=2", "ロード", NOTHING});
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  const std::string load = platform::utf8_to_cp932("ロード");
  const std::string save = platform::utf8_to_cp932("セーブ");
  engine.run_frames(2);
  EXPECT_TRUE(kit::menu_item_enabled(load));
  ASSERT_TRUE(engine.run_until([] { return g_banks.V[7] == 1; }, 120));
  engine.run_frames(1);
  EXPECT_FALSE(kit::menu_item_enabled(load)) << "S0 = 2";
  GameState()[SAVE_LOCK] = SAVE_LOCK_NONE;
  GameState()[PLAY_STATE] = PLAY_NONE;  // what a return to the title leaves
  engine.run_frames(1);
  EXPECT_FALSE(kit::menu_item_enabled(load)) << "no game in play";
  EXPECT_FALSE(kit::menu_item_enabled(save)) << "no game in play";
  GameState()[PLAY_STATE] = PLAY_GAME;
  engine.run_frames(1);
  EXPECT_TRUE(kit::menu_item_enabled(load));
  EXPECT_TRUE(kit::menu_item_enabled(save));

  engine.key_at(engine.frames_run(), kit::KEY_W);
  engine.run_frames(2);
  ASSERT_EQ(g_words.ScreenMode, 2);
  kit::inject_mouse_move(menu_bar_item_middle_x(1), 4);
  engine.run_frames(1);
  ASSERT_EQ(g_system_menu.kind, MENU_BAR);
  const int graph = g_system_menu.graph;
  GameState()[SAVE_LOCK] = SAVE_LOCK_NO_SAVING_OR_LOADING;
  engine.run_frames(1);
  EXPECT_EQ(g_system_menu.enabled[2], 0) << "セーブ";
  EXPECT_EQ(g_system_menu.enabled[3], 0) << "ロード";
  EXPECT_NE(g_system_menu.graph, graph) << "the bar drawn again";
}

}  // namespace

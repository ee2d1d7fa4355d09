// The system menus: which items the popup, the menu bar and the window menu
// offer in which state, the popup's and the bar's layout, and the kit's strip.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "kit/frame.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "shell/config.h"
#include "shell/input_routing.h"
#include "shell/state.h"
#include "support/headless_kit_test.h"

namespace {

// Menu item names are compared as CP932, so UTF-8 literals go through this before every lookup.
std::string sjis(const char* utf8) { return platform::utf8_to_cp932(utf8); }

class SystemMenusTest : public test_support::HeadlessKitTest {
 protected:
  // Each test starts at 800x600 with S1 at 1 and S809 at 1 and quick save page 9, and every menu
  // action is recorded in log.
  void SetUp() override {
    HeadlessKitTest::SetUp();
    g_system.game_width = 800;
    g_system.game_height = 600;
    g_config.quick_save_page = 9;
    GameState()[1] = 1;
    GameState()[809] = 1;
    set_operation_log(&log);
  }
  void TearDown() override {
    // Detaches log before the base teardown, since log is a member that goes away with the
    // fixture.
    set_operation_log(nullptr);
    HeadlessKitTest::TearDown();
  }
  bool called(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

  std::vector<std::string> log;
};

int image_height(int image) {
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  return height;
}

// Enabled items as a string of 0 and 1: the popup's six, the bar's six,
// then the window menu's セーブ, ロード, 設定, 終了 and タイトルへ戻る.
std::string offered() {
  // Twelve flags from g_system_menu.enabled, six per menu, read by opening and closing each menu
  // in turn. Then come a space and the five window-menu flags, 18 characters in all.
  std::string flags;
  open_system_menu(MENU_POPUP);
  for (int on : g_system_menu.enabled) flags += on ? '1' : '0';
  close_system_menu();
  open_system_menu(MENU_BAR);
  for (int on : g_system_menu.enabled) flags += on ? '1' : '0';
  close_system_menu();
  flags += ' ';
  for (const char* item : {"セーブ", "ロード", "設定", "終了", "タイトルへ戻る"})
    flags += kit::menu_item_enabled(sjis(item)) ? '1' : '0';
  return flags;
}

// Each field drives one input: lock goes to S0, play to S1, read to S809, skip_mode to setting 65,
// request to update_window_menu_enable, overlay to OverlayMode and panel to ConfirmKind.
struct EnableCase {
  const char* name;
  int lock;
  int play;
  int read;
  int skip_mode;
  int request;
  int overlay;
  int panel;
  const char* expected;
};

TEST_F(SystemMenusTest, WhatEachMenuOffers) {
  // An unread line greys popup item 2 unless skip mode is 2. S0 from 1 to 3 greys more popup, bar
  // and window items at each step. A recollection greys like S0 1, and ロード as well. Requests 1 and
  // 2 grey that many leading window items, and 3 greys all five. An open screen or panel greys the
  // window menu only.
  const EnableCase cases[] = {
      {"all open", 0, 1, 1, 0, 0, 0, 0, "111111111111 11111"},
      {"unread line", 0, 1, 0, 0, 0, 0, 0, "101111111111 11111"},
      {"unread, skip all", 0, 1, 0, 2, 0, 0, 0, "111111111111 11111"},
      {"no saving", 1, 1, 1, 0, 0, 0, 0, "111101110111 01111"},
      {"no loading", 2, 1, 1, 0, 0, 0, 0, "111100110011 00111"},
      {"no menus", 3, 1, 1, 0, 0, 0, 0, "111100110001 00000"},
      {"recollection", 0, 2, 1, 0, 0, 0, 0, "111101110111 00111"},
      {"request 1", 0, 1, 1, 0, 1, 0, 0, "111111111111 01111"},
      {"request 2", 0, 1, 1, 0, 2, 0, 0, "111111111111 00111"},
      {"request 3", 0, 1, 1, 0, 3, 0, 0, "111111111111 00000"},
      {"screen open", 0, 1, 1, 0, 0, OVERLAY_SAVE_LOAD, 0, "111111111111 00000"},
      {"panel open", 0, 1, 1, 0, 0, 0, CONFIRM_KIND_QUIT, "111111111111 00000"},
  };
  for (const EnableCase& c : cases) {
    GameState()[0] = c.lock;
    GameState()[1] = c.play;
    GameState()[809] = c.read;
    SettingsBlock()[65] = c.skip_mode;
    // The menu is built before the overlay and the panel are set, so only
    // update_window_menu_enable sees them. Both are cleared after each case.
    build_window_menu(1);
    g_words.OverlayMode = c.overlay;
    g_words.ConfirmKind = c.panel;
    update_window_menu_enable(c.request);
    EXPECT_EQ(offered(), c.expected) << c.name;
    g_words.OverlayMode = 0;
    g_words.ConfirmKind = 0;
  }
}

// The window menu's セーブ, ロード, 設定, 終了 and タイトルへ戻る, enabled as 1.
std::string window_menu_offered() { return offered().substr(13); }

// What stands in front greys the items, whether the menu is updated or
// built anew behind it (a screen-mode switch from the configuration screen).
TEST_F(SystemMenusTest, ItemsBehindAScreenOrTheCreditRollStayGreyed) {
  struct FrontCase {
    const char* name;
    int game_mode;
    int overlay;
    const char* expected;
  };
  // Each case is checked twice, once after update_window_menu_enable and once after a fresh
  // build_window_menu, and both must grey the same items. The credit roll leaves only 終了 and
  // タイトルへ戻る; the hidden window also leaves 設定.
  const FrontCase cases[] = {
      {"story", GAME_PLAY, OVERLAY_NONE, "11111"},
      {"configuration", GAME_PLAY, OVERLAY_CONFIG, "00000"},
      {"dictionary", GAME_PLAY, OVERLAY_DICTIONARY, "00000"},
      {"credit roll", GAME_CREDIT_ROLL, OVERLAY_NONE, "00011"},
      // The configuration screen shows the hidden window as it opens.
      {"hidden window", GAME_PLAY, OVERLAY_WINDOW_HIDDEN, "00111"},
      {"panic picture", GAME_PLAY, OVERLAY_PANIC, "00000"},
  };
  build_window_menu(1);
  for (const FrontCase& c : cases) {
    g_words.GameMode = c.game_mode;
    g_words.OverlayMode = c.overlay;
    update_window_menu_enable(0);
    EXPECT_EQ(window_menu_offered(), c.expected) << c.name;
    build_window_menu(1);
    EXPECT_EQ(window_menu_offered(), c.expected) << c.name << ", rebuilt";
  }
}

// With S1 at 0, セーブ is greyed, and following the state re-enables it at 1. At 2, セーブ and ロード grey
// and 回想終了 appears under 終了; it goes again at 0. In mode 2 the built menu has no strip at all.
TEST_F(SystemMenusTest, TheWindowMenuFollowsThePlayState) {
  GameState()[1] = 0;
  build_window_menu(1);
  EXPECT_FALSE(kit::menu_item_enabled(sjis("セーブ")));
  GameState()[1] = 1;
  follow_game_state_in_menus();
  EXPECT_TRUE(kit::menu_item_enabled(sjis("セーブ")));
  GameState()[1] = 2;  // a recollection starts: "回想終了" comes under "終了"
  follow_game_state_in_menus();
  EXPECT_FALSE(kit::menu_item_enabled(sjis("セーブ")));
  EXPECT_FALSE(kit::menu_item_enabled(sjis("ロード")));
  EXPECT_TRUE(kit::choose_menu_item({sjis("終了"), sjis("回想終了")}));
  GameState()[1] = 0;
  follow_game_state_in_menus();
  EXPECT_FALSE(kit::has_menu_item(sjis("回想終了")));
  g_words.ScreenMode = 2;
  build_window_menu(1);
  EXPECT_EQ(kit::menu_strip_height(), 0);
}

// Each window-menu item as "-" (absent), "0" (greyed) or "1", and whether
// the check made as it is chosen lets it act ("a" or "r").
std::string window_menu_now() {
  // Each item gives two characters, fourteen in all: '-', '0' or '1' for presence, then 'a' or 'r'
  // from window_menu_allows. The odd positions therefore hold the allow flags.
  std::string flags;
  for (const char* utf8 : {"セーブ", "ロード", "設定", "終了", "タイトルへ戻る", "ゲーム終了", "回想終了"}) {
    const std::string item = sjis(utf8);
    flags += !kit::has_menu_item(item) ? '-' : kit::menu_item_enabled(item) ? '1' : '0';
    flags += window_menu_allows(item) ? 'a' : 'r';
  }
  return flags;
}

// Over any walk of S0, S1, the read flag and the window menu's request, the
// menus that follow the state each frame are the menus built afresh for
// it, and an item chosen before the frame followed is checked by the rules
// a fresh menu would grey it by.
TEST_F(SystemMenusTest, TheMenusFollowingAnyWalkOfTheStateAreTheMenusBuiltForIt) {
  // A fixed seed makes the 400-step walk the same on every run; below(n) draws from 0 to n-1.
  std::mt19937 random(7);
  const auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  build_window_menu(1);
  for (int step = 0; step < 400; ++step) {
    const int kind = below(3);  // MENU_NONE, MENU_POPUP or MENU_BAR
    if (kind == MENU_NONE) {
      close_system_menu();
    } else if (g_system_menu.kind != kind) {
      open_system_menu(kind);
    }
    // One step in eight, on average, changes the window menu's request.
    if (below(8) == 0) update_window_menu_enable(below(4));
    GameState()[0] = below(4);
    GameState()[1] = below(3);
    GameState()[809] = below(2);
    const std::string what = "step " + std::to_string(step) + ": S0 " + std::to_string(GameState()[0]) + ", S1 " +
                             std::to_string(GameState()[1]) + ", request " +
                             std::to_string(g_system_menu.window_menu_request) + ", menu " + std::to_string(kind);
    // Taken before following, so the allow flags reflect the check made at choice time; only its
    // odd positions are compared with the fresh build.
    const std::string chosen_before_following = window_menu_now();
    follow_game_state_in_menus();
    const std::string followed = window_menu_now();
    // Copied before the rebuild, because reopening the same kind afresh must reproduce what the
    // followed menu held.
    const std::array<int, SYSTEM_MENU_ITEMS> enabled = g_system_menu.enabled;
    const std::array<std::string, SYSTEM_MENU_ITEMS> bar_captions = g_system_menu.bar_captions;
    build_window_menu(1);
    const std::string built = window_menu_now();
    EXPECT_EQ(followed, built) << what;
    for (size_t i = 1; i < built.size(); i += 2) EXPECT_EQ(chosen_before_following[i], built[i]) << what;
    if (kind == MENU_NONE) continue;
    open_system_menu(kind);
    EXPECT_EQ(enabled, g_system_menu.enabled) << what;
    EXPECT_EQ(bar_captions, g_system_menu.bar_captions) << what;
  }
}

// Without a quick save page the popup is 82 high; with one it is 122, 40 more. With the pointer at
// the bottom-right corner, the popup is placed at 720, 482, left of and above it.
TEST_F(SystemMenusTest, ThePopupsSizeAndPlace) {
  g_config.quick_save_page = 0;
  g_system.mouse_x = 100;
  g_system.mouse_y = 100;
  open_system_menu(MENU_POPUP);
  EXPECT_EQ(image_height(g_system_menu.image), 82);
  close_system_menu();
  g_config.quick_save_page = 9;
  g_system.mouse_x = 799;
  g_system.mouse_y = 599;
  open_system_menu(MENU_POPUP);
  EXPECT_EQ(image_height(g_system_menu.image), 122);
  EXPECT_EQ(g_system_menu.x, 720);
  EXPECT_EQ(g_system_menu.y, 482);
}

// A pointer at y 10 opens the bar only outside the window mode, and in mode 3 even over the left
// letterbox. Hovered items are measured from the draw offset: 16 is item 1, 135 item 2 and 719
// item 6, while 720 and beyond, and 10, are none. At y 24 the bar closes.
TEST_F(SystemMenusTest, TheBarOpensAtTheTopInFullScreenModesAndLightsItsItems) {
  g_system.raw_mouse_y = 10;
  update_system_menu_hover();
  EXPECT_EQ(g_system_menu.kind, MENU_NONE);  // window mode
  g_words.ScreenMode = 3;
  g_system.draw_offset_x = 100;  // a letterbox bar on the left
  g_system.raw_mouse_x = 50;
  update_system_menu_hover();
  ASSERT_EQ(g_system_menu.kind, MENU_BAR);
  const std::pair<int, int> hovers[] = {{16, 1}, {135, 2}, {719, 6}, {720, 0}, {735, 0}, {740, 0}, {10, 0}};
  for (auto [x, item] : hovers) {
    g_system.raw_mouse_x = 100 + x;
    update_system_menu_hover();
    EXPECT_EQ(g_system_menu.hovered, item) << x;
  }
  g_system.raw_mouse_y = 24;
  update_system_menu_hover();
  EXPECT_EQ(g_system_menu.kind, MENU_NONE);
}

TEST_F(SystemMenusTest, TheBarDuringARecollection) {
  GameState()[1] = 2;
  g_words.ScreenMode = 1;
  g_strings.confirm_texts[CONFIRM_KAISO] = "K";
  g_system.raw_mouse_y = 5;
  g_system.raw_mouse_x = 135;
  // Called twice, once to open the bar and once with it open; clicking x 135 then opens the
  // confirm panel with the CONFIRM_KAISO text and closes the bar.
  update_system_menu_hover();
  update_system_menu_hover();
  EXPECT_EQ(g_system_menu.bar_captions[1], sjis("鑑賞終了"));
  EXPECT_TRUE(system_menu_input(kit::MOUSE_INPUT_LEFT));
  EXPECT_TRUE(called("open_confirm_panel(K,8)"));
  EXPECT_EQ(g_system_menu.kind, MENU_NONE);
}

// A right click opens the popup at the pointer. A left click once the pointer is at x 500, off the
// popup, closes it, is still taken, and sets TextState from 2 to 0.
TEST_F(SystemMenusTest, AClickOutsideThePopupClosesItAndAdvancesTheText) {
  g_words.GameMode = GAME_PLAY;
  g_system.mouse_x = 100;
  g_system.mouse_y = 100;
  EXPECT_TRUE(on_mouse_down(kit::MOUSE_INPUT_RIGHT));
  ASSERT_EQ(g_system_menu.kind, MENU_POPUP);
  g_system.mouse_x = 500;
  update_system_menu_hover();
  log.clear();
  g_words.TextState = 2;
  EXPECT_TRUE(on_mouse_down(kit::MOUSE_INPUT_LEFT));
  EXPECT_EQ(g_system_menu.kind, MENU_NONE);
  EXPECT_EQ(g_words.TextState, 0);
}

TEST_F(SystemMenusTest, PopupItemsAndAGreyedOne) {
  g_words.GameMode = GAME_PLAY;
  GameState()[0] = 1;
  g_system.mouse_x = 100;
  g_system.mouse_y = 100;
  // Rows lie 20 pixels apart from the popup's top, and +5 lands inside a row. Row 4, the quick
  // save greyed by S0 1, is not taken and logs nothing; every pick closes the popup.
  const std::pair<int, const char*> picks[] = {
      {0, "run_quick_button_action(2)"}, {1, "run_quick_button_action(1)"}, {2, "run_quick_button_action(4)"},
      {3, "run_quick_button_action(3)"}, {5, "quick_load()"},                {4, ""}};
  for (auto [row, expected] : picks) {
    log.clear();
    open_system_menu(MENU_POPUP);
    g_system.mouse_y = g_system_menu.y + 20 * row + 5;
    update_system_menu_hover();
    const bool taken = system_menu_input(kit::MOUSE_INPUT_LEFT);
    EXPECT_EQ(g_system_menu.kind, MENU_NONE);
    if (*expected != '\0') {
      EXPECT_TRUE(taken);
      EXPECT_EQ(log, std::vector<std::string>{expected}) << row;
    } else {
      EXPECT_FALSE(taken) << "the greyed quick save";
      EXPECT_TRUE(log.empty());
    }
  }
}

// --- The kit's strip ----------------------------------------------------------------

TEST_F(SystemMenusTest, TheStripChoosesOnlyEnabledItemsAndKeepsItsPresses) {
  // A click on a title at y 10 opens its list, whose first row is タイトルへ戻る. A chosen item reads as
  // selected once, then 0.
  build_window_menu(1);
  const std::string quit = sjis("終了");
  const std::string to_title = sjis("タイトルへ戻る");
  ASSERT_EQ(kit::menu_strip_height(), kit::MENU_STRIP_HEIGHT);
  const kit::MenuBox quit_box = kit::menu_item_box(quit);
  EXPECT_TRUE(kit::inject_menu_click(quit_box.x + 4, 10));
  ASSERT_TRUE(kit::menu_list_open());
  const kit::MenuBox list = kit::open_menu_list_box();
  EXPECT_TRUE(kit::inject_menu_click(list.x + 4, list.y + 4));  // the first row
  EXPECT_FALSE(kit::menu_list_open());
  EXPECT_EQ(kit::CheckMenuItemSelect_Name(to_title.c_str()), 1);
  EXPECT_EQ(kit::CheckMenuItemSelect_Name(to_title.c_str()), 0);

  // Once greyed, the item cannot be selected. A click on its row is taken but leaves the list
  // open, a click elsewhere closes the list, and with no list the click goes to the game.
  kit::SetMenuItemEnable_Name(to_title.c_str(), 0);
  EXPECT_FALSE(kit::inject_menu_selection(to_title));
  kit::inject_menu_click(quit_box.x + 4, 10);
  EXPECT_TRUE(kit::inject_menu_click(list.x + 4, list.y + 4));
  EXPECT_EQ(kit::CheckMenuItemSelect_Name(to_title.c_str()), 0);
  EXPECT_TRUE(kit::menu_list_open());  // a greyed row leaves the list open
  EXPECT_TRUE(kit::inject_menu_click(list.x + 4, 400));  // a click elsewhere closes it
  EXPECT_FALSE(kit::menu_list_open());
  EXPECT_FALSE(kit::inject_menu_click(list.x + 4, 400));  // with no list, the game's

  // A greyed top-level item takes the click yet is never selected.
  kit::SetMenuItemEnable_Name(sjis("セーブ").c_str(), 0);
  const kit::MenuBox save_box = kit::menu_item_box(sjis("セーブ"));
  EXPECT_TRUE(kit::inject_menu_click(save_box.x + 4, 10));
  EXPECT_EQ(kit::CheckMenuItemSelect_Name(sjis("セーブ").c_str()), 0);
  EXPECT_FALSE(kit::choose_menu_item({sjis("セーブ")}));
}

TEST_F(SystemMenusTest, TheStripsItemsComeAndGoWithTheirParents) {
  // Adding under a missing parent returns -1, and deleting a parent removes its children. With no
  // items the strip has no height, and a rendered picture has the requested width and the strip's
  // height.
  EXPECT_EQ(kit::AddMenuItem_Name("missing", "child"), -1);
  EXPECT_FALSE(kit::has_menu_item("child"));
  kit::AddMenuItem_Name(nullptr, "top");
  kit::AddMenuItem_Name("top", "child");
  kit::DeleteMenuItem_Name("top");
  EXPECT_FALSE(kit::has_menu_item("child"));
  EXPECT_EQ(kit::menu_strip_height(), 0);
  kit::AddMenuItem_Name(nullptr, "top");
  const kit::MenuPicture picture = kit::render_menu_picture(640);
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, kit::MENU_STRIP_HEIGHT);
  kit::DeleteMenuItemAll();
  EXPECT_FALSE(kit::has_menu_item("top"));
}

}  // namespace

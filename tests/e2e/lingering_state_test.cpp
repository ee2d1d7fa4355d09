// State that outlives what set it, played on the demo through the input
// path a player takes: the right-click menu's quick items against a save
// lock set under the open menu, hovers left from before a panel opened, a
// script dropped while a panel asks, the menu across a return to the title
// and a quick load, the panic picture across W, an armed skip and auto mode
// across the return to the title, Ctrl held while the window loses the
// focus, and Page Up at the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/choices.h"
#include "present/quick_buttons.h"
#include "present/text_area_words.h"
#include "present/text_engine.h"
#include "screens/confirm_panel.h"
#include "screens/save_screen.h"
#include "screens/saves.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

namespace fs = std::filesystem;

struct Point {
  int x;
  int y;
};
constexpr Point NOWHERE = {20, 600};  // on no button, item or panel of the demo
constexpr int SAVE_AND_LOAD_ITEM = 8;  // of the title menu (demo/scripts/stitle.S)
constexpr int QUICK_SKIP = 1;
constexpr int QUICK_AUTO = 4;
enum PopupItem { POPUP_QUICK_SAVE = 5, POPUP_QUICK_LOAD = 6 };

// A window-menu item by its caption path.
bool choose(std::initializer_list<const char*> path) {
  std::vector<std::string> captions;
  for (const char* caption : path) captions.push_back(platform::utf8_to_cp932(caption));
  return kit::choose_menu_item(captions);
}

class LingeringState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.start_result(), EngineStart::RUNNING);
    ASSERT_TRUE(reach_demo_title(engine_));
  }

  // The save screen's scene of the demo, waiting for the click on its first
  // page, a game in play.
  void reach_story() {
    ASSERT_TRUE(engine_.click_choice_item(SAVE_AND_LOAD_ITEM));
    ASSERT_TRUE(engine_.run_until([] { return g_words.TextState == 1 && g_words.BlockingEffect == 0; }, 600));
    ASSERT_EQ(GameState()[PLAY_STATE], PLAY_GAME);
    SettingsBlock()[RIGHT_BUTTON_ACTION] = RIGHT_BUTTON_POPUP;
  }

  void point(Point at) {
    kit::inject_mouse_move(at.x, at.y);
    engine_.run_frames(1);
  }
  void click(Point at, int buttons = kit::MOUSE_INPUT_LEFT) {
    point(at);
    kit::inject_click(buttons);
    engine_.run_frames(2);
  }
  void key(int code) {
    engine_.key_at(engine_.frames_run(), code);
    engine_.run_frames(3);
  }
  // The window menu's quit question, answered by Escape (no) after the
  // pointer moved to `to` over the panel.
  void ask_and_decline_with_pointer_at(Point to) {
    ASSERT_TRUE(choose({"終了", "ゲーム終了"}));
    engine_.run_frames(2);
    ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_QUIT);
    point(to);
    key(kit::KEY_ESCAPE);
    ASSERT_EQ(g_words.ConfirmKind, 0);
  }
  // The window menu's return to the title, answered yes with Enter.
  void return_to_title() {
    ASSERT_TRUE(choose({"終了", "タイトルへ戻る"}));
    engine_.run_frames(2);
    ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_TITLE);
    point({g_confirm_panel.left_x + 4, g_confirm_panel.left_y + 4});
    key(kit::KEY_RETURN);
    ASSERT_TRUE(reach_demo_title(engine_));
  }
  void open_popup() {
    click({300, 300}, kit::MOUSE_INPUT_RIGHT);
    ASSERT_EQ(g_system_menu.kind, MENU_POPUP);
  }
  void click_popup_item(int item) {
    click({g_system_menu.x + 40, g_system_menu.y + 20 * (item - 1) + 10});
  }
  static Point quick_button(int id) {
    const size_t i = static_cast<size_t>(id - 1);
    const QuickButton& b = g_quick_buttons.buttons[i];
    const bool absolute = g_config.quick_buttons_absolute != 0;
    return {g_config.quick_button_x[i] + (absolute ? 0 : GameState()[WINDOW_X]) + b.width / 2,
            g_config.quick_button_y[i] + (absolute ? 0 : GameState()[WINDOW_Y]) + b.height / 2};
  }
  std::string quick_save_file() const {
    return game_.file("save/save" + std::to_string(first_slot_of_page(g_config.quick_save_page)) + ".sav");
  }

  test_support::DemoGameCopy game_;
  EngineDriver engine_{game_.path()};
};

// The popup greys its quick items as it opens; a save lock the script sets
// under the open popup refuses them when they are clicked.
TEST_F(LingeringState, ThePopupsQuickItemsCheckTheSaveLockWhenClicked) {
  ASSERT_NO_FATAL_FAILURE(reach_story());
  open_popup();
  GameState()[SAVE_LOCK] = SAVE_LOCK_NO_SAVING;  // what a SAVECTRL 1 under the menu does
  click_popup_item(POPUP_QUICK_SAVE);
  EXPECT_FALSE(fs::exists(quick_save_file())) << "quick save under lock 1";
  EXPECT_EQ(g_words.ConfirmKind, 0) << "no saved notice";

  GameState()[SAVE_LOCK] = SAVE_LOCK_NONE;
  ASSERT_TRUE(quick_save());
  g_banks.V[1] = 77;  // a load would put back the saved 0
  open_popup();
  GameState()[SAVE_LOCK] = SAVE_LOCK_NO_SAVING_OR_LOADING;
  click_popup_item(POPUP_QUICK_LOAD);
  EXPECT_EQ(g_banks.V[1], 77) << "quick load under lock 2";
  EXPECT_FALSE(system_menu_open());
}

// A quick button or a choice item pointed at before a panel or a screen
// opened is not pointed at once it closed with the pointer elsewhere: Enter
// then acts on nothing.
TEST_F(LingeringState, APanelOrScreenClosedOverAHoverWorksItOutAgain) {
  const Point item = {(g_choice.x1[0] + g_choice.x2[0]) / 2, (g_choice.y1[0] + g_choice.y2[0]) / 2};
  point({item.x + 1, item.y});
  ASSERT_EQ(g_choice.hovered, 1);
  ASSERT_NO_FATAL_FAILURE(ask_and_decline_with_pointer_at(NOWHERE));
  EXPECT_EQ(g_choice.hovered, 0);
  key(kit::KEY_RETURN);
  EXPECT_EQ(g_words.GameMode, GAME_TEXT_CHOICE) << "Enter took the title's first item";

  point({item.x, item.y});
  ASSERT_EQ(g_choice.hovered, 1);
  ASSERT_TRUE(choose({"設定"}));
  ASSERT_TRUE(engine_.run_until([] { return g_words.OverlayMode == OVERLAY_CONFIG && g_words.BlockingEffect == 0; }));
  click(NOWHERE, kit::MOUSE_INPUT_RIGHT);  // closes the configuration screen unchanged
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  key(kit::KEY_RETURN);
  EXPECT_EQ(g_words.GameMode, GAME_TEXT_CHOICE) << "Enter took the title's first item after the screen";

  ASSERT_NO_FATAL_FAILURE(reach_story());
  point(quick_button(QUICK_AUTO));
  ASSERT_EQ(g_quick_buttons.hovered, QUICK_AUTO);
  ASSERT_NO_FATAL_FAILURE(ask_and_decline_with_pointer_at(NOWHERE));
  EXPECT_EQ(g_quick_buttons.hovered, 0);
  key(kit::KEY_RETURN);
  EXPECT_EQ(g_words.AutoSpeed, 0) << "Enter turned auto mode on";
}

// A script dropped while the load question is open closes the question
// with the screen: the dropped script runs, and the left button's place
// loads nothing.
TEST_F(LingeringState, ADroppedScriptClosesAnOpenPanel) {
  ASSERT_NO_FATAL_FAILURE(reach_story());
  ASSERT_TRUE(write_save(1));
  ASSERT_TRUE(choose({"ロード"}));
  ASSERT_TRUE(
      engine_.run_until([] { return g_words.OverlayMode == OVERLAY_SAVE_LOAD && g_words.BlockingEffect == 0; }));
  int slot_x = 0;
  int slot_y = 0;
  slot_position(0, slot_x, slot_y);
  click({slot_x + 10, slot_y + 10});
  ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_LOAD);
  const Point yes = {g_confirm_panel.left_x + 4, g_confirm_panel.left_y + 4};

  kit::inject_dropped_file("/somewhere/talk.s");
  engine_.run_frames(2);
  EXPECT_EQ(g_words.ConfirmKind, 0);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_strings.script_slot_names[0], "TALK");
  g_banks.V[1] = 77;  // a load would put back the saved 0
  click(yes);
  EXPECT_EQ(g_banks.V[1], 77);
}

// The right-click menu belongs to the scene it opened over: a return to the
// title and a quick load close it.
TEST_F(LingeringState, TheReturnToTheTitleAndAQuickLoadCloseThePopup) {
  ASSERT_NO_FATAL_FAILURE(reach_story());
  ASSERT_TRUE(quick_save());
  open_popup();
  key(kit::KEY_L);
  EXPECT_FALSE(system_menu_open()) << "after a quick load";

  open_popup();
  ASSERT_NO_FATAL_FAILURE(return_to_title());
  EXPECT_FALSE(system_menu_open()) << "after the return to the title";
}

// The panic picture stays drawn after W switches the screen mode, which
// makes every graph again.
TEST_F(LingeringState, ThePanicPictureSurvivesTheScreenModeSwitch) {
  const int panic = kit::MakeARGB8ColorSoftImage(64, 64);
  kit::FillSoftImage(panic, 255, 0, 0, 255);
  ASSERT_TRUE(save_soft_image_bmp("PANIC.BMP", panic));
  kit::DeleteSoftImage(panic);
  ASSERT_NO_FATAL_FAILURE(reach_story());
  SettingsBlock()[RIGHT_BUTTON_ACTION] = RIGHT_BUTTON_PANIC;
  click({300, 300}, kit::MOUSE_INPUT_RIGHT);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_PANIC);

  key(kit::KEY_W);
  ASSERT_EQ(g_words.ScreenMode, 2);
  const kit::BackBuffer screen = engine_.back_buffer();
  const int x = g_system.draw_offset_x + 10;
  const int y = g_system.draw_offset_y + 10;
  ASSERT_TRUE(x < screen.width && y < screen.height);
  EXPECT_EQ(screen.pixels[static_cast<size_t>(y * screen.width + x)] & 0xFFFFFFu, 0xFF0000u) << "red";
}

// A skip armed on unread text (skip mode 1) does not carry over the return
// to the title into the next story.
TEST_F(LingeringState, AnArmedSkipEndsWithTheReturnToTheTitle) {
  SettingsBlock()[SKIP_MODE] = SKIP_RESUMING;
  ASSERT_NO_FATAL_FAILURE(reach_story());
  ASSERT_EQ(GameState()[LINE_READ], 0);
  click(quick_button(QUICK_SKIP));
  ASSERT_EQ(g_words.SkipArmed, 1);
  ASSERT_NO_FATAL_FAILURE(return_to_title());
  EXPECT_EQ(g_words.SkipArmed, 0);
}

// Auto mode belongs to the play it was turned on in: after the return to
// the title, はじめから's first page waits for a click.
TEST_F(LingeringState, AutoModeEndsWithTheReturnToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(reach_story());
  key(kit::KEY_A);
  ASSERT_NE(g_words.AutoSpeed, 0);
  ASSERT_NO_FATAL_FAILURE(return_to_title());
  EXPECT_EQ(g_words.AutoSpeed, 0);
  ASSERT_TRUE(engine_.click_choice_item(0));  // はじめから
  ASSERT_TRUE(engine_.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }, 60));
  key(kit::KEY_RETURN);
  ASSERT_TRUE(engine_.run_until([] { return g_words.TextState == 1; }, 600));
  const std::string first_page_background = g_strings.background_name;
  engine_.run_frames(600);
  EXPECT_EQ(g_words.TextState, 1) << "the first page went on by itself";
  EXPECT_EQ(g_strings.background_name, first_page_background);
}

// Ctrl skips while it is held: a window that loses the focus with Ctrl down
// stops skipping, and skips again when it comes back with Ctrl still held.
TEST_F(LingeringState, CtrlLetsGoWhenTheWindowLosesTheFocus) {
  SettingsBlock()[SKIP_MODE] = SKIP_ALL_TEXT;
  ASSERT_NO_FATAL_FAILURE(reach_story());
  kit::inject_key(kit::KEY_LCONTROL, true);
  engine_.run_frames(1);
  ASSERT_EQ(g_words.SkipFlag, 1);
  kit::inject_active(false);
  engine_.run_frames(2);
  EXPECT_EQ(g_words.SkipFlag, 0) << "skipping on in the background";
  kit::inject_active(true);
  engine_.run_frames(1);
  EXPECT_EQ(g_words.SkipFlag, 1) << "Ctrl still held";
  kit::inject_key(kit::KEY_LCONTROL, false);
  engine_.run_frames(1);
  EXPECT_EQ(g_words.SkipFlag, 0);
}

// The history kept from the last play: Page Up at the title (no game in
// play) leaves it closed, as the wheel does; in play, leaving the replay
// puts back the window's shown state it found.
TEST_F(LingeringState, PageUpAtTheTitleDoesNothingAndTheReplayRestoresTheWindow) {
  for (auto* list : {&g_history.text, &g_history.background, &g_history.characters, &g_history.voices})
    list->push_back(list == &g_history.text ? "old page" : "");
  ASSERT_EQ(GameState()[PLAY_STATE], PLAY_NONE);
  key(kit::KEY_PGUP);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE) << "Page Up at the title";

  ASSERT_NO_FATAL_FAILURE(reach_story());
  GameState()[WINDOW_SHOWN] = 0;  // what a script that hid the window leaves
  key(kit::KEY_PGUP);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_HISTORY_REPLAY);
  EXPECT_EQ(GameState()[WINDOW_SHOWN], 1) << "the replay shows the window";
  key(kit::KEY_PGDN);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(GameState()[WINDOW_SHOWN], 0);
}

}  // namespace

// Every screen of the demo that covers the story, and the credit roll,
// against every way a player has to open another screen or the history
// replay over it: Page Up, the wheel, Backspace, the window menu's screen
// items and the right-click popup. None of them may open a second screen
// over the first and so drop it without its closing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/frame.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/quick_buttons.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "screens/save_screen.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

// The title menu's items (demo/scripts/stitle.S).
enum TitleItem { DICTIONARY = 4, CREDITS = 6, SETTINGS = 7, SAVE_AND_LOAD = 8, GALLERY = 9 };

bool settled() { return g_words.BlockingEffect == 0 && g_transition.kind == 0; }

void pick(EngineDriver& engine, TitleItem item) { ASSERT_TRUE(engine.click_choice_item(item)); }

void pick_and_wait(EngineDriver& engine, TitleItem item, const std::function<bool()>& open) {
  pick(engine, item);
  ASSERT_TRUE(engine.run_until([&] { return open() && settled(); }, 300));
}

// The first page of the save screen's scene, then a window-menu item or a key.
void reach_save_scene(EngineDriver& engine) {
  pick(engine, SAVE_AND_LOAD);
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 600));
}

void open_from_save_scene(EngineDriver& engine, const std::function<void()>& opener) {
  ASSERT_NO_FATAL_FAILURE(reach_save_scene(engine));
  opener();
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode != OVERLAY_NONE && settled(); }, 60));
}

bool choose(const char* caption) { return kit::choose_menu_item({platform::utf8_to_cp932(caption)}); }

// What stands in front: a second screen, a replay or a lost screen changes it.
struct Front {
  int game_mode;
  int overlay;
  int save_mode;
  bool operator==(const Front&) const = default;
};

Front front() { return {g_words.GameMode, g_words.OverlayMode, g_save_screen.mode}; }

struct ScreenCase {
  const char* name;
  std::function<void(EngineDriver&)> reach;
  // The gallery is a game mode with no game in play (S1 0): the window
  // menu's configuration screen opens over it and, closed, gives it back,
  // as over the story. Every other screen is met in play.
  bool gallery;
};

const ScreenCase SCREENS[] = {
    {"Config",
     [](EngineDriver& e) { pick_and_wait(e, SETTINGS, [] { return g_words.OverlayMode == OVERLAY_CONFIG; }); },
     false},
    {"Backlog",
     [](EngineDriver& e) { open_from_save_scene(e, [&] { e.key_at(e.frames_run(), kit::KEY_BACK); }); }, false},
    {"Save", [](EngineDriver& e) { open_from_save_scene(e, [] { ASSERT_TRUE(choose("セーブ")); }); }, false},
    {"Load", [](EngineDriver& e) { open_from_save_scene(e, [] { ASSERT_TRUE(choose("ロード")); }); }, false},
    {"Dictionary",
     [](EngineDriver& e) { pick_and_wait(e, DICTIONARY, [] { return g_words.OverlayMode == OVERLAY_DICTIONARY; }); },
     false},
    {"Gallery", [](EngineDriver& e) { pick_and_wait(e, GALLERY, [] { return g_words.GameMode == GAME_GALLERY; }); },
     true},
    {"CreditRoll",
     [](EngineDriver& e) { pick_and_wait(e, CREDITS, [] { return g_words.GameMode == GAME_CREDIT_ROLL; }); }, false},
};

class ScreensOverScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreensOverScreens, NoOtherScreenOrReplayOpensOverIt) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  ASSERT_NO_FATAL_FAILURE(GetParam().reach(engine));
  // A page in the history, so that a replay that started would show it.
  for (auto* list : {&g_history.text, &g_history.background, &g_history.characters, &g_history.voices})
    list->push_back(list == &g_history.text ? "old page" : "");
  if (!GetParam().gallery) GameState()[1] = 1;  // the keys and the wheel act in play
  const Front screen = front();

  const auto expect_still_in_front = [&](const char* opener) {
    engine.run_frames(3);
    EXPECT_EQ(front(), screen) << opener;
    EXPECT_EQ(g_words.ConfirmKind, 0) << opener;
  };
  engine.key_at(engine.frames_run(), kit::KEY_PGUP);
  expect_still_in_front("Page Up");
  engine.wheel_at(engine.frames_run(), 1);
  expect_still_in_front("wheel");
  engine.key_at(engine.frames_run(), kit::KEY_BACK);
  expect_still_in_front("Backspace");

  if (GetParam().gallery) {
    ASSERT_TRUE(choose("設定"));
    ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_CONFIG && settled(); }, 60));
    EXPECT_EQ(g_words.GameMode, GAME_GALLERY);
    engine.click_at(engine.frames_run(), 640, 360, kit::MOUSE_INPUT_RIGHT);  // cancel
    expect_still_in_front("設定 closed");
  } else {
    for (const char* item : {"セーブ", "ロード", "設定"}) {
      EXPECT_FALSE(kit::menu_item_enabled(platform::utf8_to_cp932(item))) << item;
      EXPECT_FALSE(choose(item)) << item;
      expect_still_in_front(item);
    }
  }

  // A right click is the screen's own (most close on it); it never opens
  // the popup over the screen.
  engine.click_at(engine.frames_run(), 640, 360, kit::MOUSE_INPUT_RIGHT);
  engine.run_frames(3);
  EXPECT_FALSE(system_menu_open());
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreensOverScreens, ::testing::ValuesIn(SCREENS),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The window menu's セーブ, ロード and 設定, enabled as 1.
std::string screen_items_offered() {
  std::string flags;
  for (const char* item : {"セーブ", "ロード", "設定"})
    flags += kit::menu_item_enabled(platform::utf8_to_cp932(item)) ? '1' : '0';
  return flags;
}

// The save and load screens open over neither the hidden window nor the
// panic picture: their items grey as either appears (Space, the panic
// button) and come back as it goes (a click).
TEST(WindowMenuOverTheStory, TheHiddenWindowAndThePanicPictureGreySaveAndLoad) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  const int panic = kit::MakeARGB8ColorSoftImage(8, 8);
  ASSERT_TRUE(save_soft_image_bmp("PANIC.BMP", panic));
  kit::DeleteSoftImage(panic);
  ASSERT_TRUE(reach_demo_title(engine));
  ASSERT_NO_FATAL_FAILURE(reach_save_scene(engine));
  GameState()[1] = 1;
  engine.run_frames(1);
  ASSERT_EQ(screen_items_offered(), "111");

  engine.key_at(engine.frames_run(), kit::KEY_SPACE);
  engine.run_frames(3);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_WINDOW_HIDDEN);
  EXPECT_EQ(screen_items_offered(), "001");  // 設定 shows the window and opens
  engine.click_at(engine.frames_run(), 640, 360);
  engine.run_frames(3);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(screen_items_offered(), "111");

  run_quick_button_action(16);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_PANIC);
  EXPECT_EQ(screen_items_offered(), "000");
  EXPECT_FALSE(choose("ロード"));
  engine.click_at(engine.frames_run(), 640, 360);
  engine.run_frames(3);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(screen_items_offered(), "111");
}

}  // namespace

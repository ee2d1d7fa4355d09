// The demo's main path as a new player takes it, from the program's own
// start: the opening and its scenes, the talk and its choice, the title
// menu, はじめから, the name entry, the story to its end and back to the
// title. Every choice met on the way must lie wholly on the screen and be
// clickable where it is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/frame.h"
#include "kit/headless.h"
#include "platform/sjis.h"
#include "present/choices.h"
#include "screens/confirm_panel.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

namespace fs = std::filesystem;

bool title_menu_open() {
  return g_words.GameMode == GAME_TEXT_CHOICE && g_strings.script_slot_names[0] == "STITLE";
}

// Every item of the open choice inside the game picture, and none over
// another.
void expect_choice_on_screen(const std::string& where) {
  ASSERT_GT(g_choice.count, 0) << where;
  for (size_t i = 0; i < static_cast<size_t>(g_choice.count); ++i) {
    SCOPED_TRACE(where + ", item " + std::to_string(i));
    EXPECT_GE(g_choice.x1[i], 0);
    EXPECT_GE(g_choice.y1[i], 0);
    EXPECT_LE(g_choice.x2[i], g_system.game_width);
    EXPECT_LE(g_choice.y2[i], g_system.game_height);
    if (i > 0) {
      EXPECT_GE(g_choice.y1[i], g_choice.y2[i - 1]);
    }
  }
}

// Plays as a player would until the title menu is open: clicks each page
// and click wait away and takes the first item of every other choice.
// Returns the frames it took, or -1 when the title never came.
int play_to_title_menu(EngineDriver& engine, int limit) {
  const int first = engine.frames_run();
  while (engine.frames_run() - first < limit) {
    if (title_menu_open() && g_words.BlockingEffect == 0) return engine.frames_run() - first;
    if (g_words.GameMode == GAME_TEXT_CHOICE && g_words.BlockingEffect == 0) {
      expect_choice_on_screen("the choice in " + g_strings.script_slot_names[0]);
      if (!engine.click_choice_item(0)) return -1;
      continue;
    }
    const bool waiting_for_click = g_words.TextState == 1 || g_words.TextState == 2;
    if (g_words.GameMode == GAME_PLAY && g_words.ConfirmKind == 0 && waiting_for_click)
      engine.click_at(engine.frames_run(), 640, 300);
    if (engine.run_frames(1) == 0) return -1;
  }
  return -1;
}

TEST(DemoMainPathTest, OpeningTitleNameStoryAndBackToTheTitle) {
  ASSERT_TRUE(fs::exists(DEMO_GAME + "/_CONFIG.KRU")) << "the build makes " << DEMO_GAME;
  test_support::TempFolder game;
  copy_built_demo(game.path());
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);

  ASSERT_GE(play_to_title_menu(engine, 6000), 0) << "the opening never reached the title";
  // The title menu: all eleven items on the screen, no message window behind.
  expect_choice_on_screen("the title menu");
  EXPECT_EQ(g_choice.count, 11);
  EXPECT_EQ(GameState()[14], 0) << "the message window stays behind the title";

  ASSERT_TRUE(engine.click_choice_item(0));  // はじめから
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }, 60));
  EXPECT_EQ(g_strings.script_slot_names[0], "STORY");
  kit::inject_text("ゆき");
  engine.key_at(engine.frames_run(), kit::KEY_RETURN);
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; }, 10));
  EXPECT_EQ(g_strings.names[0], platform::utf8_to_cp932("ゆき"));

  // The story's pages, clicked through, lead back to the title menu.
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 600));
  EXPECT_EQ(GameState()[14], 1) << "the story's text shows the message window";
  ASSERT_GE(play_to_title_menu(engine, 2000), 0) << "the story never came back to the title";
  expect_choice_on_screen("the title menu after the story");
  EXPECT_EQ(GameState()[14], 0);
}

}  // namespace

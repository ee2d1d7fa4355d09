// The demo's main path as a new player takes it, from the program's own
// start: the opening and its scenes, the talk and its choice with the
// pick's result, the title menu in the demo's colours, はじめから, the name
// entry, the story to its end and back to the title, and the opening
// replayed from there; a new start after a route walked, which forgets
// that play; and the music of the opening, kept through the new
// game that 振り返りの物語 starts and a quick save and load. Every choice
// met on the way must lie wholly on the screen and be clickable where it is
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/choices.h"
#include "present/sound.h"
#include "present/stream_player.h"
#include "present/text_engine.h"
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

// Plays as a player would until the condition holds: clicks each page and
// click wait away and takes the first item of every choice the condition
// does not stop at. Returns the frames it took, or -1 when the condition
// never came.
int play_until(EngineDriver& engine, const std::function<bool()>& condition, int limit) {
  const int first = engine.frames_run();
  while (engine.frames_run() - first < limit) {
    if (condition()) return engine.frames_run() - first;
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

int play_to_title_menu(EngineDriver& engine, int limit) {
  return play_until(engine, [] { return title_menu_open() && g_words.BlockingEffect == 0; }, limit);
}

uint32_t screen_rgb(const EngineDriver& engine, int x, int y) {
  const kit::BackBuffer back = engine.back_buffer();
  return back.pixels[static_cast<size_t>(y) * back.width + x] & 0xFFFFFFu;
}

// Pixels of exactly that colour in the rectangle of the last frame.
int pixels_of(const EngineDriver& engine, uint32_t rgb, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) count += screen_rgb(engine, x, y) == rgb ? 1 : 0;
  }
  return count;
}

constexpr uint32_t DEMO_GOLD = 0xFFE080;     // the demo's pointed-at choice
constexpr uint32_t BUILT_IN_YELLOW = 0xFFFF00;  // the engine's own set, unused by the demo

TEST(DemoMainPathTest, OpeningTitleNameStoryAndBackToTheTitle) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);

  // The talk's choice: 町に残る shows the morning town and says so before
  // the opening goes on to the title.
  const auto talk_choice = [] {
    return g_words.GameMode == GAME_TEXT_CHOICE && g_words.BlockingEffect == 0 && g_strings.script_slot_names[0] == "TALK";
  };
  ASSERT_GE(play_until(engine, talk_choice, 6000), 0) << "the opening's choice never came";
  ASSERT_TRUE(engine.click_choice_item(0));  // 町に残る
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 600));
  EXPECT_EQ(g_strings.script_slot_names[0], "TALK");
  EXPECT_EQ(g_strings.background_name, "TOWN");
  const std::string morning = platform::utf8_to_cp932("朝の町");
  EXPECT_TRUE(std::ranges::any_of(g_text.PageLines, [&](const std::string& line) { return line.find(morning) != std::string::npos; }));
  const uint32_t sky = screen_rgb(engine, 640, 40);
  EXPECT_GT(sky & 0xFF, 180u) << "the morning town has a blue sky";

  ASSERT_GE(play_to_title_menu(engine, 6000), 0) << "the opening never reached the title";
  // The title menu: all eleven items on the screen, no message window behind.
  expect_choice_on_screen("the title menu");
  EXPECT_EQ(g_choice.count, 11);
  EXPECT_EQ(GameState()[14], 0) << "the message window stays behind the title";
  // The item pointed at shows its text in the demo's gold.
  kit::inject_mouse_move(640, (g_choice.y1[0] + g_choice.y2[0]) / 2);
  engine.run_frames(2);
  ASSERT_EQ(g_choice.hovered, 1);
  EXPECT_GT(pixels_of(engine, DEMO_GOLD, g_choice.x1[0], g_choice.y1[0], g_choice.x2[0], g_choice.y2[0]), 20);
  EXPECT_EQ(pixels_of(engine, BUILT_IN_YELLOW, g_choice.x1[0], g_choice.y1[0], g_choice.x2[0], g_choice.y2[0]), 0);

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

  // The opening replayed from the title plays without the message window.
  ASSERT_TRUE(engine.click_choice_item(2));  // オープニング
  engine.run_frames(120);
  EXPECT_EQ(g_strings.script_slot_names[0], "_START");
  EXPECT_EQ(GameState()[14], 0);
}

// はじめから starts a new play: the route walked before it (its count, its
// mark on the route map, its lines in the backlog) is gone once the story
// begins, and the route map after the story shows no mark.
TEST(DemoMainPathTest, ANewStartForgetsThePlayBefore) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  ASSERT_TRUE(engine.click_choice_item(3));  // 行き先を選ぶ
  ASSERT_TRUE(engine.click_choice_item(0));  // 朝の町へ
  // The walk's pages and the dictionary it opens, clicked through.
  for (int i = 0; i < 40 && !title_menu_open(); ++i) {
    const bool dictionary_open = g_words.OverlayMode == OVERLAY_DICTIONARY;
    engine.click_at(engine.frames_run(), dictionary_open ? 1200 : 640, dictionary_open ? 670 : 300);  // 閉じる
    engine.run_frames(15);
  }
  ASSERT_TRUE(title_menu_open());
  ASSERT_EQ(g_banks.V[201], 1);
  ASSERT_FALSE(g_history.text.empty());

  ASSERT_TRUE(engine.click_choice_item(0));  // はじめから
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }, 60));
  EXPECT_EQ(g_banks.V[201], 0) << "the route count starts again";
  EXPECT_TRUE(g_history.text.empty()) << "the backlog starts empty";
  engine.key_at(engine.frames_run(), kit::KEY_RETURN);
  ASSERT_GE(play_to_title_menu(engine, 2000), 0) << "the story never came back to the title";

  ASSERT_TRUE(engine.click_choice_item(3));  // 行き先を選ぶ
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_MAP_CHOICE; }, 100));
  EXPECT_TRUE(g_strings.sprite_names[0].empty()) << "no mark on the route map";
}

// 振り返りの物語 starts a new game while the opening's music plays on: a
// quick save made after it still records the music, so loading it plays the
// music. (The credits also start a new game, but their roll fades the music
// out, as credits do.) The save screen shows the save in the demo's plate
// colour.
TEST(DemoMainPathTest, TheMusicOfTheOpeningOutlastsANewGameAndAQuickLoad) {
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_GE(play_to_title_menu(engine, 6000), 0);
  ASSERT_EQ(g_wady.StreamState, 1) << "the opening's music plays on at the title";

  ASSERT_TRUE(engine.click_choice_item(5));  // 振り返りの物語
  ASSERT_TRUE(engine.run_until([] { return g_strings.script_slot_names[0] == "HISTORY"; }, 60));
  ASSERT_GE(play_to_title_menu(engine, 3000), 0) << "the story never came back to the title";
  ASSERT_EQ(g_wady.StreamState, 1);

  ASSERT_TRUE(engine.click_choice_item(8));  // セーブとロード
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 600));
  engine.key_at(engine.frames_run(), kit::KEY_S);
  const std::string quick_save_file = game.file("save/save81.sav");
  ASSERT_TRUE(engine.run_until([&] { return fs::exists(quick_save_file); }, 10));
  engine.run_frames(2);
  ASSERT_NE(g_words.ConfirmKind, 0) << "セーブしました。";
  engine.key_at(engine.frames_run(), kit::KEY_RETURN);
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; }, 60));
  // The quick save on its page of the save screen: the plate's text is the
  // demo's light grey, not the engine's yellow.
  ASSERT_TRUE(kit::choose_menu_item({platform::utf8_to_cp932("セーブ")}));
  engine.run_frames(40);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
  engine.click_at(engine.frames_run(), 652, 58);  // the tab of page 9, the quick saves
  engine.run_frames(5);
  EXPECT_GT(pixels_of(engine, 0xF0F0F0, 60, 90, 580, 206), 20);
  EXPECT_EQ(pixels_of(engine, BUILT_IN_YELLOW, 60, 90, 580, 206), 0);
  engine.click_at(engine.frames_run(), 640, 400, kit::MOUSE_INPUT_RIGHT);
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_NONE; }, 60));

  play_bgm(0);
  ASSERT_EQ(g_wady.StreamState, 0);
  engine.key_at(engine.frames_run(), kit::KEY_L);
  engine.run_frames(5);
  EXPECT_EQ(GameState()[808], 1);
  EXPECT_EQ(g_wady.StreamState, 1) << "the loaded game plays the music it was saved with";
}

}  // namespace

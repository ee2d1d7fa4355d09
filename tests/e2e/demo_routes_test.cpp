// The demo's route selection and dictionary, reached by jumping to the
// scripts the title menu calls: a route picked unlocks its page, "戻る"
// leaves the map for the title menu without a route, and a golden frame
// pins the dictionary on its long second page.
#include <gtest/gtest.h>

#include "kit/headless.h"
#include "kit/picture.h"
#include "present/choices.h"
#include "present/sprites.h"
#include "present/transitions.h"
#include "screens/dictionary.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/golden_frames.h"

namespace {

// A copy of the demo, since the unlocked pages are written to its system
// data file at the end.
class DemoRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
  }

  test_support::DemoGameCopy game_;
};

TEST_F(DemoRoutesTest, TheFirstRouteUnlocksTheMarketPage) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(jump_to_script_label("routes", 1));
  ASSERT_TRUE(engine.click_choice_item(0));  // 朝の町へ
  ASSERT_TRUE(engine.run_until([] { return g_banks.V[201] == 1; }, 30));
  EXPECT_EQ(g_banks.V[204], 1);
  // Click through the walk until the page is unlocked.
  for (int i = 0; i < 20 && !test_global_flag(501); ++i) {
    engine.click_at(engine.frames_run(), 640, 300);
    engine.run_frames(15);
  }
  EXPECT_TRUE(test_global_flag(501));
  EXPECT_EQ(g_banks.V[100], 2);
  EXPECT_EQ(g_dictionary.current_page, 1);
}

// The map's items: the two towns and the way back while the third road is
// closed (its lock drawn over its button), all four once each town was
// picked five times.
TEST_F(DemoRoutesTest, TheThirdRoadOpensAfterFivePicksOfEachTown) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  g_banks.V[201] = 5;
  g_banks.V[202] = 4;
  ASSERT_TRUE(engine.click_choice_item(3));  // 行き先を選ぶ
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_MAP_CHOICE; }, 100));
  EXPECT_EQ(g_choice.count, 3);
  EXPECT_EQ(g_banks.V[200], 0);
  EXPECT_EQ(g_strings.sprite_names[30], "ROUTE_LOCKED");
  ASSERT_TRUE(engine.click_choice_item(2));  // 戻る
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_TEXT_CHOICE; }, 120));
  EXPECT_EQ(g_banks.V[201], 5);

  g_banks.V[202] = 5;
  ASSERT_TRUE(engine.click_choice_item(3));  // 行き先を選ぶ
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_MAP_CHOICE; }, 100));
  EXPECT_EQ(g_choice.count, 4);
  EXPECT_EQ(g_banks.V[200], 1);
  EXPECT_TRUE(g_strings.sprite_names[30].empty());
  ASSERT_TRUE(engine.click_choice_item(2));  // 花の道へ
  ASSERT_TRUE(engine.run_until([] { return g_banks.V[203] == 1; }, 30));
  EXPECT_EQ(g_banks.V[204], 3);
}

// "戻る" on the map: back to the title menu with no route taken, no count
// changed and no mark left on the screen.
TEST_F(DemoRoutesTest, TheWayBackLeavesTheMapForTheTitleMenu) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  g_banks.V[201] = 2;
  ASSERT_TRUE(engine.click_choice_item(3));  // 行き先を選ぶ
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_MAP_CHOICE && g_transition.kind == 0; }, 200));
  EXPECT_EQ(g_strings.sprite_names[1], "ROUTE_MARK") << "two picks, two marks";
  EXPECT_TRUE(g_strings.sprite_names[2].empty());
  // 戻る, where the map's picture draws it.
  kit::inject_mouse_move(1160, 620);
  engine.run_frames(1);
  engine.click_at(engine.frames_run(), 1160, 620);
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_TEXT_CHOICE; }, 120));
  EXPECT_EQ(g_strings.script_slot_names[0], "STITLE");
  EXPECT_EQ(g_banks.V[204], 0);
  EXPECT_EQ(g_banks.V[201], 2);
  EXPECT_EQ(g_banks.V[202], 0);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(sprite_word(k, SPRITE_STATE), 0) << "sprite " << k;
  for (int page = 1; page <= 5; ++page) EXPECT_FALSE(test_global_flag(DICTIONARY_FLAG_BASE + page));
}

TEST_F(DemoRoutesTest, TheDictionaryOnItsLongPage) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  for (int page : {1, 2, 5}) set_global_flag(DICTIONARY_FLAG_BASE + page);
  g_dictionary.current_page = 2;
  ASSERT_TRUE(jump_to_script_label("glossary", 1));
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_DICTIONARY; }, 100));
  engine.wheel_at(engine.frames_run(), -2);
  engine.run_frames(4);
  EXPECT_EQ(g_dictionary.scroll, 60);
  test_support::expect_golden_frame(engine, "demo_dictionary.png");
  engine.click_at(engine.frames_run(), 1200, 670);
  engine.run_frames(2);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
}

// Whether any pixel of the rows from y1 to y2 (exclusive) of the soft image
// is drawn.
bool rows_drawn(int image, int y1, int y2) {
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  const auto* pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
  for (int y = y1; y < y2 && y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * width + x] >> 24 != 0) return true;
  return false;
}

// Each page of the demo's dictionary, stepped through with the next
// button, holds its own lines and ends with its own last line drawn: no
// line the compiler adds to a script follows the last page.
TEST_F(DemoRoutesTest, EveryDictionaryPageEndsWithItsLastLine) {
  const int lines_of_page[] = {6, 31, 3, 3, 3};
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  for (int page = 1; page <= 5; ++page) set_global_flag(DICTIONARY_FLAG_BASE + page);
  g_dictionary.current_page = 1;
  ASSERT_TRUE(jump_to_script_label("glossary", 1));
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_DICTIONARY; }, 100));
  for (int page = 1; page <= 5; ++page) {
    ASSERT_EQ(g_dictionary.current_page, page);
    const int lines = lines_of_page[page - 1];
    EXPECT_EQ(g_dictionary.strip_height, DICTIONARY_LINE_HEIGHT * lines) << "page " << page;
    EXPECT_TRUE(rows_drawn(g_dictionary.strip_image, DICTIONARY_LINE_HEIGHT * (lines - 1), DICTIONARY_LINE_HEIGHT * lines))
        << "page " << page << ": its last line";
    kit::inject_mouse_move(1160, 360);  // 次へ
    engine.run_frames(1);
    engine.click_at(engine.frames_run(), 1160, 360);
    engine.run_frames(2);
  }
}

}  // namespace

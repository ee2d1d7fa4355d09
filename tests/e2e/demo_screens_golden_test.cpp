// Every screen of the demo, reached as a player reaches it from the title
// menu, against its golden frame under tests/golden: each shows its title
// and the captions of its buttons. The title menu has an item pointed at
// (in the demo's gold), the load screen is opened over the title menu (which
// must not show through), and the credit roll is caught mid-roll.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/gallery.h"
#include "screens/save_screen.h"
#include "present/choices.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "script/script_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/golden_frames.h"
#include "support/test_fonts.h"

namespace {

namespace fs = std::filesystem;

// The title menu's items (demo/scripts/stitle.S).
enum TitleItem { START, NAME, OPENING, ROUTES, DICTIONARY, STORY, CREDITS, SETTINGS, SAVE_AND_LOAD, GALLERY, QUIT };

struct ScreenCase {
  const char* golden;
  // From the open title menu to the screen, settled.
  std::function<void(EngineDriver&)> reach;
};

bool settled() { return g_words.BlockingEffect == 0 && g_transition.kind == 0; }

void pick(EngineDriver& engine, TitleItem item) { ASSERT_TRUE(engine.click_choice_item(item)); }

void choose_window_menu(EngineDriver& engine, const char* caption) {
  ASSERT_TRUE(kit::choose_menu_item({platform::utf8_to_cp932(caption)})) << caption;
  engine.run_frames(40);
}

void reach_gallery(EngineDriver& engine) {
  pick(engine, GALLERY);
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY && settled(); }, 200));
}

// The gallery's tab (1 to 4, along the top from x 40, 220 apart) clicked.
void open_gallery_tab(EngineDriver& engine, int tab) {
  reach_gallery(engine);
  engine.click_at(engine.frames_run(), 140 + 220 * (tab - 1), 45);
  ASSERT_TRUE(engine.run_until([tab] { return g_gallery.definition == tab && settled(); }, 200));
  engine.run_frames(20);
}

// The first page of the save screen's scene, waiting for a click.
void reach_save_scene(EngineDriver& engine) {
  pick(engine, SAVE_AND_LOAD);
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 600));
}

const ScreenCase SCREENS[] = {
    {"demo_title.png",
     [](EngineDriver& engine) {
       engine.run_until(settled, 120);
       kit::inject_mouse_move(640, (g_choice.y1[1] + g_choice.y2[1]) / 2);  // 名前を変える
       engine.run_frames(2);
       ASSERT_EQ(g_choice.hovered, 2);
     }},
    {"demo_name_entry.png",
     [](EngineDriver& engine) {
       pick(engine, NAME);
       ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }, 60));
       engine.run_frames(30);
     }},
    {"demo_story_page.png",
     [](EngineDriver& engine) {
       pick(engine, START);
       ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }, 60));
       engine.key_at(engine.frames_run(), kit::KEY_RETURN);
       ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 600));
       engine.run_frames(30);
     }},
    {"demo_routes.png",
     [](EngineDriver& engine) {
       // Five picks of the morning town (its fifth mark the larger) and two
       // of the night town; the third road still closed.
       g_banks.V[201] = 5;
       g_banks.V[202] = 2;
       pick(engine, ROUTES);
       ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_MAP_CHOICE && settled(); }, 200));
     }},
    {"demo_config.png",
     [](EngineDriver& engine) {
       pick(engine, SETTINGS);
       engine.run_frames(40);
       ASSERT_EQ(g_words.OverlayMode, OVERLAY_CONFIG);
     }},
    {"demo_save.png",
     [](EngineDriver& engine) {
       reach_save_scene(engine);
       choose_window_menu(engine, "セーブ");
       ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
     }},
    {"demo_load.png",
     [](EngineDriver& engine) {
       engine.run_until(settled, 120);
       open_save_load_screen(0);  // as the menu bar's ロード opens it
       engine.run_frames(40);
       ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
     }},
    {"demo_gallery.png", reach_gallery},
    {"demo_scenes.png", [](EngineDriver& engine) { open_gallery_tab(engine, 2); }},
    {"demo_music_room.png", [](EngineDriver& engine) { open_gallery_tab(engine, 3); }},
    {"demo_character_viewer.png", [](EngineDriver& engine) { open_gallery_tab(engine, 4); }},
    {"demo_credits.png",
     [](EngineDriver& engine) {
       pick(engine, CREDITS);
       ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_CREDIT_ROLL; }, 400));
       engine.run_frames(400);  // the first lines risen, the town fading in
       ASSERT_EQ(g_words.GameMode, GAME_CREDIT_ROLL);
     }},
    {"demo_quit_panel.png",
     [](EngineDriver& engine) {
       pick(engine, QUIT);
       ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind != 0; }, 60));
       engine.run_frames(30);
     }},
};

class DemoScreensGolden : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DemoScreensGolden, MatchesItsGoldenFrame) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  const test_support::DemoGameCopy game;
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(reach_demo_title(engine));
  ASSERT_NO_FATAL_FAILURE(GetParam().reach(engine));
  test_support::expect_golden_frame(engine, GetParam().golden);
}

std::string case_name(const ::testing::TestParamInfo<ScreenCase>& info) {
  std::string name = fs::path(info.param.golden).stem().string();
  std::erase(name, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, DemoScreensGolden, ::testing::ValuesIn(SCREENS), case_name);

}  // namespace

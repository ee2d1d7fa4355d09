// A long play through the screens holds its picture memory: the same mix of
// screens played N and 4N times leaves the same pictures alive. The mix
// puts screens over one another (the history replay entered over the save
// screen), loads from inside the load screen and opens the backlog.
#include <gtest/gtest.h>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using test_support::TempFolder;

// One column of three slots a page, the first at (40, 40).
constexpr const char* SAVE_LAYOUT =
    "slot_columns = 1\n"
    "slot_rows = 3\n"
    "slot_x = 40\n"
    "slot_y = 40\n"
    "slot_step_y = 120\n"
    "slot_width = 300\n"
    "slot_height = 100\n"
    "thumb_width = 80\n"
    "thumb_height = 60\n";

// Pages of text without end, so the history has pages to replay.
constexpr const char* START_SCRIPT = "@BG S0F0,0\n!S1=1\n:TOP\nHello.\nWorld.\n@GO TOP\n";

constexpr int FIRST_SLOT_X = 60;
constexpr int FIRST_SLOT_Y = 60;

void build_game(const TempFolder& game) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg") + SAVE_LAYOUT));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", START_SCRIPT)});
  std::vector<authoring::PackEntry> pictures;
  for (const char* name : {"SYS_SV1", "SYS_SV2", "SYS_LD1", "SYS_LD2"})
    pictures.push_back(test_support::solid_picture_entry(name, 640, 480, 0xFF204060));
  for (const char* name : {"SYS_SV3", "SYS_SV4"})
    pictures.push_back(test_support::solid_picture_entry(name, 300, 100, 0xFF602040));
  pictures.push_back(test_support::solid_picture_entry("SYS_PANEL", 300, 150, 0xFF808080));
  for (const char* name : {"SYS_PANEL_O1", "SYS_PANEL_O2", "SYS_PANEL_Y1", "SYS_PANEL_Y2", "SYS_PANEL_N1",
                           "SYS_PANEL_N2"})
    pictures.push_back(test_support::solid_picture_entry(name, 60, 30, 0xFF406080));
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, std::move(pictures));
}

struct PictureMemory {
  int64_t bytes = 0;
  kit::PictureCounts counts;
};

PictureMemory picture_memory() { return {kit::picture_memory_bytes(), kit::picture_counts()}; }

class LongPlay : public ::testing::Test {
 protected:
  void SetUp() override { build_game(game_); }

  void settle(EngineDriver& engine) { engine.run_frames(30); }
  void click(EngineDriver& engine, int x, int y, int buttons = kit::MOUSE_INPUT_LEFT) {
    kit::inject_mouse_move(x, y);
    engine.run_frames(1);
    kit::inject_click(buttons);
    settle(engine);
  }
  void right_click(EngineDriver& engine) { click(engine, 320, 240, kit::MOUSE_INPUT_RIGHT); }
  void key(EngineDriver& engine, int code) {
    kit::inject_key(code, true);
    engine.run_frames(1);
    kit::inject_key(code, false);
    settle(engine);
  }
  void open_screen(EngineDriver& engine, const char* utf8_caption) {
    ASSERT_TRUE(kit::choose_menu_item({platform::utf8_to_cp932(utf8_caption)})) << utf8_caption;
    settle(engine);
    ASSERT_EQ(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
  }
  void answer_yes(EngineDriver& engine) {
    ASSERT_NE(g_words.ConfirmKind, 0);
    click(engine, g_confirm_panel.left_x + 4, g_confirm_panel.left_y + 4);
    ASSERT_EQ(g_words.ConfirmKind, 0);
  }

  void play_mix(EngineDriver& engine) {
    // Page Up over the save screen (where it enters the history replay,
    // the save screen is left without being closed), then back to play.
    open_screen(engine, "セーブ");
    key(engine, kit::KEY_PGUP);
    right_click(engine);
    ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);
    // A load from inside the load screen.
    open_screen(engine, "ロード");
    click(engine, FIRST_SLOT_X, FIRST_SLOT_Y);
    answer_yes(engine);
    ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);
    // The backlog, and a page on.
    key(engine, kit::KEY_BACK);
    right_click(engine);
    click(engine, 320, 240);
  }

  TempFolder game_;
};

TEST_F(LongPlay, TheSameMixOfScreensHoldsTheSamePictures) {
  EngineDriver engine(game_.path());
  engine.run_frames(200);
  click(engine, 320, 240);  // a page into the history
  open_screen(engine, "セーブ");
  click(engine, FIRST_SLOT_X, FIRST_SLOT_Y);
  right_click(engine);
  ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE);

  constexpr int N = 5;
  for (int cycle = 0; cycle < N; ++cycle) ASSERT_NO_FATAL_FAILURE(play_mix(engine)) << "cycle " << cycle;
  const PictureMemory after_n = picture_memory();
  for (int cycle = N; cycle < 4 * N; ++cycle) ASSERT_NO_FATAL_FAILURE(play_mix(engine)) << "cycle " << cycle;
  const PictureMemory after_4n = picture_memory();

  EXPECT_EQ(after_4n.counts, after_n.counts) << after_n.counts.soft_images << " soft images and "
                                             << after_n.counts.graphs << " graphs after " << N << " cycles, "
                                             << after_4n.counts.soft_images << " and " << after_4n.counts.graphs
                                             << " after " << 4 * N;
  EXPECT_LT(std::abs(after_4n.bytes - after_n.bytes), int64_t{1} << 20)
      << after_n.bytes << " bytes after " << N << " cycles, " << after_4n.bytes << " after " << 4 * N;
}

}  // namespace

// A small game whose script keeps the load screen open: every button of the
// save and load screen clicked as the player would, with the slot files
// checked after each, and the screen's Move run through the emaki program
// itself, which starts from the real start-up rather than the tests' reset.
// Also the screen's questions (overwrite, delete, load, overwrite copy)
// declined and then met by the notice of a failed quick save, which must
// never carry them out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/little_endian.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/save_screen.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using Bytes = std::vector<uint8_t>;

// Two slots a row, two rows a page; the buttons at the rectangles below.
constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiSaveButtons\"\n"
    "window_title = \"Emaki save buttons\"\n"
    "game_width = 640\n"
    "game_height = 480\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n"
    "slot_columns = 2\n"
    "slot_rows = 2\n"
    "save_pages = 3\n"
    "slot_x = 100\n"
    "slot_y = 60\n"
    "slot_step_x = 240\n"
    "slot_step_y = 140\n"
    "slot_width = 200\n"
    "slot_height = 100\n"
    "thumb_width = 64\n"
    "thumb_height = 48\n"
    "thumb_x = 560\n"
    "thumb_y = 300\n"
    "page_tab_x = 300\n"
    "page_tab_y = 10\n"
    "page_tab_width = 60\n"
    "page_tab_height = 30\n"
    "page_tab_step_x = 70\n"
    "save_mode1_rect = 20, 150, 80, 180\n"
    "save_mode2_rect = 20, 200, 80, 230\n"
    "save_mode3_rect = 20, 250, 80, 280\n"
    "save_prev_page_rect = 20, 320, 45, 340\n"
    "save_next_page_rect = 55, 320, 80, 340\n"
    "save_close_rect = 20, 400, 80, 440\n"
    "save_to_save_rect = 440, 400, 520, 440\n"
    "save_to_load_rect = 540, 400, 620, 440\n";

// The script opens the load screen again whenever it closes.
constexpr const char* START_SCRIPT = "@BG S0F0,0\n!S1=1\n:TOP\n@LOAD 0\n@GO TOP\n";

struct Point {
  int x;
  int y;
};
constexpr Point TO_SAVE = {480, 420};
constexpr Point TO_LOAD = {580, 420};
constexpr Point DELETE = {50, 165};
constexpr Point COPY = {50, 215};
constexpr Point MOVE = {50, 265};
constexpr Point PREVIOUS_PAGE = {30, 330};
constexpr Point NEXT_PAGE = {65, 330};
constexpr Point CLOSE = {50, 420};
constexpr Point SLOT[4] = {{200, 100}, {440, 100}, {200, 240}, {440, 240}};  // by place on the page
Point tab(int page) { return {330 + 70 * page, 25}; }

void build_game(const TempFolder& game, const std::string& config = GAME_CONFIG,
                const char* start_script = START_SCRIPT) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), config));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", start_script)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic, {});
}

std::string slot_path(const TempFolder& game, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "save/save%02d.sav", slot);
  return game.file(name);
}

Bytes slot_bytes(const TempFolder& game, int slot) {
  return fs::exists(slot_path(game, slot)) ? test_support::read_bytes(slot_path(game, slot)) : Bytes{};
}

// V1 as the slot file keeps it: bank V follows the record and the thumbnail.
int saved_v1(const TempFolder& game, int slot) {
  const Bytes file = slot_bytes(game, slot);
  const size_t at = SAVE_RECORD_SIZE + 64 * 48 * 4 + 2;
  if (file.size() < at + 2) return -1;
  return static_cast<int16_t>(read_le16(&file[at]));
}

bool screen_ready() {
  return g_words.OverlayMode == OVERLAY_SAVE_LOAD && g_words.BlockingEffect == 0 && g_words.ConfirmKind == 0;
}

class SaveScreenButtons : public ::testing::Test {
 protected:
  void SetUp() override { build_game(game_); }

  void point(EngineDriver& engine, Point at) {
    kit::inject_mouse_move(at.x, at.y);
    engine.run_frames(1);
  }
  // A press and release at the point, then a frame with the button up.
  void click(EngineDriver& engine, Point at, int buttons = kit::MOUSE_INPUT_LEFT) {
    point(engine, at);
    kit::inject_click(buttons);
    engine.run_frames(2);
  }
  void key(EngineDriver& engine, int code) {
    engine.key_at(engine.frames_run(), code);
    engine.run_frames(3);
  }
  static Point panel_left_button() { return {g_confirm_panel.left_x + 4, g_confirm_panel.left_y + 4}; }
  static Point panel_right_button() { return {g_confirm_panel.right_x + 4, g_confirm_panel.right_y + 4}; }
  // The confirmation panel's yes.
  void answer_yes(EngineDriver& engine, int kind) {
    ASSERT_EQ(g_words.ConfirmKind, kind);
    click(engine, panel_left_button());
    ASSERT_EQ(g_words.ConfirmKind, 0);
  }
  // Saves into a slot of the page shown with V1 at value.
  void save_with(EngineDriver& engine, int place, int value) {
    g_banks.V[1] = static_cast<int16_t>(value);
    click(engine, SLOT[place]);
  }

  TempFolder game_;
};

TEST_F(SaveScreenButtons, EveryButtonActsOnTheSlotFiles) {
  EngineDriver engine(game_.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  ASSERT_TRUE(engine.run_until(screen_ready));
  EXPECT_EQ(g_save_screen.mode, 0);

  click(engine, TO_SAVE);
  EXPECT_EQ(g_save_screen.mode, 1);
  save_with(engine, 0, 1);
  save_with(engine, 1, 2);
  EXPECT_EQ(saved_v1(game_, 1), 1);
  EXPECT_EQ(saved_v1(game_, 2), 2);
  save_with(engine, 0, 3);  // a used slot asks first
  answer_yes(engine, CONFIRM_KIND_OVERWRITE_SAVE);
  EXPECT_EQ(saved_v1(game_, 1), 3);

  click(engine, COPY);
  click(engine, SLOT[0]);
  click(engine, SLOT[2]);
  EXPECT_EQ(slot_bytes(game_, 3), slot_bytes(game_, 1)) << "copy to an empty slot";
  click(engine, COPY);
  click(engine, SLOT[1]);
  click(engine, SLOT[2]);
  answer_yes(engine, CONFIRM_KIND_OVERWRITE_COPY);
  EXPECT_EQ(saved_v1(game_, 3), 2) << "copy over a used slot";

  const Bytes third = slot_bytes(game_, 3);
  click(engine, MOVE);
  click(engine, SLOT[2]);
  click(engine, SLOT[3]);
  EXPECT_FALSE(fs::exists(slot_path(game_, 3))) << "move to an empty slot";
  EXPECT_EQ(slot_bytes(game_, 4), third);

  const Bytes first = slot_bytes(game_, 1);
  const Bytes second = slot_bytes(game_, 2);
  click(engine, MOVE);
  click(engine, SLOT[0]);
  click(engine, SLOT[1]);
  EXPECT_EQ(slot_bytes(game_, 1), second) << "move as a swap";
  EXPECT_EQ(slot_bytes(game_, 2), first);

  click(engine, DELETE);
  click(engine, SLOT[3]);
  answer_yes(engine, CONFIRM_KIND_DELETE);
  EXPECT_FALSE(fs::exists(slot_path(game_, 4)));

  click(engine, tab(1));
  EXPECT_EQ(g_save_slots.current_page, 1);
  save_with(engine, 0, 5);
  EXPECT_EQ(saved_v1(game_, 5), 5) << "the first slot of the second page";
  click(engine, NEXT_PAGE);
  EXPECT_EQ(g_save_slots.current_page, 2);
  click(engine, NEXT_PAGE);
  EXPECT_EQ(g_save_slots.current_page, 0) << "the arrows wrap round";
  click(engine, PREVIOUS_PAGE);
  EXPECT_EQ(g_save_slots.current_page, 2);
  click(engine, tab(0));

  click(engine, TO_LOAD);
  EXPECT_EQ(g_save_screen.mode, 0);
  g_banks.V[1] = 99;
  click(engine, SLOT[1]);
  answer_yes(engine, CONFIRM_KIND_LOAD);
  EXPECT_EQ(g_banks.V[1], 3) << "slot 2 holds the first save since the swap";
  ASSERT_TRUE(engine.run_until(screen_ready)) << "the loaded game stands at LOAD 0 again";

  kit::inject_mouse_move(CLOSE.x, CLOSE.y);
  engine.run_frames(1);
  kit::inject_click(kit::MOUSE_INPUT_LEFT);
  engine.run_frames(1);
  EXPECT_NE(g_words.OverlayMode, OVERLAY_SAVE_LOAD);
  EXPECT_TRUE(engine.run_until(screen_ready)) << "the script opens it again";
  for (int slot : {1, 2, 5}) EXPECT_TRUE(fs::exists(slot_path(game_, slot))) << slot;
  for (int slot : {3, 4, 6}) EXPECT_FALSE(fs::exists(slot_path(game_, slot))) << slot;
}

// A question the player declined (no, a right click, Escape) stays
// declined: the notice of a later failed quick save, outside the screen,
// answers only itself, however it is acknowledged (its OK, a click at the
// left rectangle, which counts though no button is drawn there, or Enter
// with the pointer there). The slot files stay as they were and nothing is
// loaded.
TEST_F(SaveScreenButtons, ANoticeNeverCarriesOutADeclinedQuestion) {
  // A game in play that waits for clicks for ever; page 3 (slots 9 to 12)
  // takes the quick saves.
  build_game(game_, std::string(GAME_CONFIG) + "quick_save_page = 3\n", "@BG S0F0,0\n!S1=1\n:TOP\n@CLICK\n@GO TOP\n");
  using Step = std::function<void(EngineDriver&)>;
  const struct {
    const char* name;
    int kind;
    Step ask;  // in save mode, with slots 1 and 2 used
  } questions[] = {
      {"overwrite save", CONFIRM_KIND_OVERWRITE_SAVE, [this](EngineDriver& e) { click(e, SLOT[0]); }},
      {"delete", CONFIRM_KIND_DELETE,
       [this](EngineDriver& e) {
         click(e, DELETE);
         click(e, SLOT[0]);
       }},
      {"load", CONFIRM_KIND_LOAD,
       [this](EngineDriver& e) {
         click(e, TO_LOAD);
         click(e, SLOT[0]);
       }},
      {"overwrite copy", CONFIRM_KIND_OVERWRITE_COPY,
       [this](EngineDriver& e) {
         click(e, COPY);
         click(e, SLOT[0]);
         click(e, SLOT[1]);
       }},
  };
  const struct {
    const char* name;
    Step act;
  } declines[] = {
      {"no", [this](EngineDriver& e) { click(e, panel_right_button()); }},
      {"a right click", [this](EngineDriver& e) { click(e, {600, 300}, kit::MOUSE_INPUT_RIGHT); }},
      {"Escape", [this](EngineDriver& e) { key(e, kit::KEY_ESCAPE); }},
  }, acknowledgements[] = {
      {"its OK", [this](EngineDriver& e) { click(e, panel_right_button()); }},
      {"a click at the left rectangle", [this](EngineDriver& e) { click(e, panel_left_button()); }},
      {"Enter with the pointer there",
       [this](EngineDriver& e) {
         point(e, panel_left_button());
         key(e, kit::KEY_RETURN);
       }},
  };
  size_t row = 0;
  for (const auto& question : questions) {
    for (const auto& acknowledge : acknowledgements) {
      const auto& decline = declines[row++ % std::size(declines)];
      const std::string name = std::string(question.name) + ", " + decline.name + ", then " + acknowledge.name;
      fs::remove_all(game_.file("save"));
      EngineDriver engine(game_.path());
      ASSERT_EQ(engine.start_result(), EngineStart::RUNNING) << name;
      ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 2; })) << name;
      engine.run_frames(1);  // the window menu follows S1 at the next frame
      ASSERT_TRUE(kit::choose_menu_item({platform::utf8_to_cp932("セーブ")})) << name;
      ASSERT_TRUE(engine.run_until(screen_ready)) << name;
      save_with(engine, 0, 1);
      save_with(engine, 1, 2);
      question.ask(engine);
      ASSERT_EQ(g_words.ConfirmKind, question.kind) << name;
      decline.act(engine);
      ASSERT_EQ(g_words.ConfirmKind, 0) << name;
      click(engine, CLOSE);
      ASSERT_EQ(g_words.OverlayMode, OVERLAY_NONE) << name;

      const Bytes first = slot_bytes(game_, 1);
      const Bytes second = slot_bytes(game_, 2);
      ASSERT_FALSE(first.empty()) << name;
      g_banks.V[1] = 77;  // a load would put back the saved 1
      // The quick save's new file cannot be written where a folder stands.
      fs::create_directories(game_.file("save/save09.sav.new"));
      key(engine, kit::KEY_S);
      ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_CANNOT_SAVE) << name;
      acknowledge.act(engine);
      engine.run_frames(3);

      EXPECT_EQ(g_words.ConfirmKind, 0) << name;
      EXPECT_TRUE(slot_bytes(game_, 1) == first) << name;
      EXPECT_TRUE(slot_bytes(game_, 2) == second) << name;
      EXPECT_EQ(g_banks.V[1], 77) << name << ": nothing was loaded";
    }
  }
}

// The program as the player starts it: the screen's Move used to crash it,
// since the renames it goes through got their values only from the tests'
// reset.
TEST_F(SaveScreenButtons, TheProgramMovesAndSwapsSaves) {
  struct Case {
    const char* name;
    const char* input;
    std::vector<int> used_after;
    std::vector<int> empty_after;
  };
  const Case cases[] = {
      {"move to an empty slot",
       "20 click 480 420\n30 click 200 100\n40 click 50 265\n50 click 200 100\n60 click 440 100\n", {2}, {1}},
      {"move as a swap",
       "20 click 480 420\n30 click 200 100\n35 click 440 100\n40 click 50 265\n50 click 200 100\n"
       "60 click 440 100\n",
       {1, 2},
       {3}},
  };
  for (const Case& c : cases) {
    fs::remove_all(game_.file("save"));
    TempFolder private_folder;
    std::ofstream(private_folder.file("input.txt")) << c.input;
    const test_support::ProgramRun run = test_support::run_program(
        {EMAKI_ENGINE_PATH, "--headless", "--frames", "80", "--input", private_folder.file("input.txt"), game_.path()},
        {.set = {"XDG_RUNTIME_DIR=" + private_folder.path(), "XDG_CONFIG_HOME=" + private_folder.path(),
                 "EMAKI_HEADLESS=1"},
         .remove = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
    EXPECT_EQ(run.exit_code, 0) << c.name << "\n" << run.all_text();
    for (int slot : c.used_after) EXPECT_TRUE(fs::exists(slot_path(game_, slot))) << c.name << " slot " << slot;
    for (int slot : c.empty_after) EXPECT_FALSE(fs::exists(slot_path(game_, slot))) << c.name << " slot " << slot;
    EXPECT_TRUE(fs::exists(slot_path(game_, 0))) << c.name << ": the system data file is written at the end";
  }
}

}  // namespace

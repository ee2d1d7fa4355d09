// A blocking move or fade runs modal frames, whose input can load a game or
// go back to the title. The animation then ends at once: it writes nothing
// more into the new scene, and the script runs on from where the load or the
// return put it, exactly as after the same load from an ordinary frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/slot.h"
#include "shell/game_frame.h"
#include "shell/input_routing.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

using test_support::TempFolder;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiModalLoad\"\n"
    "window_title = \"Emaki modal load\"\n"
    "game_width = 640\n"
    "game_height = 480\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n"
    "slot_columns = 2\n"
    "slot_rows = 5\n"
    "save_pages = 2\n"
    "quick_save_page = 1\n"
    "slot_x = 40\n"
    "slot_y = 60\n"
    "slot_step_x = 300\n"
    "slot_step_y = 80\n"
    "slot_width = 280\n"
    "slot_height = 70\n"
    "thumb_width = 64\n"
    "thumb_height = 48\n";

// The blocking animation stands between a wait, during which the quick save
// is made, and a line that shows the script moved on.
std::string start_script(const std::string& motion) {
  return "!S1=1\n"
         "@BG S444,0\n"
         "@OBJ_SET 0,R,100,100,0\n"
         "@SPR CH,0\n"
         "@SLEEP 500\n" +
         motion +
         "\n"
         "@BG S0F0,0\n"
         "!V7=1\n"
         "@SLEEP 99999\n";
}

void build_game(const TempFolder& game, const std::string& motion) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", start_script(motion)),
                              test_support::script_entry("stitle", "!V9=1\n@SLEEP 99999\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("R", 40, 40, 0xFFFF0000u),
                              test_support::solid_picture_entry("CH", 100, 200, 0xFF00FF00u)});
}

// What a load must leave the same.
struct Scene {
  std::vector<int32_t> s;
  int32_t pc = 0;
  int block_depth = 0;
  int game_mode = 0;
  std::string script;
  std::string background;
  std::string sprite;
  std::string character;

  static Scene now() {
    Scene scene{.s = std::vector<int32_t>(g_banks.S.begin(), g_banks.S.end()),
                .pc = g_script.slots[0].pc,
                .block_depth = g_interpreter.BlockDepth,
                .game_mode = g_words.GameMode,
                .script = g_strings.script_slot_names[0],
                .background = g_strings.background_name,
                .sprite = g_strings.sprite_names[0],
                .character = g_strings.character_names[0]};
    scene.s[5] = 0;  // every poll writes the buttons here
    return scene;
  }
};

void expect_same_scene(const Scene& got, const Scene& want, const std::string& name) {
  for (size_t i = 0; i < want.s.size(); ++i) EXPECT_EQ(got.s[i], want.s[i]) << name << ": S" << i;
  EXPECT_EQ(got.pc, want.pc) << name;
  EXPECT_EQ(got.block_depth, want.block_depth) << name;
  EXPECT_EQ(got.game_mode, want.game_mode) << name;
  EXPECT_EQ(got.script, want.script) << name;
  EXPECT_EQ(got.background, want.background) << name;
  EXPECT_EQ(got.sprite, want.sprite) << name;
  EXPECT_EQ(got.character, want.character) << name;
}

// One input of an action: given once its condition holds.
struct InputStep {
  std::function<bool()> ready;
  std::function<void()> give;
};

bool always() { return true; }
void choose_menu(const char* caption) { kit::inject_menu_selection(platform::utf8_to_cp932(caption)); }
bool load_screen_ready() { return g_words.OverlayMode == OVERLAY_SAVE_LOAD && g_words.BlockingEffect == 0; }
bool panel_open(int kind) { return g_words.ConfirmKind == kind; }

// A click goes over two polls: the pointer moves there, then presses.
struct PendingClick {
  bool waiting = false;
};
PendingClick g_pending;
void click_at(int x, int y) {
  kit::inject_mouse_move(x, y);
  g_pending.waiting = true;
}
void click_panel_yes() { click_at(g_confirm_panel.left_x + 4, g_confirm_panel.left_y + 4); }

enum class Action { QuickLoad, LoadScreen, ReturnToTitle };

std::vector<InputStep> steps_of(Action action) {
  switch (action) {
    case Action::QuickLoad:
      return {{always, [] { kit::inject_key(kit::KEY_L, true); }}};
    case Action::LoadScreen:
      return {{always, [] { choose_menu("ロード"); }},
              {load_screen_ready, [] { click_at(100, 90); }},  // slot 1, the quick save
              {[] { return panel_open(CONFIRM_KIND_LOAD); }, click_panel_yes}};
    case Action::ReturnToTitle:
      return {{always, [] { choose_menu("タイトルへ戻る"); }},
              {[] { return panel_open(CONFIRM_KIND_TITLE); }, click_panel_yes}};
  }
  return {};
}

// Input given on modal frames from the fifth on. The frame loop's own frames
// advance frame_counter and a modal frame does not, so every poll after the
// first within one count is a modal frame's.
struct ModalInput {
  int counter = -1;
  int modal_frame = 0;
  std::vector<InputStep> steps;
  size_t next = 0;
  bool done() const { return next == steps.size() && !g_pending.waiting; }
};
ModalInput g_modal;

bool poll_injecting_on_modal_frames() {
  if (g_system.frame_counter != g_modal.counter) {
    g_modal.counter = g_system.frame_counter;
    g_modal.modal_frame = 0;
  } else if (++g_modal.modal_frame >= 5) {
    if (g_pending.waiting) {
      kit::inject_click(kit::MOUSE_INPUT_LEFT);
      g_pending.waiting = false;
    } else if (g_modal.next < g_modal.steps.size() && g_modal.steps[g_modal.next].ready()) {
      g_modal.steps[g_modal.next++].give();
    }
  }
  return poll_input();
}

struct MotionCase {
  const char* name;
  const char* motion;
};
const MotionCase MOTIONS[] = {
    {"sprite move", "@OBJ_MOV 0,1000,700,500"},
    {"character move", "@MOV_SPR 0,1000,300,-300"},
    {"character fade", "@OUT_SPR 0,1000,0,0"},
};

constexpr int QUICK_SAVE_FRAME = 10;  // during the wait before the animation

bool animation_done() { return g_banks.V[7] == 1; }

// The scene right after the action, given on ordinary frames once the
// animation is over.
Scene after_plain(const TempFolder& game, Action action) {
  EngineDriver engine(game.path());
  engine.key_at(QUICK_SAVE_FRAME, kit::KEY_S);
  EXPECT_TRUE(engine.run_until(animation_done));
  for (const InputStep& step : steps_of(action)) {
    EXPECT_TRUE(engine.run_until(step.ready));
    step.give();
    engine.run_frames(1);
    if (g_pending.waiting) {
      kit::inject_click(kit::MOUSE_INPUT_LEFT);
      g_pending.waiting = false;
      engine.run_frames(1);
    }
  }
  return Scene::now();
}

TEST(ModalLoad, AnActionDuringABlockingAnimationEndsIt) {
  const struct {
    const char* name;
    Action action;
  } actions[] = {
      {"quick load", Action::QuickLoad},
      {"load screen", Action::LoadScreen},
      {"return to title", Action::ReturnToTitle},
  };
  for (const MotionCase& motion : MOTIONS) {
    TempFolder game;
    build_game(game, motion.motion);
    for (const auto& action : actions) {
      const std::string name = std::string(motion.name) + " x " + action.name;
      std::filesystem::remove_all(game.file("save"));
      const Scene want = after_plain(game, action.action);
      std::filesystem::remove_all(game.file("save"));
      g_modal = ModalInput{.steps = steps_of(action.action)};
      EngineDriver engine(game.path(), [] { g_frame_hooks.poll_input = poll_injecting_on_modal_frames; });
      engine.key_at(QUICK_SAVE_FRAME, kit::KEY_S);
      ASSERT_TRUE(engine.run_until([] { return g_modal.done(); })) << name;
      kit::inject_key(kit::KEY_L, false);
      const Scene got = Scene::now();
      if (action.action == Action::ReturnToTitle) {
        // The scene before the return was caught mid-way, so only the
        // script's place and the scene the return made are compared.
        EXPECT_EQ(got.script, want.script) << name;
        EXPECT_EQ(got.pc, want.pc) << name;
        EXPECT_EQ(got.block_depth, want.block_depth) << name;
        EXPECT_EQ(got.background, want.background) << name;
      } else {
        expect_same_scene(got, want, name);
      }
      EXPECT_FALSE(animation_done()) << name << ": the old session ran on";
      engine.run_frames(3);
      EXPECT_FALSE(animation_done()) << name;
    }
  }
}

}  // namespace

// The demo game from its title: a name typed in the name panel, a quick save
// and a quick load in the story, and the system data file the run leaves
// read back by the next run.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/frame.h"
#include "kit/headless.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "screens/confirm_panel.h"
#include "screens/saves.h"
#include "screens/system_data.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/slot.h"
#include "script/script_loader.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoSaveTest, NameQuickSaveQuickLoadAndTheSystemDataFile) {
  const test_support::DemoGameCopy game;
  {
    EngineDriver engine(game.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    ASSERT_TRUE(reach_demo_title(engine));
    ASSERT_TRUE(engine.click_choice_item(1));  // 名前を変える
    engine.run_frames(2);
    ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_NAME_ENTRY);
    kit::inject_text("たろう");
    engine.key_at(engine.frames_run(), kit::KEY_RETURN);
    engine.run_frames(2);
    EXPECT_EQ(g_words.ConfirmKind, 0);
    EXPECT_EQ(g_strings.names[0], platform::utf8_to_cp932("たろう"));

    ASSERT_TRUE(reach_demo_title(engine));
    ASSERT_TRUE(engine.click_choice_item(0));  // はじめから
    engine.run_frames(3);
    ASSERT_EQ(g_strings.script_slot_names[0], "STORY");
    ASSERT_EQ(g_words.ConfirmKind, CONFIRM_KIND_NAME_ENTRY);  // the story asks the name first
    engine.key_at(engine.frames_run(), kit::KEY_RETURN);
    engine.run_frames(3);
    ASSERT_EQ(g_words.ConfirmKind, 0);
    ASSERT_TRUE(quick_save());
    const int32_t saved_pc = GameState()[802];  // the instruction being run resumes
    EXPECT_TRUE(fs::exists(game.file("save/save81.sav")));
    g_words.TextState = 0;
    engine.run_frames(30);
    ASSERT_NE(g_script.slots[0].pc, saved_pc);
    quick_load();
    EXPECT_EQ(g_script.slots[0].pc, saved_pc);
    SettingsBlock()[90] = 123;
    g_flags.ReadTextBits[100] = 0x20;
    engine.end();
  }
  EXPECT_EQ(fs::file_size(game.file("save/save00.sav")), SYSTEM_DATA_SIZE);
  EngineDriver again(game.path());
  ASSERT_EQ(again.start_result(), EngineStart::RUNNING);
  EXPECT_EQ(SettingsBlock()[90], 123);
  EXPECT_EQ(g_flags.ReadTextBits[100], 0x20);
}

}  // namespace

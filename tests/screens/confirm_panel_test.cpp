// Confirmation panels: texts from "_sys_mes", the layout of message lines and
// buttons, the saved notice's fade, name entry and the start-up notice.
#include <gtest/gtest.h>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "kit/text_input.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "screens/confirm_panel.h"
#include "screens/save_fixture.h"
#include "script/operation_log.h"
#include "shell/input_routing.h"

namespace {

using save_test::SaveFixture;

// Names and panel texts are compared in CP932, so UTF-8 literals are converted first.
std::string sjis(const char* utf8) { return platform::utf8_to_cp932(utf8); }

class ConfirmPanelTest : public SaveFixture {
 protected:
  void SetUp() override {
    // The panel is solid white, so over the black screen of draw_frame its blue byte shows how
    // opaque it is drawn.
    std::vector<authoring::PackEntry> pictures = {save_test::solid_picture("SYS_PANEL", 300, 200, 255, 255, 255)};
    const char* buttons[] = {"SYS_PANEL_O1", "SYS_PANEL_O2", "SYS_PANEL_Y1", "SYS_PANEL_Y2", "SYS_PANEL_N1",
                             "SYS_PANEL_N2"};
    // Button greys run from 10 to 15 in the order of buttons, so a pixel's blue byte names the
    // picture drawn: 10 for O1, 12 for Y1, 13 for Y2, 14 for N1.
    for (int i = 0; i < 6; ++i) {
      const auto grey = static_cast<uint8_t>(10 + i);
      pictures.push_back(save_test::solid_picture(buttons[i], 60, 20, grey, grey, grey));
    }
    // CONFIRM_EXIT appears twice, once with a comma and once with a colon, CONFIRM_SAVED has no
    // text, and CONFIRM_CANTSAVE and CONFIRM_CHANGE_NAME are absent, so they keep the texts the
    // test expects by default.
    add_script("_SYS_MES", {"CONFIRM_EXIT,first", "CONFIRM_EXIT:second", "SOMETHING,else", "CONFIRM_SAVED"});
    begin({"Hello."}, pictures);
    g_system.game_width = 640;
    g_system.game_height = 480;
    g_config.text_pitch_x = 24;
    kit::resize_back_buffer(640, 480);
    // The current name starts as the default, which Escape and an empty Enter restore in
    // NameEntryKeepsDoubleByteNames.
    g_strings.default_names[0] = sjis("名無し");
    g_strings.names[0] = g_strings.default_names[0];
    g_strings.registry_key = "EmakiTest";
    g_strings.registry_section = "Game";
  }
  void TearDown() override { kit::resize_back_buffer(0, 0); }

  uint32_t pixel(int x, int y) { return kit::back_buffer().pixels[y * 640 + x]; }
  // One frame of the panel over a black screen.
  void draw_frame() {
    kit::ClsDrawScreen();
    draw_confirm_panel();
  }
  void point_at(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    confirm_panel_hit_test();
  }
  std::string stored_name() {
    platform::reset_text_store();
    return platform::read_store_string("Software\\EmakiTest", "Game", "NAME1", "<none>");
  }
  // Types into the name input and presses a key, as the player would.
  void type_and_press(const std::string& utf8, int key) {
    // The key goes down and up before one frame is drawn, and the tests check the panel only after
    // that frame.
    kit::inject_text(utf8);
    kit::inject_key(key, true);
    kit::inject_key(key, false);
    draw_frame();
  }
};

TEST_F(ConfirmPanelTest, SystemMessagesTakeTheLastLineOfEachKey) {
  // Of the two CONFIRM_EXIT lines the later one, "second", is kept.
  load_system_messages();
  EXPECT_EQ(g_strings.confirm_texts[CONFIRM_EXIT], "second");
  EXPECT_EQ(g_strings.confirm_texts[CONFIRM_SAVED], "");  // a key without text gives an empty one
  EXPECT_EQ(g_strings.confirm_texts[CONFIRM_CANTSAVE], sjis("通常セーブ不可ページです"));
  EXPECT_EQ(g_strings.confirm_texts[CONFIRM_CHANGE_NAME], sjis("名前を変更しますか？"));
}

TEST_F(ConfirmPanelTest, LinesAreCentredOnTheTextHeight) {
  std::vector<std::string> log;
  set_operation_log(&log);
  open_confirm_panel("ab\ncd", CONFIRM_KIND_QUIT);
  set_operation_log(nullptr);
  const int id = g_confirm_panel.text_image;
  // Each line is drawn into the panel's text image at x 138, "cd" 32 below "ab".
  EXPECT_NE(std::find(log.begin(), log.end(), "draw_text_line(ab,138,34," + std::to_string(id) + ",24)"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "draw_text_line(cd,138,66," + std::to_string(id) + ",24)"), log.end());
  EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_QUIT);
  // Closing clears ConfirmKind and sets panel_graph back to -1.
  close_confirm_panel();
  EXPECT_EQ(g_words.ConfirmKind, 0);
  EXPECT_EQ(g_confirm_panel.panel_graph, -1);
}

TEST_F(ConfirmPanelTest, TheSavedNoticeFadesInStandsAndFadesOut) {
  open_confirm_panel("saved", CONFIRM_KIND_SAVED_NOTICE);
  const int x = g_confirm_panel.panel_x + 5;
  const int y = g_confirm_panel.panel_y + 5;
  // The alpha rises 32 a frame to 224 at frame 7, is held at 255 from frame 8 to 24, then falls 32
  // a frame to 255 − 7 × 32 = 31 at frame 31.
  const std::map<int, int> wanted = {{7, 224}, {8, 255}, {23, 255}, {24, 255}, {31, 31}};
  for (int frame = 1; frame <= 31; ++frame) {
    draw_frame();
    if (wanted.count(frame)) {
      EXPECT_NEAR(pixel(x, y) & 0xFF, wanted.at(frame), 1) << "frame " << frame;
    }
  }
  EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_SAVED_NOTICE);
  // The 32nd frame closes the notice with no input.
  draw_frame();
  EXPECT_EQ(g_words.ConfirmKind, 0);
  open_confirm_panel("saved", CONFIRM_KIND_SAVED_NOTICE);
  // A right click closes the notice before its fade ends.
  confirm_panel_input(kit::MOUSE_INPUT_RIGHT);
  EXPECT_EQ(g_words.ConfirmKind, 0);
}

TEST_F(ConfirmPanelTest, EachButtonAnswersWhereItIsDrawn) {
  // Moving the yes button up 60 puts the two buttons at different heights.
  g_config.panel_yes_y = -60;
  open_confirm_panel("quit?", CONFIRM_KIND_QUIT);
  const ConfirmPanel& panel = g_confirm_panel;
  ASSERT_NE(panel.left_y, panel.right_y);
  draw_frame();
  EXPECT_EQ(pixel(panel.left_x + 1, panel.left_y + 1) & 0xFF, 12u);    // yes
  EXPECT_EQ(pixel(panel.right_x + 1, panel.right_y + 1) & 0xFF, 14u);  // no
  // The no button's column at the yes button's row hits neither button, so hover stays 0; the yes
  // button itself gives 1.
  point_at(panel.right_x + 1, panel.left_y + 1);
  EXPECT_EQ(panel.hover, 0);
  point_at(panel.left_x + 1, panel.left_y + 1);
  EXPECT_EQ(panel.hover, 1);
  draw_frame();
  EXPECT_EQ(pixel(panel.left_x + 1, panel.left_y + 1) & 0xFF, 13u);  // yes, pointed at
  std::vector<std::string> log;
  set_operation_log(&log);
  // A left click while yes is pointed at sets QuitFlag and closes the panel.
  confirm_panel_input(kit::MOUSE_INPUT_LEFT);
  set_operation_log(nullptr);
  EXPECT_EQ(g_words.QuitFlag, 1);
  EXPECT_EQ(g_words.ConfirmKind, 0);
}

// The screen under a panel may leave its fade's blend set (the selection
// screen fading out); every panel but the saved notice draws opaque.
TEST_F(ConfirmPanelTest, PanelsDrawOpaqueWhateverBlendTheScreenUnderThemLeft) {
  // Each kind but the saved notice is drawn with an alpha blend of 120 still set and must show the
  // pure white panel anyway.
  for (int kind = CONFIRM_KIND_NAME_ENTRY; kind <= CONFIRM_KIND_CANNOT_SAVE; ++kind) {
    if (kind == CONFIRM_KIND_SAVED_NOTICE) continue;
    open_confirm_panel("?", kind);
    const ConfirmPanel& panel = g_confirm_panel;
    kit::ClsDrawScreen();
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 120);
    draw_confirm_panel();
    EXPECT_EQ(pixel(panel.panel_x + 5, panel.panel_y + 5), 0xFFFFFFFFu) << "kind " << kind;
    // The name entry and cannot-save panels show the single O1 button, grey 10, on the right; the
    // others show N1 there.
    const bool ok_button = kind == CONFIRM_KIND_NAME_ENTRY || kind == CONFIRM_KIND_CANNOT_SAVE;
    EXPECT_EQ(pixel(panel.right_x + 1, panel.right_y + 1) & 0xFF, ok_button ? 10u : 14u) << "kind " << kind;
    close_confirm_panel();
  }
}

TEST_F(ConfirmPanelTest, KeysUnderAPanelAreSwallowedButEscapeAndEnterAnswer) {
  open_confirm_panel("quit?", CONFIRM_KIND_QUIT);
  std::vector<std::string> log;
  set_operation_log(&log);
  GameState()[1] = 1;
  // S and W are reported as handled and cause no operation; Escape answers and closes the panel.
  EXPECT_TRUE(on_key_down(kit::KEY_S));
  EXPECT_TRUE(on_key_down(kit::KEY_W));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(on_key_down(kit::KEY_ESCAPE));
  set_operation_log(nullptr);
  EXPECT_EQ(g_words.ConfirmKind, 0);
}

TEST_F(ConfirmPanelTest, NameEntryKeepsDoubleByteNames) {
  GameState()[6] = 0;
  open_confirm_panel("name?", CONFIRM_KIND_NAME_ENTRY);
  // A name in single-byte letters is refused.
  type_and_press("taro", kit::KEY_RETURN);
  EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_NAME_ENTRY);  // refused: the input starts again, empty
  draw_frame();
  char typed[16] = {};
  ASSERT_EQ(kit::GetKeyInputString(typed, g_confirm_panel.name_input), 0);
  EXPECT_STREQ(typed, "");
  type_and_press("たろう", kit::KEY_RETURN);
  EXPECT_EQ(g_words.ConfirmKind, 0);
  EXPECT_EQ(g_strings.names[0], sjis("たろう"));
  EXPECT_EQ(stored_name(), sjis("たろう"));
  // An accepted name is kept in names[0], stored as NAME1, and sets GameState()[6] and
  // NameChangedFlag.
  EXPECT_EQ(GameState()[6], 1);
  EXPECT_EQ(g_words.NameChangedFlag, 1);

  open_confirm_panel("name?", CONFIRM_KIND_NAME_ENTRY);
  type_and_press("あいうえおかき", kit::KEY_RETURN);  // the seventh does not fit in 12 bytes
  EXPECT_EQ(g_strings.names[0], sjis("あいうえおか"));

  open_confirm_panel("name?", CONFIRM_KIND_NAME_ENTRY);
  // Backspace leaves the panel open; the right click then closes it without changing the name.
  type_and_press("はなこ", kit::KEY_BACK);
  confirm_panel_input(kit::MOUSE_INPUT_RIGHT);  // closes and keeps the name
  EXPECT_EQ(g_strings.names[0], sjis("あいうえおか"));

  // An empty Enter and Escape both restore the default name and clear GameState()[6].
  const char* keys_for_default[] = {"Enter on nothing", "Escape"};
  for (const char* how : keys_for_default) {
    open_confirm_panel("name?", CONFIRM_KIND_NAME_ENTRY);
    type_and_press("", how[0] == 'E' && how[1] == 'n' ? kit::KEY_RETURN : kit::KEY_ESCAPE);
    EXPECT_EQ(g_words.ConfirmKind, 0) << how;
    EXPECT_EQ(g_strings.names[0], g_strings.default_names[0]) << how;
    EXPECT_EQ(GameState()[6], 0) << how;
    // The name is moved off the default again so the next round can show the restore.
    g_strings.names[0] = sjis("たろう");
  }
}

TEST_F(ConfirmPanelTest, TheNoticeIsAGreyBoxWithWhiteText) {
  show_notice(sjis("起動に必要なファイルがみつかりません。"));
  kit::SetFontSize(24);
  const std::string text = sjis("起動に必要なファイルがみつかりません。");
  const int width = kit::GetDrawStringWidth(text.c_str(), static_cast<int>(text.size()));
  ASSERT_GT(width, 200);
  // The grey box is the text width plus 100, centred on the 640 wide screen.
  const int left = (640 - (width + 100)) / 2;
  // Just inside the box's left edge, 48 above the centre row 240, is grey; just outside it, at the
  // centre row, is black.
  EXPECT_EQ(pixel(left + 2, 240 - 48), 0xFF808080u);
  EXPECT_EQ(pixel(left - 2, 240), 0xFF000000u);
  int white = 0;
  // Whiteness is counted over the text's own width around row 240, where the text is drawn.
  for (int y = 230; y < 262; ++y)
    for (int x = (640 - width) / 2; x < (640 + width) / 2; ++x) white += (pixel(x, y) & 0xFF) > 240;
  EXPECT_GT(white, 50);
}

}  // namespace

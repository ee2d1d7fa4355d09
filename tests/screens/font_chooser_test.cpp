// The font chooser: its layout from the list of fonts, paging and hover,
// the size buttons with a right click, and applying an installed font.
#include "screens/font_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "platform/installed_fonts.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "present/glyph_atlas.h"
#include "screens/config_screen.h"
#include "script/banks.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/game_builder.h"
#include "support/test_fonts.h"

namespace {

class FontChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    g_system.game_width = 800;
    g_system.game_height = 600;
    g_config.font_size = 24;
    g_config.text_font_size = 24;
  }
  void TearDown() override { reset_engine_state(); }

  // Applying a font writes the glyph cache into the game folder: here, not
  // the folder the suite runs in.
  test_support::TempFolder game_;
  test_support::InFolder in_game_{game_.path()};

  void open_with(int count) {
    g_startup.InstalledFonts.clear();
    for (int i = 0; i < count; ++i) g_startup.InstalledFonts.push_back("F" + std::to_string(i));
    open_font_panel();
  }
  // Hovers the place (0-47) of the page.
  int hover_place(int place) {
    g_system.mouse_x = g_font_panel.x + place / 16 * 200 + 50;
    g_system.mouse_y = g_font_panel.y + 32 + place % 16 * 20 + 5;
    font_panel_hit_test();
    return g_font_panel.hover;
  }
  void hover_strip(int x) {
    g_system.mouse_x = g_font_panel.x + x;
    g_system.mouse_y = g_font_panel.y + 10;
    font_panel_hit_test();
  }
};

TEST_F(FontChooserTest, LayoutFollowsTheNumberOfFonts) {
  const struct {
    int count, columns, rows, pages;
  } cases[] = {{0, 1, 0, 1}, {10, 1, 10, 1}, {16, 1, 16, 1}, {17, 2, 16, 1},
               {40, 3, 16, 1}, {48, 3, 16, 1}, {60, 3, 16, 2}, {96, 3, 16, 2}};
  for (const auto& c : cases) {
    open_with(c.count);
    EXPECT_EQ(g_font_panel.columns, c.columns) << c.count;
    EXPECT_EQ(g_font_panel.rows, c.rows) << c.count;
    EXPECT_EQ(g_font_panel.page_count, c.pages) << c.count;
    int width = 0, height = 0;
    kit::GetSoftImageSize(g_font_panel.image, &width, &height);
    EXPECT_EQ(width, c.columns * 200);
    EXPECT_EQ(height, c.rows * 20 + 32);
  }
  open_with(10);
  EXPECT_EQ(g_font_panel.x, (800 - 200 - 16) / 2);
  EXPECT_EQ(g_font_panel.y, (600 - 10 * 20 - 32) / 2);
  // The hit test counts from the same place: the first row starts 32
  // pixels below the panel's top.
  g_system.mouse_x = 292 + 50;
  g_system.mouse_y = 184 + 32 + 5;
  font_panel_hit_test();
  EXPECT_EQ(g_font_panel.hover, 1);
}

TEST_F(FontChooserTest, PagesAndPlaces) {
  open_with(60);
  EXPECT_EQ(hover_place(47), 48);
  hover_strip(250);  // the next page
  ASSERT_EQ(g_font_panel.hover, 106);
  font_panel_input(1);
  EXPECT_EQ(g_font_panel.page, 1);
  EXPECT_EQ(hover_place(11), 12);
  for (int place : {12, 20, 47}) EXPECT_EQ(hover_place(place), 0) << place;
  hover_place(2);
  font_panel_input(1);
  EXPECT_EQ(g_font_panel.chosen_font, 51);
  hover_strip(250);
  font_panel_input(1);  // from the last page back to the first
  EXPECT_EQ(g_font_panel.page, 0);
  hover_strip(210);
  font_panel_input(1);  // and from the first to the last
  EXPECT_EQ(g_font_panel.page, 1);
  hover_strip(300);
  EXPECT_EQ(g_font_panel.hover, 0);
}

TEST_F(FontChooserTest, RightClickRestoresBoldAndSizeButKeepsTheTextSize) {
  open_with(3);
  hover_strip(90);  // "大"
  font_panel_input(1);
  EXPECT_EQ(SettingsBlock()[53], 1);
  EXPECT_EQ(g_config.text_font_size, 26);
  hover_strip(10);  // bold
  font_panel_input(1);
  EXPECT_EQ(SettingsBlock()[52], 1);
  font_panel_input(2);
  EXPECT_FALSE(g_font_panel.open);
  EXPECT_EQ(SettingsBlock()[52], 0);
  EXPECT_EQ(SettingsBlock()[53], 0);
  EXPECT_EQ(g_config.text_font_size, 26);
  // The sizes stay within the text sizes the atlas allows.
  g_config.font_size = 8;
  open_with(3);
  hover_strip(120);  // "小"
  font_panel_input(1);
  EXPECT_EQ(g_config.text_font_size, 8);
}

TEST_F(FontChooserTest, ApplyingAnInstalledFontRebuildsTheAtlas) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  test_support::PrivateTextStore store;
  g_strings.registry_key = "EmakiTest";
  g_strings.registry_section = "Game";
  g_startup.InstalledFonts = platform::japanese_font_names(platform::installed_font_families());
  // The Japanese family names alone (the test fonts hold IPAGothic and its
  // proportional face).
  const auto& fonts = g_startup.InstalledFonts;
  const auto gothic = std::find(fonts.begin(), fonts.end(), platform::utf8_to_cp932("IPAゴシック"));
  ASSERT_NE(gothic, fonts.end());
  for (const std::string& name : fonts) EXPECT_EQ(name.find("IPAGothic"), std::string::npos);
  test_support::size_empty_glyph_atlas(24);
  g_strings.font_name = "unlisted";
  open_font_panel();
  EXPECT_EQ(g_font_panel.chosen_font, 0);
  hover_place(int(gothic - fonts.begin()));
  font_panel_input(1);
  hover_strip(160);  // "適用"
  font_panel_input(1);
  EXPECT_FALSE(g_font_panel.open);
  EXPECT_EQ(g_strings.font_name, *gothic);
  const auto& cells = g_startup.atlas.cells;
  EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](uint8_t v) { return v != 0; }));
  // The configuration screen stores the name as it closes.
  close_config_screen(0);
  platform::reset_text_store();
  EXPECT_EQ(platform::read_store_string("Software\\EmakiTest", "Game", "FONT_NAME", ""), g_strings.font_name);
}

}  // namespace

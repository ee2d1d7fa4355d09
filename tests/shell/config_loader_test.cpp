/*
 * Runs load_settings against configurations written from text, hand-made byte files, random bytes
 * and values put in a private text store, then checks the engine globals it fills. The fixture's
 * load makes a fresh store and a fresh configuration before each read, so each table case starts
 * from its own values only. kBase supplies the key, the section, an 800 by 600 size and a default
 * name, and every table case builds on it. The other tests build the store and file themselves to
 * reach the missing, empty, short, oversized and random cases. They check both the result code and
 * the line written to standard error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/sjis.h"
#include "platform/text_store.h"
#include "script/banks.h"
#include "shell/config.h"
#include "shell/new_game.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

// The player values live here when the configuration names its key and section.
const char* const kKey = "Software\\Maker";
const char* const kSection = "Game";
// Every table case starts from this text; its registry_key and registry_section are what make the
// loader read the store under kKey and kSection.
const char* const kBase =
    "registry_key = \"Maker\"\nregistry_section = \"Game\"\ngame_width = 800\ngame_height = 600\n"
    "default_names[0] = \"Hero\"\n";

// One store entry, written as a string under kKey and kSection before the loader runs; entries
// such as FONT_ADJ, NAME1 and CFG_SCR steer the cases below.
struct StoredValue {
  const char* name;
  const char* value;
};

// what labels the trace and stored fills the store; check runs only after load returned
// SETTINGS_LOADED, because the ASSERT before it ends the test otherwise.
struct LoaderCase {
  const char* what;
  std::string description;  // after kBase
  std::vector<StoredValue> stored;
  std::function<void()> check;
};

// Engine state is reset both before and after each test, so globals filled by one test never reach
// the next.
class ConfigLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }

  // Writes the configuration and the stored values into fresh places and
  // runs the loader in the game folder.
  int load(const std::string& description, const std::vector<StoredValue>& stored = {}) {
    store_.reset();  // the old store puts the environment back first
    // A new private store for each load, so entries written for an earlier case are gone before
    // this case's values go in.
    store_ = std::make_unique<test_support::PrivateTextStore>();
    for (const StoredValue& v : stored) platform::write_store_string(kKey, kSection, v.name, v.value);
    // The text store is reset after the values are written, and the engine state after that, so
    // the loader starts from this case's values alone.
    platform::reset_text_store();
    reset_engine_state();
    // The size above holds unless a case chooses a size code of its own.
    const char* size_code = description.find("screen_size_code") == std::string::npos ? "screen_size_code = 4\n" : "";
    // For example the case for size code 3 names its own code, so nothing is appended and 1280 by
    // 720 replaces kBase's 800 by 600.
    EXPECT_TRUE(test_support::write_game_config(game_.path(), std::string(kBase) + size_code + description));
    test_support::InFolder inside(game_.path());
    return load_settings();
  }

  test_support::TempFolder game_;
  std::unique_ptr<test_support::PrivateTextStore> store_;
};

std::string item(int n, const char* rect) { return "config_items[" + std::to_string(n) + "] = " + rect + "\n"; }

TEST_F(ConfigLoaderTest, EdgeCases) {
  // The cases only compare numbered entries of this block with the values they set.
  auto& settings = SettingsBlock();
  const std::vector<LoaderCase> cases = {
      {"screen size code 3 replaces the size",
       "screen_size_code = 3\n",
       {},
       [] {
         // Code 3 brings a size of its own, overriding kBase's game_width and game_height.
         EXPECT_EQ(g_system.game_width, 1280);
         EXPECT_EQ(g_system.game_height, 720);
       }},
      {"screen size code 4 keeps the size",
       "",
       {},
       [] {
         EXPECT_EQ(g_system.game_width, 800);
         EXPECT_EQ(g_system.game_height, 600);
       }},
      {"character x in percent",
       "character_x_explicit = 1\ncharacter_x = 50, 100\n",
       {},
       [] {
         // Explicit mode 1 reads character_x as percent of the game width: 50 of 800 gives 400 and
         // 100 gives 800, while mode 2 below takes 50 as pixels; the anchor line of 90 is likewise
         // 90 percent of 600, which is 540.
         EXPECT_EQ(g_config.character_x[0], 400);
         EXPECT_EQ(g_config.character_x[1], 800);
       }},
      {"character x in pixels",
       "character_x_explicit = 2\ncharacter_x = 50\n",
       {},
       [] { EXPECT_EQ(g_config.character_x[0], 50); }},
      {"anchor line in percent of the height",
       "character_anchor_line = 90\n",
       {},
       [] { EXPECT_EQ(g_config.character_anchor_line, 540); }},
      {"zeros that stand for defaults",
       "",
       {},
       [&] {
         // Nothing sets these, so the loader turns its zeros into defaults; the auto and typing
         // speeds are also copied into the settings block.
         EXPECT_EQ(g_config.slot_columns, 2);
         EXPECT_EQ(g_config.slot_rows, 5);
         EXPECT_EQ(g_config.save_pages, 10);
         EXPECT_EQ(g_config.voice_volume_scale[15], 256);
         EXPECT_EQ(g_config.default_auto_speed, 127);
         EXPECT_EQ(settings[69], 127);
         EXPECT_EQ(g_config.default_typing_speed, 100);
         EXPECT_EQ(settings[58], 100);
       }},
      {"values that are given stay",
       "slot_columns = 3\nvoice_volume_scale[0] = 128\ndefault_auto_speed = 9\n",
       {},
       [&] {
         EXPECT_EQ(g_config.slot_columns, 3);
         EXPECT_EQ(g_config.voice_volume_scale[0], 128);
         EXPECT_EQ(settings[69], 9);
       }},
      {"colours and tints",
       "game_colours = 0xFFEEDD, 0x010203\ndefault_tint_red = 10\ndefault_tint_green = 20\n"
       "default_tint_blue = 30\ndefault_window_alpha = 200\n",
       {},
       [&] {
         // The colours keep their given values; the red, green and blue tints and the window alpha
         // land in settings entries 48, 47, 46 and 67.
         EXPECT_EQ(g_config.game_colours[0], 0xFFEEDD);
         EXPECT_EQ(g_config.game_colours[1], 0x010203);
         EXPECT_EQ(settings[48], 10);
         EXPECT_EQ(settings[47], 20);
         EXPECT_EQ(settings[46], 30);
         EXPECT_EQ(settings[67], 200);
       }},
      {"setting defaults",
       "default_right_button = 1\ndefault_keep_voice = 2\ndefault_read_colour = 3\n"
       "default_skip_after_choice = 4\ndefault_wheel_up = 5\ndefault_skip_mode = 6\n"
       "default_sound_global = 1\n",
       {},
       [&] {
         EXPECT_EQ(settings[66], 1);
         EXPECT_EQ(settings[63], 2);
         EXPECT_EQ(settings[54], 3);
         EXPECT_EQ(settings[55], 4);
         EXPECT_EQ(settings[56], 5);
         EXPECT_EQ(settings[65], 6);
         EXPECT_EQ(settings[57], 1);
       }},
      {"FONT_ADJ 1 makes the text larger",
       "font_size = 24\n",
       {{"FONT_ADJ", "1"}},
       [&] {
         // FONT_ADJ 1 adds 2 to the 24 of font_size, giving 26, and FONT_ADJ 2 takes 2 off, giving
         // 22; the size is then held between 8 and 64, so 4 - 2 becomes 8 and 200 + 2 becomes 64.
         EXPECT_EQ(g_config.text_font_size, 26);
         EXPECT_EQ(settings[53], 1);
       }},
      {"FONT_ADJ 2 makes it smaller",
       "font_size = 24\n",
       {{"FONT_ADJ", "2"}},
       [] { EXPECT_EQ(g_config.text_font_size, 22); }},
      {"FONT_ADJ outside 0 to 2 reads as 0",
       "font_size = 24\n",
       {{"FONT_ADJ", "7"}},
       [&] {
         EXPECT_EQ(g_config.text_font_size, 24);
         EXPECT_EQ(settings[53], 0);
       }},
      {"a tiny font becomes 8 pixels",
       "font_size = 4\n",
       {{"FONT_ADJ", "2"}},
       [] { EXPECT_EQ(g_config.text_font_size, 8); }},
      {"a huge font is drawn at 64 pixels",
       "font_size = 200\n",
       {{"FONT_ADJ", "1"}},
       [] { EXPECT_EQ(g_config.text_font_size, 64); }},
      {"a hidden voice switch drops its pattern",
       "voice_pattern[0] = \"ab\"\n" + item(32, "0, 10, 20, 30") + "voice_pattern[1] = \"abcd\"\n" +
           item(33, "1, 10, 20, 30") + item(34, "1, 10, 20, 30"),
       {},
       [] {
         // Item 32 is hidden, so pattern 0 is dropped; pattern 1 is kept in upper case with item
         // 33 shown, while item 34, with no pattern of its own, ends hidden.
         EXPECT_EQ(g_strings.voice_name_patterns[0], "");
         EXPECT_EQ(g_config_items[32].type, 0);
         EXPECT_EQ(g_strings.voice_name_patterns[1], "ABCD");
         EXPECT_EQ(g_config_items[33].type, 1);
         EXPECT_EQ(g_config_items[34].type, 0);  // no pattern
       }},
      {"items 71 and 72 are always there, 89 on never",
       item(5, "1, 1, 0, 1") + item(6, "1, 1, 1, 1"),
       {},
       [] {
         // Items 71 and 72 show although nothing sets them, and every item from 89 up to
         // CONFIG_ITEM_COUNT stays hidden; item 5, with 0 as its third number, is hidden while
         // item 6 with 1 there shows.
         EXPECT_EQ(g_config_items[71].type, 1);
         EXPECT_EQ(g_config_items[72].type, 1);
         EXPECT_EQ(g_config_items[5].type, 0);
         EXPECT_EQ(g_config_items[6].type, 1);
         for (int i = 89; i < CONFIG_ITEM_COUNT; ++i) EXPECT_EQ(g_config_items[i].type, 0);
       }},
      {"game options need their variable",
       item(48, "1, 1, 5, 5") + item(51, "1, 1, 5, 5") + "option_variable[1] = 1000\n" + item(52, "1, 1, 5, 5"),
       {},
       [] {
         // Items 48 and 51 stay hidden while their option variables are unset; item 52 shows once
         // option_variable[1] is set to 1000.
         EXPECT_EQ(g_config_items[48].type, 0);
         EXPECT_EQ(g_config_items[51].type, 0);
         EXPECT_EQ(g_config_items[52].type, 1);
         EXPECT_EQ(g_config.option_variable[1], 1000);
       }},
      {"option ids are signed 16-bit",
       "option_variable[0] = -2\n",
       {},
       [] { EXPECT_EQ(g_config.option_variable[0], -2); }},
      {"NAME1 absent keeps the default name",
       "",
       {},
       [] {
         // With no NAME1 stored, kBase's name stays and both the name-changed flag and state entry
         // 6 stay 0; the next case's stored NAME1 sets both to 1.
         EXPECT_EQ(g_strings.names[0], "Hero");
         EXPECT_EQ(g_words.NameChangedFlag, 0);
         EXPECT_EQ(GameState()[6], 0);
       }},
      {"NAME1 changed",
       "",
       {{"NAME1", "Other"}},
       [] {
         EXPECT_EQ(g_strings.names[0], "Other");
         EXPECT_EQ(g_words.NameChangedFlag, 1);
         EXPECT_EQ(GameState()[6], 1);
       }},
      {"player values",
       "default_screen_mode = 3\n",
       {{"FS_X", "1920"}, {"FS_Y", "1080"}, {"FONT_PRIMITIVE", "1"}, {"FONT_NAME", "Font"}, {"SOUND_GLOBAL", "1"}},
       [&] {
         // The stored values override the configuration, while the screen mode still comes from
         // default_screen_mode since no CFG_SCR is stored.
         EXPECT_EQ(g_words.ScreenMode, 3);
         EXPECT_EQ(g_config.fixed_fullscreen_width, 1920);
         EXPECT_EQ(g_config.fixed_fullscreen_height, 1080);
         EXPECT_EQ(g_config.font_primitive, 1);
         EXPECT_EQ(g_strings.font_name, "Font");
         EXPECT_EQ(settings[57], 1);
       }},
      {"a stored CFG_SCR wins over the default",
       "default_screen_mode = 3\n",
       {{"CFG_SCR", "1"}},
       [] { EXPECT_EQ(g_words.ScreenMode, 1); }},
      {"screen modes outside 0 to 3 read as a window",
       "",
       {{"CFG_SCR", "9"}},
       [] { EXPECT_EQ(g_words.ScreenMode, 0); }},
      {"the debug editor has its default",
       "",
       {},
       [] {
         // The command is held as CP932 bytes, so it is converted to UTF-8 before the comparison.
         EXPECT_EQ(platform::cp932_to_utf8(g_config.debug_editor_command),
                   "c:\\Program Files\\Hidemaru\\hidemaru.exe /j行数 ファイルパス");
       }},
  };
  // Each case reloads from scratch through load, and SCOPED_TRACE names the case in any failure.
  for (const LoaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(load(c.description, c.stored), SETTINGS_LOADED);
    c.check();
  }
}

// With no registry_key or registry_section in the file, the key comes from config_name and the
// section from window_title, and the CFG_SCR of 2 stored under them is read.
TEST_F(ConfigLoaderTest, EmptyKeyAndSectionFallBackToNameAndTitle) {
  test_support::PrivateTextStore store;
  platform::write_store_integer("Software\\GameName", "The Title", "CFG_SCR", 2);
  platform::reset_text_store();
  ASSERT_TRUE(test_support::write_game_config(game_.path(),
                                              "config_name = \"GameName\"\nwindow_title = \"The Title\"\ngame_width = "
                                              "640\ngame_height = 480\nscreen_size_code = 4\n"));
  test_support::InFolder inside(game_.path());
  ASSERT_EQ(load_settings(), SETTINGS_LOADED);
  EXPECT_EQ(g_strings.registry_key, "GameName");
  EXPECT_EQ(g_strings.registry_section, "The Title");
  EXPECT_EQ(g_words.ScreenMode, 2);
  // The player values key is the key name with "Software\\" in front.
  EXPECT_EQ(player_values_key(), "Software\\GameName");
}

TEST_F(ConfigLoaderTest, MissingFileReadsNothing) {
  test_support::PrivateTextStore store;
  // A CFG_SCR is stored, yet without a file nothing is read: the screen mode, the game width and
  // settings entry 58 all stay 0.
  platform::write_store_integer(kKey, kSection, "CFG_SCR", 2);
  test_support::InFolder inside(game_.path());
  EXPECT_EQ(load_settings(), SETTINGS_NO_FILE);
  EXPECT_EQ(g_words.ScreenMode, 0);
  EXPECT_EQ(g_system.game_width, 0);
  EXPECT_EQ(SettingsBlock()[58], 0);
}

// Widths and heights outside 1 to 8192 are refused with SETTINGS_UNUSABLE and a message naming
// that range; the other dimension gets a usable value, so only one is ever wrong.
TEST_F(ConfigLoaderTest, UnusableGameSizesStopTheStart) {
  const char* const sizes[] = {"game_width = 0\n", "game_width = -5\n", "game_height = 8193\n"};
  for (const char* size : sizes) {
    SCOPED_TRACE(size);
    test_support::PrivateTextStore store;
    std::string description = std::string("screen_size_code = 4\n") + size;
    if (!std::string(size).starts_with("game_width")) description += "game_width = 640\n";
    if (!std::string(size).starts_with("game_height")) description += "game_height = 480\n";
    ASSERT_TRUE(test_support::write_game_config(game_.path(), description));
    test_support::InFolder inside(game_.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_settings(), SETTINGS_UNUSABLE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1 to 8192 pixels"), std::string::npos);
  }
  // The largest size is still a game.
  ASSERT_TRUE(
      test_support::write_game_config(game_.path(), "screen_size_code = 4\ngame_width = 8192\ngame_height = 1\n"));
  test_support::InFolder inside(game_.path());
  EXPECT_EQ(load_settings(), SETTINGS_LOADED);
}

// Only 600 of 2048 bytes: the width and height are little-endian 16-bit values from byte 512 and
// byte 520 holds size code 4; everything past byte 599 reads as 0, so choice_gap is 0 while the
// zero slot_rows still takes its default of 5.
TEST_F(ConfigLoaderTest, ShortFileReadsAsZerosPastItsEnd) {
  test_support::PrivateTextStore store;
  std::vector<char> bytes(600, 0);
  bytes[512] = static_cast<char>(0x80);  // game width 640
  bytes[513] = 0x02;
  bytes[514] = static_cast<char>(0xE0);  // game height 480
  bytes[515] = 0x01;
  bytes[520] = 4;
  std::ofstream(game_.file("_config.kru"), std::ios::binary).write(bytes.data(), bytes.size());
  test_support::InFolder inside(game_.path());
  testing::internal::CaptureStderr();
  ASSERT_EQ(load_settings(), SETTINGS_LOADED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "emaki: _CONFIG.KRU is 600 bytes long, not 2048; the missing bytes read as 0\n");
  EXPECT_EQ(g_system.game_width, 640);
  EXPECT_EQ(g_config.choice_gap, 0);
  EXPECT_EQ(g_config.slot_rows, 5);
}

// Both lengths are refused: an empty file, and 515 bytes, one short of the 516 that reach the
// height's second byte.
TEST_F(ConfigLoaderTest, AnEmptyFileOrOneEndingBeforeTheGameSizeStopsTheStart) {
  test_support::PrivateTextStore store;
  const struct {
    size_t length;
    const char* said;
  } cases[] = {
      {0, "emaki: _CONFIG.KRU is empty\n"},
      {515, "emaki: _CONFIG.KRU is 515 bytes long and ends before the game size; it needs at least 516\n"},
  };
  for (const auto& c : cases) {
    std::vector<char> bytes(c.length, 0);
    if (c.length > 514) bytes[512] = 100;  // a width, but the height's second byte is missing
    std::ofstream(game_.file("_CONFIG.KRU"), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    test_support::InFolder inside(game_.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_settings(), SETTINGS_UNUSABLE) << c.length;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
}

// 255 by 255 slots a page is more than the loader allows and a plate 32767 wide is wider than the
// 800 game, so both are reported; the width falls to 800 and the height of 100 stays, while 10 by
// 10 with screen-sized plates passes without a word.
TEST_F(ConfigLoaderTest, ASaveLayoutAskingForMoreIsToldAndPlatesStayScreenSized) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(load("slot_columns = 255\nslot_rows = 255\nslot_width = 32767\nslot_height = 100\n"), SETTINGS_LOADED);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("_CONFIG.KRU: 255 x 255 save slots a page"), std::string::npos) << said;
  EXPECT_NE(said.find("plates of 32767 x 100"), std::string::npos) << said;
  EXPECT_EQ(g_config.slot_width, 800);
  EXPECT_EQ(g_config.slot_height, 100);

  testing::internal::CaptureStderr();
  ASSERT_EQ(load("slot_columns = 10\nslot_rows = 10\nslot_width = 800\nslot_height = 600\n"), SETTINGS_LOADED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Damaged files of any length and content are read or refused, never more,
// and a new game starts from what was read.
TEST_F(ConfigLoaderTest, RandomBytesAreReadOrRefused) {
  test_support::PrivateTextStore store;
  // The fixed seed makes every round the same on each run; lengths from 0 to 2099 take in empty,
  // short, full-length and longer files.
  std::mt19937 random(1234);
  for (int round = 0; round < 100; ++round) {
    std::vector<char> bytes(random() % 2100);
    for (char& byte : bytes) byte = static_cast<char>(random());
    // Half the rounds carry a size code from 0 to 3, so the loaded path is tried along with the
    // refused one.
    if (round % 2 == 0 && bytes.size() > 521) bytes[520] = static_cast<char>(round % 4);  // a usable size code
    std::ofstream(game_.file("_CONFIG.KRU"), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    reset_engine_state();
    test_support::InFolder inside(game_.path());
    testing::internal::CaptureStderr();
    const int result = load_settings();
    // Captured only to keep the loader's warnings out of the test output; the text is not checked.
    testing::internal::GetCapturedStderr();
    // SETTINGS_NO_FILE is never right here, since a file was written in every round.
    ASSERT_TRUE(result == SETTINGS_LOADED || result == SETTINGS_UNUSABLE) << "round " << round;
    if (result == SETTINGS_LOADED) {
      reset_game_variables();  // a new game reads the file's layout, colours and option variables
      EXPECT_GE(g_config.text_font_size, 8);
      EXPECT_LE(g_strings.voice_name_patterns[0].size(), 4u);
      EXPECT_LE(g_strings.window_title.size(), 64u);
      EXPECT_GE(g_words.ScreenMode, 0);
      EXPECT_LE(g_words.ScreenMode, 3);
    }
  }
}

// GAME_SET_DIR stored under this key sends the loader into the game folder even when it starts
// elsewhere; once game_folder_given is set the stored folder is ignored and the empty working
// folder has no configuration.
TEST_F(ConfigLoaderTest, StoredGameFolderUnlessTheCommandLineNamedOne) {
  test_support::PrivateTextStore store;
  test_support::TempFolder elsewhere;
  ASSERT_TRUE(test_support::write_game_config(game_.path(), "screen_size_code = 1\n"));
  platform::write_store_string("Software\\Tessavorne", "KARU", "GAME_SET_DIR", game_.path());
  {
    test_support::InFolder inside(elsewhere.path());
    EXPECT_EQ(load_settings(), SETTINGS_LOADED);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(game_.path()));
  }
  reset_engine_state();
  g_config.game_folder_given = true;
  test_support::InFolder inside(elsewhere.path());
  EXPECT_EQ(load_settings(), SETTINGS_NO_FILE);
}

}  // namespace

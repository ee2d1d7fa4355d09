// Slot files: a whole game written and read back, the history kept in the
// record, files refused before anything changes, and BREAK after a load.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "screens/save_fixture.h"
#include "screens/save_record.h"
#include "screens/save_screen.h"
#include "script/instruction_decoder.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "script/slot.h"

namespace {

using save_test::SaveFixture;
using Bytes = std::vector<uint8_t>;

const script_test::Source kMain = {"!V9000=1", "Hello.", "!V9001=2", "Bye."};

// Distinct values in every bank word, kept inside what a load accepts.
void pattern_banks(int seed) {
  for (size_t i = 0; i < g_banks.V.size(); ++i) g_banks.V[i] = static_cast<int16_t>(i * 7 + seed);
  for (size_t i = 0; i < g_banks.B.size(); ++i) g_banks.B[i] = static_cast<uint8_t>(i * 3 + seed);
  for (size_t i = 0; i < g_banks.F.size(); ++i) g_banks.F[i] = static_cast<uint8_t>(i * 5 + seed);
  for (size_t i = 0; i < g_banks.D.size(); ++i) g_banks.D[i] = static_cast<int32_t>(i * 1000003 + seed);
  for (size_t i = 0; i < g_banks.R.size(); ++i) g_banks.R[i] = static_cast<int32_t>(i * 999983 + seed);
  for (size_t i = 0; i < g_banks.L.size(); ++i) g_banks.L[i] = static_cast<int16_t>(i * 13 + seed);
  for (size_t i = 0; i < g_banks.S.size(); ++i) g_banks.S[i] = static_cast<int32_t>(i * 11 + seed);
  GameState()[1] = 1;
  for (int word = 150; word <= 161; ++word) GameState()[word] = 0;  // no background zoom
  GameState()[802] = g_script.slots[0].pc;
  GameState()[807] = 2;
  for (int i = 0; i < 10; ++i) g_script.call_stack.block_depths[i] = 0;
}

std::string sjis(const char* utf8) { return platform::utf8_to_cp932(utf8); }

void pattern_strings() {
  GlobalStrings& s = g_strings;
  s.background_name = sjis("背景");
  s.overlay_picture_name = "";
  s.rule_picture_name = std::string(255, 'r');
  for (int i = 0; i < 15; ++i) s.character_names[i] = "chara" + std::to_string(i);
  for (int i = 0; i < 32; ++i) s.sprite_names[i] = i % 2 ? "" : "sprite" + std::to_string(i);
  s.SpeakerName = sjis("太郎");
  s.last_voice_name = "v001";
  s.ThumbnailPictureName = "";
  for (int n = 4; n <= 9; ++n) s.names[n] = "name" + std::to_string(n);
  s.LoopSeName = "rain";
  s.face_picture_name = "";
  s.alternate_window_picture_name = "window2";
  s.HistorySpeaker = sjis("花子");
  s.HistoryVoices = "v1,v2";
  g_text.PageLines = {sjis("一行目"), "", "third"};
  g_history = HistoryPage{{"t1", "t2"}, {"b1", "b2"}, {"c1", "c2"}, {",", "s,v"}};
}

struct Snapshot {
  VariableBank banks;
  GlobalStrings strings;
  HistoryPage history;
  std::vector<std::string> page;
};

Snapshot snapshot() { return {g_banks, g_strings, g_history, g_text.PageLines}; }

void scramble() {
  pattern_banks(99);
  g_strings.background_name = "other";
  g_strings.character_names = {};
  g_strings.sprite_names = {};
  g_strings.LoopSeName.clear();
  g_text.PageLines = {"x"};
  g_history = HistoryPage{};
}

Bytes read_file(const std::string& path) { return test_support::read_bytes(path); }

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class SaveSlotTest : public SaveFixture {
 protected:
  // Clicks through waits until the next text line has been handed over.
  void play_until_text() {
    for (int turn = 0; turn < 10; ++turn) {
      g_words.TextState = 0;
      const int32_t pc = g_script.slots[0].pc;
      run_turn();
      if (g_words.TextState == 0 && g_script.slots[0].pc != pc && GameState()[802] == g_script.slots[0].pc) return;
    }
  }
};

TEST_F(SaveSlotTest, AGameComesBackWhole) {
  begin(kMain);
  run_turn();
  pattern_banks(1);
  pattern_strings();
  ASSERT_TRUE(write_save(1));
  const Snapshot saved = snapshot();
  EXPECT_EQ(read_file(slot_path(1)).size(), slot_size());
  EXPECT_EQ(g_save_slots.used[0], 1);
  EXPECT_EQ(g_save_slots.latest_save, 1);

  scramble();
  const Snapshot before_load = snapshot();
  ASSERT_TRUE(load_save(1));
  for (size_t i = 0; i < g_banks.V.size(); ++i) ASSERT_EQ(g_banks.V[i], saved.banks.V[i]) << i;
  for (size_t i = 0; i < 20000; ++i) ASSERT_EQ(g_banks.B[i], saved.banks.B[i]) << i;
  for (size_t i = 20000; i < 30000; ++i) ASSERT_EQ(g_banks.B[i], before_load.banks.B[i]) << "global " << i;
  EXPECT_EQ(g_banks.F, saved.banks.F);
  EXPECT_EQ(g_banks.D, saved.banks.D);
  EXPECT_EQ(g_banks.R, saved.banks.R);
  EXPECT_EQ(g_banks.L, saved.banks.L);
  for (size_t i = 0; i < g_banks.S.size(); ++i) {
    if (i == 6) {
      EXPECT_EQ(g_banks.S[i], before_load.banks.S[i]);
    } else if (i != 803 && i != 19) {  // the window style is rebuilt; the load's own transition clears S19
      ASSERT_EQ(g_banks.S[i], saved.banks.S[i]) << "S" << i;
    }
  }
  EXPECT_EQ(g_strings.background_name, saved.strings.background_name);
  EXPECT_EQ(g_strings.rule_picture_name, saved.strings.rule_picture_name);
  EXPECT_EQ(g_strings.character_names, saved.strings.character_names);
  EXPECT_EQ(g_strings.sprite_names, saved.strings.sprite_names);
  EXPECT_EQ(g_strings.names, saved.strings.names);
  EXPECT_EQ(g_strings.SpeakerName, saved.strings.SpeakerName);
  EXPECT_EQ(g_strings.LoopSeName, saved.strings.LoopSeName);
  EXPECT_EQ(g_strings.HistorySpeaker, saved.strings.HistorySpeaker);
  EXPECT_EQ(g_strings.HistoryVoices, saved.strings.HistoryVoices);
  EXPECT_EQ(g_strings.alternate_window_picture_name, saved.strings.alternate_window_picture_name);
  EXPECT_EQ(g_text.PageLines, saved.page);
  EXPECT_EQ(g_history.text, saved.history.text);
  EXPECT_EQ(g_history.voices, saved.history.voices);
  EXPECT_EQ(g_script.slots[0].pc, saved.banks.S[802]);
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  // The game has no sound or picture archive: only the saved looped effect
  // and pictures are missing.
  for (const std::string& error : errors)
    EXPECT_TRUE(error.starts_with("SE: ") || error.starts_with("GRA:")) << error;
}

TEST_F(SaveSlotTest, TheLoadCallsTheSceneBackInOrder) {
  begin(kMain);
  run_turn();
  pattern_strings();
  GameState()[808] = 4;
  ASSERT_TRUE(write_save(2));
  std::vector<std::string> log;
  set_operation_log(&log);
  ASSERT_TRUE(load_save(2));
  set_operation_log(nullptr);
  const std::vector<std::string> wanted = {
      "hide_sprite(-1)", "hide_character(-1)", "reset_scene_resources(0)", "restore_graphics(0)",
      "return_to_script_mode()", "load_background(" + g_strings.background_name + ",-1)",
      "load_overlay_picture(,-1)", "set_characters_keeping_moves(-1)", "reload_sprites()", "play_bgm(0)", "play_bgm(4)",
      "play_loop_se(rain,0)", "update_window_menu_enable(0)", "start_transition(15)",
      "restore_title_module_state()"};
  size_t next = 0;
  for (const std::string& entry : log)
    if (next < wanted.size() && entry == wanted[next]) ++next;
  EXPECT_EQ(next, wanted.size()) << "missing from the log: " << (next < wanted.size() ? wanted[next] : "");
}

// A missing slot is found only after the sprites and characters went, as
// the load's first step; a damaged file is refused before anything changes.
TEST_F(SaveSlotTest, ALoadOfAMissingSlotHidesTheSpritesAndCharactersOnly) {
  begin(kMain);
  run_turn();
  std::vector<std::string> log;
  set_operation_log(&log);
  EXPECT_FALSE(load_save(4));
  EXPECT_EQ(log, (std::vector<std::string>{"hide_sprite(-1)", "hide_character(-1)"}));
  EXPECT_EQ(g_words.ScriptRerunFlag, 0);
  log.clear();
  write_file(slot_path(4), Bytes(10, 1));
  EXPECT_FALSE(load_save(4));
  set_operation_log(nullptr);
  EXPECT_EQ(log, std::vector<std::string>{});
}

TEST_F(SaveSlotTest, HistoryKeepsTheNewestPagesThatFit) {
  begin(kMain);
  g_history = HistoryPage{};
  for (int i = 0; i < 300; ++i) {
    g_history.text.push_back(std::to_string(i) + std::string(150, 'x'));
    g_history.background.push_back("bg");
    g_history.characters.push_back("ch");
    g_history.voices.push_back(",");
  }
  const HistoryPage written = g_history;
  g_text.PageLines = {"a", ""};
  ASSERT_TRUE(write_save(1));
  g_history = HistoryPage{};
  ASSERT_TRUE(load_save(1));
  const size_t kept = g_history.text.size();
  ASSERT_GT(kept, 100u);
  ASSERT_LT(kept, 300u);
  EXPECT_TRUE(std::equal(g_history.text.begin(), g_history.text.end(), written.text.end() - kept));
  EXPECT_EQ(g_history.background.size(), kept);
  EXPECT_EQ(g_text.PageLines, std::vector<std::string>{"a"});  // a trailing empty line is lost
}

TEST_F(SaveSlotTest, NothingIsWrittenOutsideOrdinaryPlayOrOutsideTheSlots) {
  begin(kMain);
  GameState()[1] = 2;
  EXPECT_FALSE(write_save(1));
  GameState()[1] = 1;
  EXPECT_FALSE(write_save(101));
  EXPECT_FALSE(write_save(-1));
  EXPECT_TRUE(read_file(slot_path(1)).empty());
  EXPECT_TRUE(read_file(slot_path(0)).empty());
  EXPECT_FALSE(load_save(1));  // missing: nothing happens
  EXPECT_TRUE(errors.empty());
}

TEST_F(SaveSlotTest, FixedStringsTooLongForTheRecordRefuseTheSave) {
  begin(kMain);
  for (std::string& name : g_strings.sprite_names) name = std::string(1100, 's');
  EXPECT_FALSE(write_save(1));
  EXPECT_TRUE(read_file(slot_path(1)).empty());
}

// A save that cannot be written says on stderr what stays at the slot's
// name, and tells the player on screen with a notice of its own.
TEST_F(SaveSlotTest, AFailedSaveSaysWhatHappenedAndTellsThePlayer) {
  begin(kMain);
  g_config.quick_save_page = 2;
  ASSERT_EQ(mkdir(slot_path(3).c_str(), 0755), 0);
  ASSERT_EQ(mkdir(new_save_path(11).c_str(), 0755), 0);
  ASSERT_TRUE(std::ofstream(new_save_path(11) + "/block").good());
  const std::string notice = "open_confirm_panel(" + sjis("セーブできませんでした") + ",10)";
  const std::vector<std::pair<const char*, bool (*)()>> saves = {{"write_save", [] { return write_save(3); }},
                                                                 {"quick_save", quick_save}};
  for (const auto& [name, save] : saves) {
    std::vector<std::string> log;
    set_operation_log(&log);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save()) << name;
    const std::string told = testing::internal::GetCapturedStderr();
    set_operation_log(nullptr);
    EXPECT_NE(told.find("a folder stands at that name; nothing was saved"), std::string::npos) << name << ": " << told;
    EXPECT_EQ(told.find("previous save"), std::string::npos) << name << ": " << told;
    EXPECT_EQ(log, std::vector<std::string>{notice}) << name;
  }
}

// A damaged file changes nothing at all.
TEST_F(SaveSlotTest, DamagedFilesAreRefusedBeforeAnythingChanges) {
  begin(kMain);
  run_turn();
  pattern_banks(1);
  ASSERT_TRUE(write_save(1));
  const Bytes good = read_file(slot_path(1));
  const size_t banks_at = SAVE_RECORD_SIZE + thumbnail_bytes();
  auto with_word = [&](int word, int32_t value) {
    Bytes bytes = good;
    std::memcpy(bytes.data() + banks_at + 63250 + 4 * word, &value, 4);
    return bytes;
  };
  Bytes no_nul = good;
  std::memset(no_nul.data() + 2, 'x', SAVE_RECORD_SIZE - 2);
  Bytes other_script = good;
  std::memcpy(other_script.data() + std::string_view(reinterpret_cast<const char*>(good.data() + 2)).size() + 3, "MAXN", 4);
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"two bytes", Bytes(good.begin(), good.begin() + 2)},
      {"record only", Bytes(good.begin(), good.begin() + 32768)},
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
      {"no NUL", no_nul},
      {"block depth 12", with_word(801, 12)},
      {"call depth 11", with_word(800, 11)},
      {"return pc negative", with_word(825, -5)},
      {"line with no next line", with_word(850, INT32_MAX)},
      {"missing script", other_script},
  };
  for (const auto& [name, bytes] : cases) {
    pattern_banks(7);
    g_strings.background_name = "kept";
    g_words.QuitFlag = 0;
    const VariableBank before = g_banks;
    errors.clear();
    write_file(slot_path(1), bytes);
    EXPECT_FALSE(load_save(1)) << name;
    EXPECT_EQ(g_banks.V, before.V) << name;
    EXPECT_EQ(g_banks.S, before.S) << name;
    EXPECT_EQ(g_strings.background_name, "kept") << name;
    EXPECT_EQ(g_words.QuitFlag, 0) << name;
    EXPECT_FALSE(errors.empty()) << name;
  }
}

TEST_F(SaveSlotTest, ALoadWhoseLineMovedResumesAfterTheSavedLine) {
  begin({"!V1=1", "First.", "!V2=2", "Second.", "!V3=3"});
  run_turn();
  g_words.TextState = 0;
  run_turn();  // now at the second text
  ASSERT_TRUE(write_save(1));
  const int32_t saved_line = GameState()[850];
  Bytes bytes = read_file(slot_path(1));
  const int32_t odd_pc = 1;  // inside the first record
  std::memcpy(bytes.data() + SAVE_RECORD_SIZE + thumbnail_bytes() + 63250 + 4 * 802, &odd_pc, 4);
  write_file(slot_path(1), bytes);
  ASSERT_TRUE(load_save(1));
  DecodedInstruction ins;
  ASSERT_EQ(decode_instruction(g_script.slots[0], g_script.slots[0].pc, ins), DecodeResult::ok);
  EXPECT_GT(ins.line, saved_line);
}

// BREAK after a load leaves the block the saved game was in, though this run
// never opened it.
TEST_F(SaveSlotTest, BreakAfterLoadingLeavesTheLoopOrTheChoiceBlock) {
  begin({"@LOOP", "{", "!V1=V1+1", "@SELECT V5", "{", "<one", "Inside the choice.", "@IF V2=1", "@BREAK", "!V3=1",
         "<two", "!V3=2", "}", "Inside the loop.", "@BREAK", "}", "!V4=1", "Done."});
  g_banks.V[5] = 1;
  run_turn();  // stops at the text inside the choice
  g_words.TextState = 0;
  ASSERT_TRUE(write_save(1));
  g_interpreter = InterpreterWords{};
  g_banks.V[2] = 0;
  ASSERT_TRUE(load_save(1));
  end_transition();  // the load's fade-in would hold the script for its frames
  g_banks.V[2] = 1;
  play_until_text();  // the choice's BREAK, then the text in the loop
  EXPECT_EQ(g_banks.V[3], 0);
  ASSERT_TRUE(write_save(2));
  g_interpreter = InterpreterWords{};
  ASSERT_TRUE(load_save(2));
  end_transition();
  play_until_text();  // the loop's BREAK
  EXPECT_EQ(g_banks.V[4], 1);
  EXPECT_EQ(g_banks.V[1], 1);
  EXPECT_TRUE(errors.empty());
}

// The loop a called script was in is rebuilt above the caller's blocks as
// the save keeps them, not as the call stack before the load had them.
TEST_F(SaveSlotTest, BreakAfterLoadingLeavesALoopOfACalledScript) {
  add_script("SUB", {"@LOOP", "{", "!V1=V1+1", "Inside the loop.", "@BREAK", "}", "@RETURN"});
  begin({"@CALL SUB", "!V4=1", "Done."});
  run_turn();  // stops at the text inside the called script's loop
  g_words.TextState = 0;
  ASSERT_TRUE(write_save(1));
  g_interpreter = InterpreterWords{};
  g_script.call_stack.block_depths.fill(7);  // another game's calls
  ASSERT_TRUE(load_save(1));
  end_transition();
  play_until_text();  // the loop's BREAK, the return, then the text after the call
  EXPECT_EQ(g_banks.V[4], 1);
  EXPECT_EQ(g_banks.V[1], 1);
  EXPECT_TRUE(errors.empty());
}

}  // namespace

namespace {

// The thumbnail's first pixel as B, G, R, A.
std::array<uint8_t, 4> first_thumbnail_pixel(const std::string& path) {
  const Bytes file = test_support::read_bytes(path);
  if (file.size() < SAVE_RECORD_SIZE + 4) return {};
  return {file[SAVE_RECORD_SIZE], file[SAVE_RECORD_SIZE + 1], file[SAVE_RECORD_SIZE + 2], file[SAVE_RECORD_SIZE + 3]};
}

using SaveThumbnailTest = SaveFixture;

TEST_F(SaveThumbnailTest, APreparedPictureThenTheSaveThumbPictureThenTheScene) {
  begin(kMain, {save_test::solid_picture("THM1_S0F0", 32, 24, 0, 0, 200),
                save_test::solid_picture("BLUEPIC", 20, 20, 200, 0, 0)});
  struct Case {
    const char* background;
    const char* thumb_picture;
    std::array<uint8_t, 4> pixel;
  };
  const Case cases[] = {
      {"S0F0", "BLUEPIC", {0, 0, 200, 255}},  // the prepared picture comes first
      {"S00F", "BLUEPIC", {200, 0, 0, 255}},
      {"S00F", "MISSING", {0xF0, 0, 0, 255}},  // a picture that fails: the scene
  };
  for (const Case& c : cases) {
    g_strings.background_name = c.background;
    g_strings.ThumbnailPictureName = c.thumb_picture;
    ASSERT_TRUE(write_save(1));
    EXPECT_EQ(first_thumbnail_pixel(slot_path(1)), c.pixel) << c.background << " " << c.thumb_picture;
  }
}

// A thumbnail is made at most the game's size; the files written with the
// thumbnail as asked, or with none, still load, and the preview samples the
// larger thumbnail.
TEST_F(SaveThumbnailTest, AThumbnailLargerThanTheGameIsMadeAtMostItsSize) {
  begin(kMain);
  g_config.thumb_width = 80;  // the game is 64 x 48
  g_config.thumb_height = 30;
  g_strings.background_name = "S00F";
  ASSERT_TRUE(write_save(1));
  EXPECT_EQ(test_support::read_bytes(slot_path(1)).size(), SAVE_RECORD_SIZE + 64 * 30 * 4 + SAVE_BANKS_SIZE);
  EXPECT_EQ(first_thumbnail_pixel(slot_path(1)), (std::array<uint8_t, 4>{0xF0, 0, 0, 255}));
  pattern_banks(3);
  ASSERT_TRUE(write_save(2));
  const Bytes saved = test_support::read_bytes(slot_path(2));

  // The thumbnail as asked, 80 x 30, its red byte telling the column and
  // its green byte the row.
  Bytes as_asked(saved.begin(), saved.begin() + SAVE_RECORD_SIZE);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) as_asked.insert(as_asked.end(), {0, uint8_t(y), uint8_t(x), 0});
  as_asked.insert(as_asked.end(), saved.begin() + SAVE_RECORD_SIZE + 64 * 30 * 4, saved.end());
  write_file(slot_path(3), as_asked);
  // Earlier builds kept no thumbnail in such a game.
  Bytes without = saved;
  without.erase(without.begin() + SAVE_RECORD_SIZE, without.begin() + SAVE_RECORD_SIZE + 64 * 30 * 4);
  write_file(slot_path(4), without);
  for (int slot : {2, 3, 4}) {
    pattern_banks(5);
    EXPECT_TRUE(load_save(slot)) << slot;
    EXPECT_EQ(g_banks.V[1], static_cast<int16_t>(7 + 3)) << slot;
  }

  open_save_load_screen(0);
  EXPECT_EQ(load_slot_thumbnail(3), 1);
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(g_save_screen.preview.image, &width, &height);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(64, 30));
  const auto* preview = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(g_save_screen.preview.image));
  const uint8_t* last = preview + (29 * 64 + 63) * 4;
  EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{0, 29, 63 * 80 / 64, 255}));
  EXPECT_EQ(load_slot_thumbnail(4), 1);
  EXPECT_EQ(preview[3], 0) << "no thumbnail";
  close_save_load_screen();

  g_config.thumb_width = 16;
  g_config.thumb_height = 12;
  EXPECT_FALSE(slot_file_banks_at(without.size())) << "only where the thumbnail is larger than the game";
}

}  // namespace

namespace {

TEST_F(SaveThumbnailTest, TheZoomedViewIsSampledAndItsOutsideIsTransparent) {
  begin(kMain);
  // A zoom source whose red byte tells the column.
  const int source = kit::MakeARGB8ColorSoftImage(64, 48);
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(source));
  for (int i = 0; i < 64 * 48; ++i) {
    pixels[i * 4 + 2] = static_cast<uint8_t>(i % 64);
    pixels[i * 4 + 3] = 255;
  }
  g_background.zoom_image = source;
  g_strings.background_name = "S000";
  auto& s = GameState();
  s[150] = 2;
  s[151] = 2000 << 8;  // one source pixel a thumbnail pixel, from (centre - 8, centre - 6)
  s[155] = 64;
  s[156] = 48;
  s[153] = 32 << 8;
  s[154] = 24 << 8;
  ASSERT_TRUE(write_save(1));
  EXPECT_EQ(first_thumbnail_pixel(slot_path(1)), (std::array<uint8_t, 4>{0, 0, 24, 255}));
  s[153] = 0;  // the view starts 8 pixels left of the picture
  ASSERT_TRUE(write_save(1));
  EXPECT_EQ(first_thumbnail_pixel(slot_path(1)), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  s[151] = 255;  // a scale below 1 takes the scene
  ASSERT_TRUE(write_save(1));
  EXPECT_EQ(first_thumbnail_pixel(slot_path(1)), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  s[150] = 0;
  kit::DeleteSoftImage(source);
  g_background.zoom_image = -1;
}

}  // namespace

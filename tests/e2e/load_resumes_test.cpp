// A game saved, loaded and saved again is the same game. Each case
// quick-saves at a state (save 1), loads it in a fresh run in its own way
// and saves again at once (save 2): the two slot files are equal but for
// the date and time, and each, loaded in a fresh run and played on with the
// same input, shows the same screens; a case without auto mode, music or a
// random draw also shows the screens of the game played on without saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "platform/sjis.h"
#include "present/compositor.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "shell/game_frame.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/save_round_trip.h"
#include "support/test_fonts.h"

namespace {

using test_support::TempFolder;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiLoadResumes\"\n"
    "window_title = \"Emaki load resumes\"\n"
    "game_width = 640\n"
    "game_height = 480\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n"
    "quick_save_page = 1\n"
    "default_window_alpha = 255\n"
    "window_x = 40\n"
    "window_y = 360\n"
    "window_height = 110\n"
    "text_area_x = 20\n"
    "text_area_y = 10\n"
    "text_area_width = 520\n"
    "text_area_height = 90\n"
    "text_pitch_x = 32\n"
    "text_pitch_y = 40\n"
    "text_columns = 15\n"
    "text_lines = 2\n"
    "game_colours[0] = 0xFFFFFF\n";

// Four bands of 240 rows (or columns), so that which part of the picture a
// scroll ended on shows in the probes.
constexpr uint32_t BANDS[4] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u, 0xFFC0C000u};

authoring::PackEntry banded_picture(const std::string& name, int width, int height, bool across) {
  authoring::PixelImage image{width, height, {}};
  image.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t argb = BANDS[((across ? x : y) / 240) % 4];
      uint8_t* pixel = &image.bgra[(static_cast<size_t>(y) * width + x) * 4];
      for (int byte = 0; byte < 4; ++byte) pixel[byte] = static_cast<uint8_t>(argb >> (8 * byte));
    }
  }
  return test_support::pack_entry(name, authoring::encode_picture(image, 0));
}

// A click map over the whole picture above the window: the left half picks
// the first item, the right half the second.
constexpr const char* CLICK_MAPS = "#RULE_MAP_OLD\n:HALVES\nGRA:ROOM,PARK,0,0\n*left,0,0,320,300\n*right,320,0,640,300\n";

void build_game(const TempFolder& game, const std::string& start) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", "!S1=1\n" + start + "!V1=1\n@SLEEP 30000\n"),
                              test_support::script_entry("_MAP", CLICK_MAPS)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("sys_tw", 560, 110, 0xFF203060u),
                              test_support::solid_picture_entry("ROOM", 640, 480, 0xFF808080u),
                              test_support::solid_picture_entry("PARK", 640, 480, 0xFF20A040u),
                              test_support::solid_picture_entry("KAI", 80, 400, 0xFF00C0C0u),
                              test_support::solid_picture_entry("KEN", 80, 400, 0xFFC000C0u),
                              banded_picture("TALL", 640, 960, false), banded_picture("WIDE", 960, 480, true)});
  const auto five_seconds = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8 * 5000, 440, 0.5));
  test_support::write_bytes(game.file("kr_se.kru"),
                            authoring::write_kit_archive({{"RAIN.ogg", five_seconds}, {"CHIME.ogg", five_seconds}}, {}));
  test_support::write_bytes(
      game.file("kr_cv.kru"),
      authoring::write_kit_archive({{"V001.ogg", five_seconds}, {"VA.ogg", five_seconds}, {"VB.ogg", five_seconds}}, {}));
}

// What the player sees and hears, and where the story stands.
struct Seen {
  std::vector<std::pair<int, int>> glyphs;
  int text_state = 0;
  int game_mode = 0;
  std::vector<uint32_t> probes;  // above the message window
  uint64_t screen_hash = 0;      // the whole picture
  std::vector<bool> loops_playing;
  std::string loop_name;
  bool voice_playing = false;
  std::string last_voice;
  int story_done = 0;  // V1: the story ran past the case's lines
  int choice_value = 0;  // V2: the item a choice took

  static Seen now(const EngineDriver& engine) {
    Seen seen;
    seen.text_state = g_words.TextState;
    seen.game_mode = g_words.GameMode;
    seen.loop_name = g_strings.LoopSeName;
    seen.voice_playing = is_voice_playing();
    seen.last_voice = g_strings.last_voice_name;
    seen.story_done = g_banks.V[1];
    seen.choice_value = g_banks.V[2];
    for (const PageGlyph& glyph : g_page_glyphs) seen.glyphs.emplace_back(glyph.x, glyph.y);
    const kit::BackBuffer screen = engine.back_buffer();
    for (int y : {5, 100, 300}) {
      for (int x : {5, 60, 120, 320, 420, 520, 630})
        seen.probes.push_back(screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u);
    }
    seen.screen_hash = test_support::screen_hash(screen);
    for (const LoopSeChannel& loop : g_sound.loop) seen.loops_playing.push_back(loop.handle != -1);
    return seen;
  }
};

void expect_same(const Seen& loaded, const Seen& played, const std::string& where) {
  EXPECT_EQ(loaded.glyphs, played.glyphs) << where;
  EXPECT_EQ(loaded.text_state, played.text_state) << where;
  EXPECT_EQ(loaded.game_mode, played.game_mode) << where;
  EXPECT_EQ(loaded.probes, played.probes) << where;
  EXPECT_EQ(loaded.screen_hash, played.screen_hash) << where;
  EXPECT_EQ(loaded.loops_playing, played.loops_playing) << where;
  EXPECT_EQ(loaded.loop_name, played.loop_name) << where;
  EXPECT_EQ(loaded.voice_playing, played.voice_playing) << where;
  EXPECT_EQ(loaded.last_voice, played.last_voice) << where;
  EXPECT_EQ(loaded.story_done, played.story_done) << where;
  EXPECT_EQ(loaded.choice_value, played.choice_value) << where;
}

enum class Input { click, voice_replay, page_up, page_down, auto_mode, first_item, second_item, left_half };

// How the second run loads save 1 before it saves again at once.
enum class LoadWay {
  at_start,           // L in the run's third frame
  during_fade,        // past the first page, L while a blocking cross-fade runs
  during_shake,       // past the first page, L while the screen shakes
  by_title_choice,    // the second item of the opening choice runs @LOAD 1
};

struct LoadCase {
  const char* name;
  std::string start;                    // the case's lines of "_start"
  std::vector<Input> before_save;       // each given once the story waits
  std::function<bool()> save_when;
  std::vector<Input> after;             // given to every run, each then seen
  std::function<void(const Seen&)> check;  // on what a loaded run shows last
  LoadWay load_way = LoadWay::at_start;
  // Auto mode, music and random draws do not come back as they were: a
  // load ends auto mode and starts the music anew.
  bool plays_as_unsaved = true;
};

constexpr int SETTLE_FRAMES = 60;  // the load's fade-in ends well within

void give(EngineDriver& engine, Input input) {
  switch (input) {
    case Input::click: engine.click_at(engine.frames_run(), 320, 200); break;
    case Input::voice_replay: engine.key_at(engine.frames_run(), kit::KEY_R); break;
    case Input::page_up: engine.key_at(engine.frames_run(), kit::KEY_PGUP); break;
    case Input::page_down: engine.key_at(engine.frames_run(), kit::KEY_PGDN); break;
    case Input::auto_mode: engine.key_at(engine.frames_run(), kit::KEY_A); break;
    case Input::first_item: EXPECT_TRUE(engine.click_choice_item(0)); break;
    case Input::second_item: EXPECT_TRUE(engine.click_choice_item(1)); break;
    case Input::left_half:
      engine.at_frame(engine.frames_run(), [] { kit::inject_mouse_move(161, 150); });
      engine.click_at(engine.frames_run() + 1, 160, 150);
      break;
  }
  engine.run_frames(SETTLE_FRAMES);
}

bool waits_for_click() { return g_words.TextState == 1 || g_words.TextState == 2; }
bool choice_open() { return g_words.GameMode == GAME_TEXT_CHOICE || g_words.GameMode == GAME_MAP_CHOICE; }

// The inputs after the save (or the load), and what was seen before and
// after each.
std::vector<Seen> play_after(EngineDriver& engine, const LoadCase& c) {
  std::vector<Seen> seen{Seen::now(engine)};
  for (const Input input : c.after) {
    give(engine, input);
    seen.push_back(Seen::now(engine));
  }
  return seen;
}

void quick_save_now(EngineDriver& engine) {
  engine.key_at(engine.frames_run(), kit::KEY_S);
  engine.run_frames(1);
}

std::vector<uint8_t> quick_save_file(const TempFolder& game) { return test_support::read_bytes(game.file("save/save01.sav")); }

// Plays the case to its save, saves, and plays on.
std::vector<Seen> play_on(const TempFolder& game, const LoadCase& c) {
  EngineDriver engine(game.path());
  EXPECT_EQ(engine.start_result(), EngineStart::RUNNING);
  for (const Input input : c.before_save) {
    EXPECT_TRUE(engine.run_until([] { return waits_for_click() || choice_open(); })) << c.name;
    give(engine, input);
  }
  EXPECT_TRUE(engine.run_until(c.save_when)) << c.name;
  quick_save_now(engine);
  engine.run_frames(SETTLE_FRAMES - 1);
  return play_after(engine, c);
}

// Loads save 1 the case's way and saves again in the next frame; then
// plays on.
std::vector<Seen> load_save_again_and_play_on(const TempFolder& game, const LoadCase& c) {
  EngineDriver engine(game.path());
  const int loads = g_game_frame.scene_generation;
  const auto loaded = [loads] { return g_game_frame.scene_generation != loads; };
  switch (c.load_way) {
    case LoadWay::at_start:
      engine.key_at(2, kit::KEY_L);
      break;
    case LoadWay::during_fade:
    case LoadWay::during_shake: {
      EXPECT_TRUE(engine.run_until(waits_for_click)) << c.name;
      engine.click_at(engine.frames_run(), 320, 200);
      const bool shaking = c.load_way == LoadWay::during_shake;
      const auto under_way = [shaking] {
        return shaking ? g_shake.steps_left > 0 : g_strings.background_name == "PARK" && g_words.BlockingEffect != 0;
      };
      EXPECT_TRUE(engine.run_until(under_way, 600)) << c.name;
      engine.key_at(engine.frames_run(), kit::KEY_L);
      break;
    }
    case LoadWay::by_title_choice:
      EXPECT_TRUE(engine.click_choice_item(1)) << c.name;
      break;
  }
  EXPECT_TRUE(engine.run_until(loaded)) << c.name;
  quick_save_now(engine);
  engine.run_frames(SETTLE_FRAMES - 1);
  return play_after(engine, c);
}

std::vector<Seen> load_and_play_on(const TempFolder& game, const LoadCase& c, const std::vector<uint8_t>& save) {
  EXPECT_TRUE(test_support::put_save_alone(game.file("save/save01.sav"), save));
  EngineDriver engine(game.path());
  engine.key_at(2, kit::KEY_L);
  engine.run_frames(2 + SETTLE_FRAMES);
  return play_after(engine, c);
}

void expect_same_runs(const std::vector<Seen>& one, const std::vector<Seen>& other, const std::string& what) {
  ASSERT_EQ(one.size(), other.size()) << what;
  for (size_t i = 0; i < one.size(); ++i)
    expect_same(one[i], other[i], what + (i == 0 ? ", when loaded" : ", after input " + std::to_string(i)));
}

void check_round_trip(const LoadCase& c) {
  SCOPED_TRACE(c.name);
  TempFolder game;
  build_game(game, c.start);
  const std::vector<Seen> played = play_on(game, c);
  const std::vector<uint8_t> save1 = quick_save_file(game);
  ASSERT_FALSE(save1.empty()) << c.name;
  const std::vector<Seen> reloaded = load_save_again_and_play_on(game, c);
  const std::vector<uint8_t> save2 = quick_save_file(game);
  EXPECT_TRUE(test_support::same_save_but_for_date(save1, save2));
  const std::vector<Seen> from_save1 = load_and_play_on(game, c, save1);
  const std::vector<Seen> from_save2 = load_and_play_on(game, c, save2);
  expect_same_runs(from_save2, from_save1, std::string(c.name) + ", save 2 beside save 1");
  c.check(from_save1.back());
  c.check(from_save2.back());
  if (!c.plays_as_unsaved) return;
  expect_same_runs(from_save1, played, std::string(c.name) + ", save 1 beside the unsaved game");
  expect_same_runs(reloaded, played, std::string(c.name) + ", loaded its way beside the unsaved game");
}

const auto story_done = [] { return g_banks.V[1] == 1; };
const auto page_end = [] { return g_words.TextState == 1 && g_text.TypingState == 0; };
const auto story_ran_on = [](const Seen& last) {
  EXPECT_EQ(last.story_done, 1);
  EXPECT_NE(last.game_mode, GAME_STOPPED);
};

TEST(LoadResumes, ASaveLoadedAndSavedAgainIsTheSameGame) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  const LoadCase cases[] = {
      {"waiting at a click inside a line", "あいう[=]えお\n", {}, [] { return g_words.TextState == 2; },
       {Input::click, Input::click}, story_ran_on},
      {"past the click inside a line", "あいう[=]えお\n", {Input::click}, page_end, {Input::click}, story_ran_on},
      {"a page end", "あいう\nかきく\n", {}, page_end, {Input::click, Input::click}, story_ran_on},
      {"a looped effect faded out", "@SELOOP RAIN,0\n@SLEEP 100\n@LPSEFO 300,0\n@SLEEP 1000\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.loop_name, ""); }},
      {"a looped effect faded out while another plays",
       "@SELOOP CHIME,0\n@SELOOP RAIN,1\n@LPSEFO 300,1\n@SLEEP 1000\n", {}, story_done, {},
       [](const Seen& last) {
         EXPECT_EQ(last.loop_name, "CHIME");
         EXPECT_TRUE(last.loops_playing[0]);
         EXPECT_FALSE(last.loops_playing[1]);
       }},
      {"a picture scrolled down", "@BG ROOM,0\n@SCROLL TALL,0,2\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[10], BANDS[0]); }},
      {"a picture scrolled up", "@BG ROOM,0\n@SCROLL TALL,2,5\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[10], BANDS[2]); }},
      {"a picture scrolled left", "@BG ROOM,0\n@SCROLL WIDE,3,5\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[20], BANDS[3]); }},
      // Slot 0 held KAI of the layout until @CLRS: the slot-mode save must
      // not bring it back at x 320.
      {"a layout cleared before a @CHAR", "@BG ROOM,0\n@SPR KAI,0\n@CLRS 0\n@CHAR 1,KAI,600,0\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[10], 0xFF808080u); }},
      {"layout characters moved and hidden", "@BG ROOM,0\n@SPR KAI,KEN,0\n@OUT_SPR 1,0,0,0\n@MOV_SPR 0,0,300,0\nあいう\n",
       {}, page_end, {Input::click},
       [](const Seen& last) {
         EXPECT_EQ(last.probes[18], 0xFF00C0C0u);  // KAI moved 300 right of x 120
         EXPECT_EQ(last.probes[16], 0xFF808080u);  // where KAI was laid out
         EXPECT_EQ(last.probes[19], 0xFF808080u);  // KEN, hidden
       }},
      {"a sprite faded out", "@BG ROOM,0\n@OBJ_SET 0,KAI,20,0\n@OBJ_OUT 0,160,20,0\nあいう\n", {}, page_end,
       {Input::click}, story_ran_on},
      {"a voice started by a text tag", "[cv V001]あいう\n", {}, [] { return g_words.TextState == 1; },
       {Input::voice_replay}, [](const Seen& last) { EXPECT_TRUE(last.voice_playing); }},
      {"a voice of a text tag, then one of @CV", "[cv VA]一行目。\\\n@CV VB\n二行目。\n", {}, page_end,
       {Input::voice_replay}, [](const Seen& last) { EXPECT_EQ(last.last_voice, "VB"); }},
      {"after a history replay and its return over a voice", "あいう\n[cv VA]一行目。\\\n@CV VB\n二行目。\n",
       {Input::click, Input::page_up, Input::page_down}, page_end, {Input::voice_replay, Input::click},
       [](const Seen& last) {
         EXPECT_EQ(last.last_voice, "VB");
         EXPECT_EQ(last.story_done, 1);
       }},
      {"after a history replay and its return over a click inside a line",
       "あいう\n前半です[=]後半です。\\\n二行目です。\n", {Input::click, Input::click, Input::page_up, Input::page_down},
       page_end, {Input::click}, story_ran_on},
      {"an open choice", "@SELECT\n{\n<いち\n!V2=1\n<に\n!V2=2\n}\n", {},
       [] { return choice_open() && g_words.BlockingEffect == 0; }, {Input::first_item}, story_ran_on},
      {"an open click map", "@CLICKMAP halves\n{\n<left\n!V2=1\n<right\n!V2=2\n}\n", {},
       [] { return g_words.GameMode == GAME_MAP_CHOICE && g_words.BlockingEffect == 0; }, {Input::left_half},
       [](const Seen& last) {
         story_ran_on(last);
         EXPECT_EQ(last.choice_value, 1);
       }},
      {"auto mode", "あいう\nかきく\nさしす\n", {Input::auto_mode}, page_end, {Input::click, Input::click},
       story_ran_on, LoadWay::at_start, false},
      {"a load while the screen shakes", "@BG ROOM,0\nあいう\n@SHAKE 1,40,8000\nかきく\n", {}, page_end, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[0], 0xFF808080u); }, LoadWay::during_shake},
      {"a load during a blocking cross-fade", "@BG ROOM,0\nあいう\n@IF V0=0\n{\n@BG PARK,500\nかきく\n}\nさしす\n", {},
       page_end, {Input::click, Input::click, Input::click}, story_ran_on, LoadWay::during_fade},
      {"a load by @LOAD inside a choice", "@SELECT\n{\n<はじめから\n<つづきから\n@LOAD 1\n}\nあいう\nかきく\n",
       {Input::first_item}, page_end, {Input::click, Input::click}, story_ran_on, LoadWay::by_title_choice},
  };
  for (const LoadCase& c : cases) check_round_trip(c);
}

// The save as an older version wrote it: the page text kept the click waits
// already passed. The record keeps its size, the zeros at its end giving
// the room.
bool with_passed_click_wait(std::vector<uint8_t>& save, const std::string& whole, const std::string& with_wait) {
  const auto bytes = [](const std::string& utf8) {
    const std::string text = platform::utf8_to_cp932(utf8);
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  const std::vector<uint8_t> from = bytes(whole);
  const std::vector<uint8_t> to = bytes(with_wait);
  const auto record_end = save.begin() + SAVE_RECORD_SIZE;
  const auto found = std::search(save.begin(), record_end, from.begin(), from.end());
  const auto room = record_end - static_cast<long>(to.size() - from.size());
  if (found == record_end || std::any_of(room, record_end, [](uint8_t byte) { return byte != 0; })) return false;
  const long at = found - save.begin();
  save.erase(room, record_end);
  save.erase(save.begin() + at, save.begin() + at + static_cast<long>(from.size()));
  save.insert(save.begin() + at, to.begin(), to.end());
  return true;
}

// A save that does not say it was stopped at a click inside a line loads
// with its lines whole, as the game stood when it was saved.
TEST(LoadResumes, AnOlderSavePastAClickInsideALineLoadsItsLinesWhole) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  const LoadCase c{"an older save past the click", "あいう[=]えお\n", {Input::click}, page_end, {Input::click},
                   story_ran_on};
  TempFolder game;
  build_game(game, c.start);
  const std::vector<Seen> played = play_on(game, c);
  std::vector<uint8_t> save = quick_save_file(game);
  ASSERT_TRUE(with_passed_click_wait(save, "あいうえお", "あいう[=]えお"));
  const std::vector<Seen> loaded = load_and_play_on(game, c, save);
  expect_same_runs(loaded, played, c.name);
  c.check(loaded.back());
}

}  // namespace

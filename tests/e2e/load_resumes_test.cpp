// A game loaded back is the game that was saved: each case quick-saves at a
// state, loads that save in a fresh run, and compares what the player sees
// and what the next inputs do with the same game played on without saving.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
#include "kit/frame.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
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

void build_game(const TempFolder& game, const std::string& start) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), GAME_CONFIG));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", "!S1=1\n" + start + "!V1=1\n@SLEEP 30000\n")});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("sys_tw", 560, 110, 0xFF203060u),
                              test_support::solid_picture_entry("ROOM", 640, 480, 0xFF808080u),
                              test_support::solid_picture_entry("KAI", 80, 400, 0xFF00C0C0u),
                              banded_picture("TALL", 640, 960, false), banded_picture("WIDE", 960, 480, true)});
  const auto five_seconds = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8 * 5000, 440, 0.5));
  test_support::write_bytes(game.file("kr_se.kru"), authoring::write_kit_archive({{"RAIN.ogg", five_seconds}}, {}));
  test_support::write_bytes(game.file("kr_cv.kru"), authoring::write_kit_archive({{"V001.ogg", five_seconds}}, {}));
}

// What the player sees and hears, and where the story stands.
struct Seen {
  std::vector<std::pair<int, int>> glyphs;
  int text_state = 0;
  std::vector<uint32_t> probes;  // above the message window
  std::vector<bool> loops_playing;
  std::string loop_name;
  bool voice_playing = false;
  std::string last_voice;
  int story_done = 0;  // V1: the story ran past the case's lines

  static Seen now(const EngineDriver& engine) {
    Seen seen;
    seen.text_state = g_words.TextState;
    seen.loop_name = g_strings.LoopSeName;
    seen.voice_playing = is_voice_playing();
    seen.last_voice = g_strings.last_voice_name;
    seen.story_done = g_banks.V[1];
    for (const PageGlyph& glyph : g_page_glyphs) seen.glyphs.emplace_back(glyph.x, glyph.y);
    const kit::BackBuffer screen = engine.back_buffer();
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{320, 100}, std::pair{630, 300}})
      seen.probes.push_back(screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u);
    for (const LoopSeChannel& loop : g_sound.loop) seen.loops_playing.push_back(loop.handle != -1);
    return seen;
  }
};

void expect_same(const Seen& loaded, const Seen& played, const std::string& where) {
  EXPECT_EQ(loaded.glyphs, played.glyphs) << where;
  EXPECT_EQ(loaded.text_state, played.text_state) << where;
  EXPECT_EQ(loaded.probes, played.probes) << where;
  EXPECT_EQ(loaded.loops_playing, played.loops_playing) << where;
  EXPECT_EQ(loaded.loop_name, played.loop_name) << where;
  EXPECT_EQ(loaded.voice_playing, played.voice_playing) << where;
  EXPECT_EQ(loaded.last_voice, played.last_voice) << where;
  EXPECT_EQ(loaded.story_done, played.story_done) << where;
}

enum class Input { click, voice_replay };

struct LoadCase {
  const char* name;
  std::string start;                    // the case's lines of "_start"
  std::vector<Input> before_save;       // each given once the story waits
  std::function<bool()> save_when;
  std::vector<Input> after;             // given to both runs, each then seen
  std::function<void(const Seen&)> check;  // on what the loaded run shows last
};

constexpr int SETTLE_FRAMES = 60;  // the load's fade-in ends well within

void give(EngineDriver& engine, Input input) {
  if (input == Input::click) {
    engine.click_at(engine.frames_run(), 320, 200);
  } else {
    engine.key_at(engine.frames_run(), kit::KEY_R);
  }
  engine.run_frames(SETTLE_FRAMES);
}

bool waits_for_click() { return g_words.TextState == 1 || g_words.TextState == 2; }

// Plays the case to its save, saves, and plays on: what was seen after the
// save and after each input.
std::vector<Seen> play_on(const TempFolder& game, const LoadCase& c) {
  EngineDriver engine(game.path());
  EXPECT_EQ(engine.start_result(), EngineStart::RUNNING);
  for (const Input input : c.before_save) {
    EXPECT_TRUE(engine.run_until(waits_for_click)) << c.name;
    give(engine, input);
  }
  EXPECT_TRUE(engine.run_until(c.save_when)) << c.name;
  engine.key_at(engine.frames_run(), kit::KEY_S);
  engine.run_frames(SETTLE_FRAMES);
  std::vector<Seen> seen{Seen::now(engine)};
  for (const Input input : c.after) {
    give(engine, input);
    seen.push_back(Seen::now(engine));
  }
  return seen;
}

std::vector<Seen> load_and_play_on(const TempFolder& game, const LoadCase& c) {
  EngineDriver engine(game.path());
  engine.key_at(2, kit::KEY_L);
  engine.run_frames(2 + SETTLE_FRAMES);
  std::vector<Seen> seen{Seen::now(engine)};
  for (const Input input : c.after) {
    give(engine, input);
    seen.push_back(Seen::now(engine));
  }
  return seen;
}

TEST(LoadResumes, ALoadedGamePlaysOnAsTheSavedOne) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  const auto story_done = [] { return g_banks.V[1] == 1; };
  const LoadCase cases[] = {
      {"waiting at a click inside a line", "あいう[=]えお\n", {}, [] { return g_words.TextState == 2; },
       {Input::click, Input::click}, [](const Seen& last) { EXPECT_EQ(last.story_done, 1); }},
      {"past the click inside a line", "あいう[=]えお\n", {Input::click},
       [] { return g_words.TextState == 1 && g_text.TypingState == 0; }, {Input::click},
       [](const Seen& last) { EXPECT_EQ(last.story_done, 1); }},
      {"a looped effect faded out", "@SELOOP RAIN,0\n@SLEEP 100\n@LPSEFO 300,0\n@SLEEP 1000\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.loop_name, ""); }},
      {"a picture scrolled down", "@BG ROOM,0\n@SCROLL TALL,0,2\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[1], BANDS[0]); }},
      {"a picture scrolled up", "@BG ROOM,0\n@SCROLL TALL,2,5\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[1], BANDS[2]); }},
      {"a picture scrolled left", "@BG ROOM,0\n@SCROLL WIDE,3,5\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[2], BANDS[3]); }},
      // Slot 0 held KAI of the layout until @CLRS: the slot-mode save must
      // not bring it back at x 320.
      {"a layout cleared before a @CHAR", "@BG ROOM,0\n@SPR KAI,0\n@CLRS 0\n@CHAR 1,KAI,600,0\n", {}, story_done, {},
       [](const Seen& last) { EXPECT_EQ(last.probes[1], 0xFF808080u); }},
      {"a voice started by a text tag", "[cv V001]あいう\n", {}, [] { return g_words.TextState == 1; },
       {Input::voice_replay}, [](const Seen& last) { EXPECT_TRUE(last.voice_playing); }},
  };
  for (const LoadCase& c : cases) {
    TempFolder game;
    build_game(game, c.start);
    const std::vector<Seen> played = play_on(game, c);
    const std::vector<Seen> loaded = load_and_play_on(game, c);
    ASSERT_EQ(loaded.size(), played.size()) << c.name;
    for (size_t i = 0; i < played.size(); ++i) {
      expect_same(loaded[i], played[i], std::string(c.name) + (i == 0 ? ", when loaded" : ", after input ") +
                                            (i == 0 ? "" : std::to_string(i)));
    }
    c.check(loaded.back());
  }
}

}  // namespace
